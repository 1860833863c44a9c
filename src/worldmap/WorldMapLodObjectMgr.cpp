/*
 * Keeps the zoomed-out icons of the map and changes them from a command buffer shared with Lua.
 * InitLodObjectMgr must come first: it binds the buffer and creates the group containers that
 * icons are parented to. LateUpdate then runs a pass over the buffer, and Apply turns each record
 * into a call on a group or on the icon with the target id. Camera changes and clicks arrive as
 * direct calls and work on the same icons and group flags.
 */
#include "worldmap/WorldMapLodObjectMgr.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "worldmap/MapNumberText.h"

Orvel::Ref<WorldMapLodObjectMgr> WorldMapLodObjectMgr::_instance;

namespace {

constexpr size_t kGroupCapacity = 8;
constexpr size_t kLodObjectListCapacity = 32;

// These numbers are shared with whoever fills the buffer, so they cannot be renumbered here alone.
// Create and group commands need no existing icon; position, hide and scale need an icon; the rest
// also name a widget in their first argument.
constexpr int kCreate = 1;
constexpr int kText = 2;
constexpr int kNumber = 3;
constexpr int kPosition = 4;
constexpr int kImage = 5;
constexpr int kTextColor = 6;
constexpr int kHide = 7;
constexpr int kGroupActive = 8;
constexpr int kWidgetActive = 9;
constexpr int kScale = 10;
constexpr int kOffset = 11;
constexpr int kImageColor = 12;
constexpr int kCenterPair = 13;
constexpr int kAlpha = 14;

}  // namespace

// The length covers the opcode, the target id and the arguments, so it must agree with what Apply
// reads. An image command uses arguments 0 to 2, giving 2 + 3 = 5. Opcodes not listed here,
// unknown ones included, count as 4.
int WorldMapLodObjectMgr::RecordLength(double opcode) {
    if (opcode == kTextColor || opcode == kImageColor || opcode == kCenterPair) return 6;
    if (opcode == kImage || opcode == kOffset) return 5;
    return 4;
}

WorldMapLodObjectMgr::WorldMapLodObjectMgr() {
    parentDic.reserve(kGroupCapacity);
    lodObjectList.reserve(kLodObjectListCapacity);
}

WorldMapLodObjectMgr::~WorldMapLodObjectMgr() = default;

void WorldMapLodObjectMgr::Awake() {
    _instance = this;
    TakeRootContainer();
}

void WorldMapLodObjectMgr::OnDestroy() {
    // Another manager may have taken over the static reference in its Awake; destroying this one
    // must not clear that.
    if (_instance.Get() == this) _instance = nullptr;
}

// Called from Awake and again from InitLodObjectMgr, so a uiRootNode assigned in between is still
// picked up. A container already found is kept.
void WorldMapLodObjectMgr::TakeRootContainer() {
    if (!rootContainer.IsNull()) return;
    if (Orvel::GameObject* node = uiRootNode.Get())
        rootContainer = node->GetComponent<MapUI::Container>();
}

void WorldMapLodObjectMgr::ApplyFields(const Orvel::ComponentFields& fields) {
    if (fields.Has("mainCamera")) mainCamera = fields.GetComponent<Orvel::Camera>("mainCamera");
    // Reads templateList.0, templateList.1 and so on up to the first gap, so keys 0, 1 and 3 yield
    // two templates. The old list is cleared only once entry 0 is seen; fields without templates
    // leave it alone.
    for (size_t i = 0;; ++i) {
        const std::string key = "templateList." + std::to_string(i);
        if (!fields.Has(key)) break;
        if (i == 0) templateList.clear();
        templateList.emplace_back(fields.GetObject(key));
    }
    if (fields.Has("uiRootNode")) uiRootNode = fields.GetObject("uiRootNode");
    if (fields.Has("objectLod2")) objectLod2 = fields.GetComponent<Orvel::Transform>("objectLod2");
}

// Both arguments are checked before anything changes, so a throw leaves the manager as it was. It
// may be called again: the buffer is rebound, existing groups and their icons stay, and going from
// 2 to 4 groups creates just groups 2 and 3.
void WorldMapLodObjectMgr::InitLodObjectMgr(Lua::Table buffData, const Lua::Table& valueStrList,
                                            const Lua::Table& widgetNameList, int32_t rootCount) {
    Orvel::GameObject* node = uiRootNode.Get();
    if (!node) throw std::invalid_argument("WorldMapLodObjectMgr: uiRootNode is not set");
    if (rootCount < 0 || rootCount > kMaxGroups)
        throw std::invalid_argument("WorldMapLodObjectMgr: rootCount " + std::to_string(rootCount) +
                                    " is outside 0.." + std::to_string(kMaxGroups));
    TakeRootContainer();
    buffer.Init(std::move(buffData), valueStrList, widgetNameList);
    for (int32_t g = 0; g < rootCount; ++g) {
        if (parentDic.contains(g)) continue;
        Orvel::GameObject* group = Orvel::GameObject::Create("Container");
        auto* container = group->AddComponent<MapUI::Container>();
        group->transform()->SetParent(node->transform(), true);
        group->transform()->SetLocalPosition({0, 0, 0});
        container->Init();
        parentDic.emplace(g, group);
    }
    // Grows but never shrinks, and fills only the new slots with true, so groups hidden earlier
    // stay hidden after a repeated call.
    if (parentActiveArray.size() < static_cast<size_t>(rootCount))
        parentActiveArray.resize(static_cast<size_t>(rootCount), true);
}

void WorldMapLodObjectMgr::AddVauleStrDic(int32_t k, std::string value) {
    buffer.AddVauleStrDic(k, std::move(value));
}

// The checks all come before Instantiate, so a bad template index, a missing template or group, or
// an id in use creates nothing.
void WorldMapLodObjectMgr::CreateLodObject(int32_t resIndex, int32_t objectId,
                                           int32_t parentIndex) {
    if (resIndex < 0 || static_cast<size_t>(resIndex) >= templateList.size()) return;
    const Orvel::GameObject* source = templateList[static_cast<size_t>(resIndex)].Get();
    if (!source) return;
    Orvel::GameObject* group = Group(parentIndex);
    if (!group) return;
    // An id already there keeps its icon: a second copy would be orphaned.
    if (byId.contains(objectId)) return;
    Orvel::GameObject* obj = Orvel::GameObject::Instantiate(source, group->transform());
    auto icon = std::make_unique<WorldMapLodObject>(obj, parentIndex);
    // CameraChangeLodUpdate turns icons only when the camera's tilt changes, so a new icon has to
    // take the current tilt here.
    icon->SetRotation(cameraRotationX);
    // byId holds a plain pointer to the icon that objMgr owns, taken before the move below. The
    // icon lives on the heap, so the pointer survives growth of objMgr. objIds and objMgr are
    // appended together and must keep matching indexes.
    byId.emplace(objectId, icon.get());
    objIds.push_back(objectId);
    objMgr.push_back(std::move(icon));
}

Orvel::GameObject* WorldMapLodObjectMgr::Group(int32_t index) const {
    const auto it = parentDic.find(index);
    return it == parentDic.end() ? nullptr : it->second.Get();
}

void WorldMapLodObjectMgr::SetLodRootNodeActive(bool active) {
    if (MapUI::Container* root = rootContainer.Get()) root->SetVisible(active);
    if (Orvel::Transform* common = objectLod2.Get()) common->gameObject()->SetActive(active);
}

Orvel::Transform* WorldMapLodObjectMgr::GetLodObjectParent(int32_t index) const {
    Orvel::GameObject* group = Group(index);
    return group ? group->transform() : nullptr;
}

Orvel::Transform* WorldMapLodObjectMgr::GetLodObjectTransformByName(int32_t objectId,
                                                                    const std::string& name) const {
    const WorldMapLodObject* icon = Find(objectId);
    return icon ? icon->GetTransformByName(name) : nullptr;
}

// Adding does not look for duplicates and removing takes out the first match, so an object added
// twice must be removed twice.
void WorldMapLodObjectMgr::AddOrRemoveObjInLodList(Orvel::GameObject* obj, bool isAdd) {
    if (Orvel::IsNull(obj))
        throw std::invalid_argument("WorldMapLodObjectMgr: the object is missing");
    if (isAdd) {
        lodObjectList.emplace_back(obj);
        return;
    }
    const auto it =
        std::find_if(lodObjectList.begin(), lodObjectList.end(),
                     [obj](const Orvel::Ref<Orvel::GameObject>& o) { return o == obj; });
    if (it != lodObjectList.end()) lodObjectList.erase(it);
}

bool WorldMapLodObjectMgr::IsGroupShown(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < parentActiveArray.size() &&
           parentActiveArray[static_cast<size_t>(index)];
}

// Icons are tried in creation order and the first hit wins, even where several overlap. Hidden
// icons and icons of hidden groups are passed over. A hit moves x and y to the icon's ground
// position; otherwise they stay and the result is 0.
int32_t WorldMapLodObjectMgr::GetClickObjectIcon(float& x, float& y) const {
    for (size_t i = 0; i < objMgr.size(); ++i) {
        const WorldMapLodObject& icon = *objMgr[i];
        const MapUI::Container* root = icon.root.Get();
        if (!root || !root->Visible() || !IsGroupShown(icon.parentIndex)) continue;
        if (icon.IsClickLodIcon(x, y)) return objIds[i];
    }
    return 0;
}

// The scale is written on every call, the rotation only when the camera's x angle differs from the
// stored one. Without a camera the last angle stands and scaling still happens.
void WorldMapLodObjectMgr::CameraChangeLodUpdate(float scale) {
    bool rotated = false;
    if (const Orvel::Camera* camera = mainCamera.Get()) {
        const float rx = camera->transform()->localEulerAngles().x;
        rotated = rx != cameraRotationX;
        if (rotated) cameraRotationX = rx;
    }
    for (const auto& icon : objMgr) {
        MapUI::Container* root = icon->root.Get();
        if (!root) continue;
        root->transform()->SetLocalScale(Orvel::Vector3::one() * scale);
        root->UpdateTextSDFScale();
        if (rotated) icon->SetRotation(cameraRotationX);
    }
    for (const auto& ref : lodObjectList) {
        const Orvel::GameObject* obj = ref.Get();
        if (!obj) continue;
        obj->transform()->SetLocalScale(Orvel::Vector3::one() * scale);
        if (rotated) obj->transform()->SetLocalEulerAngles({cameraRotationX, 0, 0});
    }
}

void WorldMapLodObjectMgr::ClearAllWorldMapObject() {
    // Only the sprite assets are let go. The icons stay in the lists and go on answering to their
    // ids.
    for (const auto& icon : objMgr) icon->ReleaseAsset();
}

WorldMapLodObject* WorldMapLodObjectMgr::Find(int32_t id) const {
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

void WorldMapLodObjectMgr::LateUpdate() {
    buffer.RunPass(kRefreshMessage, TypeName, this, &RecordLength,
                   [this](const MapCommandBuffer::Record& record) { Apply(record); });
}

// The container's visibility and the flag must change together, since GetClickObjectIcon relies on
// the flag to skip a hidden group. The cast to size_t is sound because parentDic's keys start at
// 0.
void WorldMapLodObjectMgr::SetGroupActive(std::optional<int32_t> index, bool active) {
    if (!index || !parentDic.contains(*index)) return;
    if (Orvel::GameObject* group = Group(*index))
        if (auto* container = group->GetComponent<MapUI::Container>())
            container->SetVisible(active);
    if (static_cast<size_t>(*index) < parentActiveArray.size())
        parentActiveArray[static_cast<size_t>(*index)] = active;
}

void WorldMapLodObjectMgr::Apply(const MapCommandBuffer::Record& record) {
    const int op = record.Opcode();
    const std::optional<int32_t> target = record.TargetId();
    // Handled ahead of the icon lookup, as the icon does not exist yet. Argument 0 is the group
    // and argument 1 the template, the reverse of their order in CreateLodObject.
    if (op == kCreate) {
        const auto group = record.IntArg(0), res = record.IntArg(1);
        if (target && group && res) CreateLodObject(*res, *target, *group);
        return;
    }
    if (op == kGroupActive) return SetGroupActive(record.IntArg(0), record.FlagArg(1));
    WorldMapLodObject* icon = target ? Find(*target) : nullptr;
    if (!icon) return;
    // These three must be settled before a widget name is looked up, because their first argument
    // is not a widget index: for a position it is the x coordinate. Scale reads argument 1, so
    // opcode 10 with target 7 and arguments 0 and 1.5 scales icon 7 to 1.5.
    switch (op) {
        case kPosition:
            return icon->setWorldPos(record.FloatArg(0), record.FloatArg(1));
        case kHide:
            return icon->RemoveObj();
        case kScale:
            return icon->setScale(record.FloatArg(1));
        default:
            break;
    }
    // From here on argument 0 is an index into the widget names given at initialisation; one that
    // yields no name drops the command.
    const std::string* widget = buffer.WidgetName(record.IntArg(0));
    if (!widget) return;
    switch (op) {
        case kText:
            if (const std::string* value = buffer.ValueStr(record.IntArg(1)))
                icon->setValueByString(*widget, *value);
            return;
        // The number travels in the record itself and is formatted here, so it needs no entry in
        // the string table, unlike kText.
        case kNumber:
            return icon->setValueByString(*widget, MapNumberText(record.FloatArg(1)));
        case kImage:
            if (const std::string* value = buffer.ValueStr(record.IntArg(1)))
                icon->setWidgetImage(*widget, *value, record.FlagArg(2));
            return;
        // Both colour commands share one layout, with red, green and blue in arguments 1 to 3; the
        // opcode decides whether a text or an image is coloured.
        case kTextColor:
        case kImageColor:
            return icon->setWidgetColor(*widget, op == kTextColor, record.FloatArg(1),
                                        record.FloatArg(2), record.FloatArg(3));
        case kWidgetActive:
            return icon->setWidgetActive(*widget, record.FlagArg(1));
        case kOffset:
            return icon->setWidgetOffset(*widget, record.FloatArg(1), record.FloatArg(2));
        // Argument 1 names the second widget, 2 is the gap and 3 selects the preferred text width.
        // Without a second name neither widget moves.
        case kCenterPair:
            if (const std::string* second = buffer.WidgetName(record.IntArg(1)))
                icon->SetHorizontalCenter(*widget, *second, record.FloatArg(2), record.FlagArg(3));
            return;
        case kAlpha:
            return icon->SetNodeAlpha(*widget, record.FloatArg(1));
        default:
            return;
    }
}
