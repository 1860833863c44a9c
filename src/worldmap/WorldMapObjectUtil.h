#pragma once
// The scripts' way to the map's entities (WorldMapObjectMgr), its zoomed-out
// icons (WorldMapLodObjectMgr) and the map widgets they hold themselves.
// Every operation is static and acts at once: only the records of the
// command tables wait for the after-update passes. Nothing is kept here.
//
// A call while the manager it reaches does not exist throws std::logic_error
// ("WorldMapObjectMgr does not exist", "WorldMapLodObjectMgr does not
// exist"); a transform, scene object, widget or sprite argument that is null
// (or destroyed) throws std::invalid_argument naming it, except the model and
// widget tree of CreateWorldMapObjectNew, which may be missing. A scene object
// or transform that carries no widget of the kind an operation needs is left
// alone, as a record naming a missing widget is.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/Transform.h"
#include "mapui/MapImage.h"
#include "mapui/text/MapSdfText.h"
#include "native/LuaRef.h"

class WorldMapObjectUtil {
public:
    WorldMapObjectUtil() = default;

    // ---- Entities ----
    // NaN sizes or scale are refused: every attachment placement would carry them.
    static void Init(Orvel::Transform* canvasScene, float rootWidth, float rootHeight,
                     float canvasScale, Lua::Table buffData, const Lua::Table& valueList,
                     const Lua::Table& widgetNameList);
    static void AddVauleStrDic(int32_t key, std::string value);
    // model and uiModel may each be null.
    static void CreateWorldMapObjectNew(int32_t objectId, Orvel::GameObject* model,
                                        Orvel::GameObject* uiModel);
    static void SetRefreshTag(bool tag);
    static void SetBufferIndex(int32_t index);
    static void CameraChange();
    static void UpdateObjectRotation();
    // The model root and, with the same flag, the first attachment root and
    // the world widget root.
    static void SetRootNodeActive(bool isActive);
    static void RemoveWorldMapObjectById(int32_t gameObjId);
    // 0 uiRoot, 1 objRoot, 2 uiObjAttachRoot0, 3 uiObjAttachRoot1, else objRootLod1.
    static Orvel::Transform* GetRootTransform(int32_t index);
    static void CreateWorldMapAttachment(int32_t attachmentId, Orvel::GameObject* model);
    // The ids hit go to result[1..n]; answers n.
    static int32_t RaycastHitWorldObject(float screenX, float screenY, const Lua::Table& result);
    static Orvel::Transform* GetWorldMapUiRootNode();
    static Orvel::GameObject* GetCommonRootNode();
    static Orvel::GameObject* GetCommonEffectRootNode();

    // ---- Icons ----
    static void InitLodObjectMgr(Lua::Table buffData, const Lua::Table& valueList,
                                 const Lua::Table& widgetNameList, int32_t rootCount);
    static void CreateLodObject(int32_t objectId, int32_t resIndex, int32_t parentIndex);
    static void AddLodObjVauleStrDic(int32_t key, std::string value);
    static void SetLodBufferIndex(int32_t index);
    static void SetLodRefreshTag(bool tag);
    static void SetLodRootNodeActive(bool active);
    static Orvel::Transform* GetLodObjectParent(int32_t index);
    static Orvel::Transform* GetLodObjectTransformByName(int32_t gameObjId,
                                                         const std::string& name);
    // x, y: a ground position; on a hit they become the icon's position.
    // Answers the icon's id, or 0.
    static int32_t GetClickLodIcon(float& x, float& y);
    // A NaN scale is refused: every icon's scale would carry it.
    static void CameraChangeLodUpdate(float scale);
    static Orvel::Transform* GetLodCommonParent();
    static void AddOrRemoveObjInLodList(Orvel::GameObject* obj, bool isAdd);

    // ---- Both ----
    // Lowers both refresh flags (entities, then icons), then clears the
    // entities and the icons. It needs both managers: with either missing it
    // throws before anything changes.
    static void ClearAllWorldMapObject();

    // ---- Widgets the scripts hold ----
    static void InitMapUiObject(Orvel::GameObject* obj);
    // std::logic_error without a widget layer (MapUI::MapUIManager).
    static void AddMapUIToWorldMapUiRoot(Orvel::GameObject* uiModel);
    static void SetMapUIActive(Orvel::Transform* transform, bool isActive);
    // nullopt is the null text.
    static void SetMapTextStr(MapUI::MapSdfText* text, std::optional<std::string> str);
    static void SetMapTextColor(MapUI::MapSdfText* text, float r, float g, float b);
    // Sets the text, then measures it at once.
    static float GetMapTextPreferredWidth(MapUI::MapSdfText* text, std::optional<std::string> str);
    static void SetMapImage(MapUI::MapImage* image, const std::string& path);
    static void SetMapImageSprite(MapUI::MapImage* image, Orvel::Sprite* sprite, bool nativeSize);
    static void SetMapImageActive(MapUI::MapImage* image, bool isActive);
    static void SetMapImageFill(MapUI::MapImage* image, float value);
    // NaN is refused: the content rectangle and every later hit test would carry it.
    static void SetMapImageSize(MapUI::MapImage* image, float width, float height);
};
