/*
 * Static entry points that turn a script's call into one or two calls on a manager or a widget.
 * Entity calls fetch WorldMapObjectMgr through EntityMgr and icon calls fetch WorldMapLodObjectMgr
 * through LodMgr, anew each time, so a manager destroyed between two calls is noticed. Pointers
 * that must exist pass through Required and some floats through NotNaN before anything is
 * forwarded. Widget calls work directly on the object handed in; only AddMapUIToWorldMapUiRoot
 * needs a manager, the MapUIManager. ClearAllWorldMapObject is the one operation that spans both
 * map managers.
 */
#include "worldmap/WorldMapObjectUtil.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/NotNaN.h"
#include "engine/Object.h"
#include "mapui/Container.h"
#include "mapui/DisplayObject.h"
#include "mapui/MapUIManager.h"
#include "worldmap/WorldMapLodObjectMgr.h"
#include "worldmap/WorldMapObjectMgr.h"

namespace {

// The reference is meant for the current call only. Keeping it longer would bypass the existence
// check made here.
WorldMapObjectMgr& EntityMgr() {
    WorldMapObjectMgr* mgr = WorldMapObjectMgr::_instance.Get();
    if (!mgr) throw std::logic_error("WorldMapObjectMgr does not exist");
    return *mgr;
}

WorldMapLodObjectMgr& LodMgr() {
    WorldMapLodObjectMgr* mgr = WorldMapLodObjectMgr::_instance.Get();
    if (!mgr) throw std::logic_error("WorldMapLodObjectMgr does not exist");
    return *mgr;
}

// The argument itself, refused when null or destroyed.
template <class T>
T& Required(T* object, const char* what) {
    // IsNull also catches an object that was destroyed while its pointer is still non-null, which
    // a plain comparison with nullptr would let through. With what = "model" the message reads
    // "model is none".
    if (Orvel::IsNull(object)) throw std::invalid_argument(std::string(what) + " is none");
    return *object;
}

// Keeps null and empty apart: nullopt stays nullopt, while "" becomes a view of length 0. The view
// points into the caller's string, so that optional must outlive every use of the view.
std::optional<std::string_view> ViewOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

}  // namespace

void WorldMapObjectUtil::Init(Orvel::Transform* canvasScene, float rootWidth, float rootHeight,
                              float canvasScale, Lua::Table buffData, const Lua::Table& valueList,
                              const Lua::Table& widgetNameList) {
    // Fetched before the arguments are checked, so a missing manager is the error reported even
    // when canvasScene is null as well.
    WorldMapObjectMgr& mgr = EntityMgr();
    Orvel::Transform& scene = Required(canvasScene, "canvasScene");
    // The three checks are arguments of one call and C++ fixes no order among them, so with
    // several NaN values it is not determined which one is reported. InitMgr does not run in any
    // of these cases.
    mgr.InitMgr(&scene, NotNaN(rootWidth, "rootWidth"), NotNaN(rootHeight, "rootHeight"),
                NotNaN(canvasScale, "canvasScale"), std::move(buffData), valueList, widgetNameList);
}

void WorldMapObjectUtil::AddVauleStrDic(int32_t key, std::string value) {
    EntityMgr().AddVauleStrDic(key, std::move(value));
}

void WorldMapObjectUtil::CreateWorldMapObjectNew(int32_t objectId, Orvel::GameObject* model,
                                                 Orvel::GameObject* uiModel) {
    // A destroyed object counts as none.
    if (Orvel::IsNull(model)) model = nullptr;
    // Tested apart from model, so either one can be missing while the other is still used.
    if (Orvel::IsNull(uiModel)) uiModel = nullptr;
    EntityMgr().CreateWorldMapObjectNew(objectId, model, uiModel);
}

void WorldMapObjectUtil::SetRefreshTag(bool tag) {
    EntityMgr().SetRefreshTag(tag);
}

void WorldMapObjectUtil::SetBufferIndex(int32_t index) {
    EntityMgr().SetBufferIndex(index);
}

void WorldMapObjectUtil::CameraChange() {
    EntityMgr().CameraChange();
}

void WorldMapObjectUtil::UpdateObjectRotation() {
    EntityMgr().UpdateObjectRotation();
}

void WorldMapObjectUtil::SetRootNodeActive(bool isActive) {
    // One lookup serves both calls, so a missing manager throws before either root has changed.
    WorldMapObjectMgr& mgr = EntityMgr();
    mgr.SetRootNodeActive(isActive);
    mgr.SetUiRootNodeActive(isActive);
}

void WorldMapObjectUtil::RemoveWorldMapObjectById(int32_t gameObjId) {
    EntityMgr().RemoveWorldMapObjectById(gameObjId);
}

Orvel::Transform* WorldMapObjectUtil::GetRootTransform(int32_t index) {
    return EntityMgr().GetRootTransform(index);
}

void WorldMapObjectUtil::CreateWorldMapAttachment(int32_t attachmentId, Orvel::GameObject* model) {
    WorldMapObjectMgr& mgr = EntityMgr();
    // Here the model is mandatory, unlike in CreateWorldMapObjectNew, where a missing one is
    // passed on as nullptr.
    mgr.CreateWorldMapAttachment(attachmentId, &Required(model, "model"));
}

int32_t WorldMapObjectUtil::RaycastHitWorldObject(float screenX, float screenY,
                                                  const Lua::Table& result) {
    return EntityMgr().RaycastHitWorldObject(screenX, screenY, result);
}

Orvel::Transform* WorldMapObjectUtil::GetWorldMapUiRootNode() {
    // Two different absences: no manager throws, while a manager without a world widget root gives
    // the caller nullptr.
    MapUI::Container* root = EntityMgr().worldUIRoot.Get();
    return root ? root->transform() : nullptr;
}

Orvel::GameObject* WorldMapObjectUtil::GetCommonRootNode() {
    return EntityMgr().commonRoot.Get();
}

Orvel::GameObject* WorldMapObjectUtil::GetCommonEffectRootNode() {
    return EntityMgr().commonEffectRoot.Get();
}

void WorldMapObjectUtil::InitLodObjectMgr(Lua::Table buffData, const Lua::Table& valueList,
                                          const Lua::Table& widgetNameList, int32_t rootCount) {
    LodMgr().InitLodObjectMgr(std::move(buffData), valueList, widgetNameList, rootCount);
}

void WorldMapObjectUtil::CreateLodObject(int32_t objectId, int32_t resIndex, int32_t parentIndex) {
    // The first two arguments change places: the scripts give objectId first, the manager takes
    // resIndex first. CreateLodObject(70, 3, 1) arrives as (3, 70, 1). All three are int32_t, so
    // the compiler would not notice a mix-up.
    LodMgr().CreateLodObject(resIndex, objectId, parentIndex);
}

void WorldMapObjectUtil::AddLodObjVauleStrDic(int32_t key, std::string value) {
    LodMgr().AddVauleStrDic(key, std::move(value));
}

void WorldMapObjectUtil::SetLodBufferIndex(int32_t index) {
    LodMgr().SetBufferIndex(index);
}

void WorldMapObjectUtil::SetLodRefreshTag(bool tag) {
    LodMgr().SetRefreshTag(tag);
}

void WorldMapObjectUtil::SetLodRootNodeActive(bool active) {
    LodMgr().SetLodRootNodeActive(active);
}

Orvel::Transform* WorldMapObjectUtil::GetLodObjectParent(int32_t index) {
    return LodMgr().GetLodObjectParent(index);
}

Orvel::Transform* WorldMapObjectUtil::GetLodObjectTransformByName(int32_t gameObjId,
                                                                  const std::string& name) {
    return LodMgr().GetLodObjectTransformByName(gameObjId, name);
}

int32_t WorldMapObjectUtil::GetClickLodIcon(float& x, float& y) {
    return LodMgr().GetClickObjectIcon(x, y);
}

void WorldMapObjectUtil::CameraChangeLodUpdate(float scale) {
    // As in Init, the manager is looked up first, so its absence is reported ahead of a NaN scale.
    WorldMapLodObjectMgr& mgr = LodMgr();
    mgr.CameraChangeLodUpdate(NotNaN(scale, "scale"));
}

Orvel::Transform* WorldMapObjectUtil::GetLodCommonParent() {
    return LodMgr().GetLodCommonParent();
}

void WorldMapObjectUtil::AddOrRemoveObjInLodList(Orvel::GameObject* obj, bool isAdd) {
    WorldMapLodObjectMgr& mgr = LodMgr();
    // The check applies to removal too: with isAdd false a destroyed object still throws, so a
    // script has to take an object out before destroying it.
    mgr.AddOrRemoveObjInLodList(&Required(obj, "obj"), isAdd);
}

void WorldMapObjectUtil::ClearAllWorldMapObject() {
    WorldMapObjectMgr& entities = EntityMgr();
    // Fetched before the first change. Looked up later, a missing icon manager would throw with
    // the entities already cleared.
    WorldMapLodObjectMgr& icons = LodMgr();
    // Records written earlier in the frame must not reach what is cleared.
    entities.SetRefreshTag(false);
    // Both flags are down before either manager is cleared, and nothing here raises them again
    // afterwards.
    icons.SetRefreshTag(false);
    entities.ClearAllWorldMapObject();
    // The screen-space root the entity clearing destroys goes at the end of
    // the frame, with an icon manager that may sit under it.
    icons.ClearAllWorldMapObject();
}

void WorldMapObjectUtil::InitMapUiObject(Orvel::GameObject* obj) {
    // A null object throws, but an object without a Container is skipped silently.
    if (auto* container = Required(obj, "obj").GetComponent<MapUI::Container>()) container->Init();
}

void WorldMapObjectUtil::AddMapUIToWorldMapUiRoot(Orvel::GameObject* uiModel) {
    // This check precedes the one on uiModel, so without a widget layer the call throws whatever
    // the argument is.
    MapUI::MapUIManager* manager = MapUI::MapUIManager::_manager.Get();
    if (!manager) throw std::logic_error("MapUIManager does not exist");
    if (auto* container = Required(uiModel, "uiModel").GetComponent<MapUI::Container>())
        manager->RootContainerAddChild(container);
}

void WorldMapObjectUtil::SetMapUIActive(Orvel::Transform* transform, bool isActive) {
    Orvel::Transform& node = Required(transform, "transform");
    // Switches the widget's visibility, not the active state of its scene object. Only the
    // transform's own object is searched here.
    if (auto* widget = node.gameObject()->GetComponent<MapUI::DisplayObject>())
        widget->SetVisible(isActive);
}

void WorldMapObjectUtil::SetMapTextStr(MapUI::MapSdfText* text, std::optional<std::string> str) {
    // str is a by-value parameter, so the view given to SetText is valid only until this function
    // returns.
    Required(text, "text").SetText(ViewOf(str));
}

void WorldMapObjectUtil::SetMapTextColor(MapUI::MapSdfText* text, float r, float g, float b) {
    // The fourth component is fixed at 1, so scripts can choose only r, g and b through this call.
    Required(text, "text").SetTextColor(r, g, b, 1);
}

float WorldMapObjectUtil::GetMapTextPreferredWidth(MapUI::MapSdfText* text,
                                                   std::optional<std::string> str) {
    MapUI::MapSdfText& widget = Required(text, "text");
    // Measuring has a lasting effect: the widget keeps the new text, and the previous one is not
    // put back.
    widget.SetText(ViewOf(str));
    return widget.preferredWidth();
}

void WorldMapObjectUtil::SetMapImage(MapUI::MapImage* image, const std::string& path) {
    Required(image, "image").SetDataAsync(path, false);
}

void WorldMapObjectUtil::SetMapImageSprite(MapUI::MapImage* image, Orvel::Sprite* sprite,
                                           bool nativeSize) {
    MapUI::MapImage& widget = Required(image, "image");
    // A null sprite throws instead of emptying the image, and the image is checked before the
    // sprite.
    widget.SetImage(&Required(sprite, "sprite"), nativeSize);
}

void WorldMapObjectUtil::SetMapImageActive(MapUI::MapImage* image, bool isActive) {
    Required(image, "image").SetVisible(isActive);
}

void WorldMapObjectUtil::SetMapImageFill(MapUI::MapImage* image, float value) {
    Required(image, "image").SetFillAmount(value);
}

void WorldMapObjectUtil::SetMapImageSize(MapUI::MapImage* image, float width, float height) {
    MapUI::MapImage& widget = Required(image, "image");
    // Both values are checked before SetImageSize runs, so a NaN width with height 40 changes
    // neither dimension.
    widget.SetImageSize(NotNaN(width, "width"), NotNaN(height, "height"));
}
