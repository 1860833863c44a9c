#pragma once
// The world map's zoomed-out icons: the icon templates, the icon groups the
// scripts show and hide as a whole, and the icons, changed through the icon
// command table after every frame's updates (message 24). One per map
// scene, reachable as _instance.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "mapui/Container.h"
#include "native/LuaRef.h"
#include "worldmap/MapCommandBuffer.h"
#include "worldmap/WorldMapLodObject.h"

class WorldMapLodObjectMgr final : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "WorldMapLodObjectMgr";
    // The length in slots (4, 5 or 6) of a record with this opcode.
    static int RecordLength(double opcode);
    static constexpr int32_t kRefreshMessage = 24;
    // More groups than any map shows; a bigger rootCount is a script's mistake.
    static constexpr int32_t kMaxGroups = 4096;

    // The live manager: set at creation, cleared at destruction.
    static Orvel::Ref<WorldMapLodObjectMgr> _instance;

    WorldMapLodObjectMgr();
    ~WorldMapLodObjectMgr() override;

    // Throws std::invalid_argument for a repeated dictionary key, a rootCount
    // outside 0..kMaxGroups, or a missing uiRootNode. Groups already made
    // by an earlier set-up are kept.
    void InitLodObjectMgr(Lua::Table buffData, const Lua::Table& valueStrList,
                          const Lua::Table& widgetNameList, int32_t rootCount);
    void AddVauleStrDic(int32_t k, std::string value);
    void SetRefreshTag(bool tag) { buffer.refreshTag = tag; }
    void SetBufferIndex(int32_t index) { buffer.bufferIndex = index; }
    // Nothing for an empty or missing template, an unregistered group or an
    // id already registered (the icon there stays).
    void CreateLodObject(int32_t resIndex, int32_t objectId, int32_t parentIndex);
    void SetLodRootNodeActive(bool active);
    Orvel::Transform* GetLodCommonParent() const { return objectLod2.Get(); }
    Orvel::Transform* GetLodObjectParent(int32_t index) const;
    Orvel::Transform* GetLodObjectTransformByName(int32_t objectId, const std::string& name) const;
    void AddOrRemoveObjInLodList(Orvel::GameObject* obj, bool isAdd);
    // x, y: a ground position; on a hit they become the icon's position.
    int32_t GetClickObjectIcon(float& x, float& y) const;
    void CameraChangeLodUpdate(float scale);
    void ClearAllWorldMapObject();
    WorldMapLodObject* Find(int32_t id) const;

    // The after-update pass.
    void LateUpdate() override;
    void Awake() override;
    void OnDestroy() override;
    // Scene files: "mainCamera" (a Camera), "templateList" (a list of scene
    // objects; null entries allowed), "uiRootNode" (a scene object with a
    // MapUI.Container), "objectLod2" (a transform).
    void ApplyFields(const Orvel::ComponentFields& fields);

    Orvel::Ref<Orvel::Camera> mainCamera;
    std::vector<Orvel::Ref<Orvel::GameObject>> templateList;
    Orvel::Ref<Orvel::GameObject> uiRootNode;
    Orvel::Ref<Orvel::Transform> objectLod2;
    Orvel::Ref<MapUI::Container> rootContainer;
    std::unordered_map<int32_t, Orvel::Ref<Orvel::GameObject>> parentDic;
    std::vector<bool> parentActiveArray;
    // Icons in the order of creation (never removed); byId finds them.
    // The live objects are held weakly: one destroyed from outside is skipped.
    std::vector<std::unique_ptr<WorldMapLodObject>> objMgr;
    std::unordered_map<int32_t, WorldMapLodObject*> byId;
    std::vector<int32_t> objIds;  // objMgr's ids, same order
    std::vector<Orvel::Ref<Orvel::GameObject>> lodObjectList;
    float cameraRotationX = 0;
    MapCommandBuffer buffer;  // bufferData, bufferIndex, refreshTag, the dictionaries

private:
    // rootContainer from uiRootNode, unless it is taken already.
    void TakeRootContainer();
    // The live group object of a registered index, or null.
    Orvel::GameObject* Group(int32_t index) const;
    bool IsGroupShown(int32_t index) const;
    void SetGroupActive(std::optional<int32_t> index, bool active);
    void Apply(const MapCommandBuffer::Record& record);
};
