/*
 * Runs the map's entities from registration to removal and carries out the script commands
 * addressed to them. LateUpdate passes the records the command buffer yields to Apply, which sends
 * them by opcode to an attachment or to an entity, and from there to a setter or to activation and
 * binding. objMgr owns the entities, while objDic and attachmentList hold plain pointers to them,
 * so an entity must leave both before it is destroyed. InitMgr has to store the root size and
 * canvas scale before attachments are placed, as their screen position and scale are computed from
 * these.
 */
#include "worldmap/WorldMapObjectMgr.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/OrvelEngineObjectExtension.h"
#include "engine/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "mapui/MapUIManager.h"
#include "worldmap/MapNumberText.h"

Orvel::Ref<WorldMapObjectMgr> WorldMapObjectMgr::_instance;

namespace {

using Record = MapCommandBuffer::Record;

// Picking tests each collider this far along the ray.
constexpr float kPickDistance = 1000;
// Where an unbound attachment waits, off screen.
const Orvel::Vector3 kParkedAttachment{-1000, -1000, 0};
// An entity this close to the camera's plane gets the largest scale.
constexpr float kMinDepth = 0.00001f;
// The inverse of kMinDepth, so the factor does not jump at the limit: 1 / 0.00001 is 100000.
constexpr float kMaxDepthFactor = 100000;

// Opcodes whose slot 1 names an attachment rather than an entity.
bool TargetsAttachment(int op) {
    return op == 15 || op == 16 || op == 21;
}

}  // namespace

// Slots 0 and 1 hold the opcode and the target id, the rest the arguments. A length has to cover
// the highest argument read: opcode 4 reads FloatArg(3), the fourth argument, so it takes 2 + 4 =
// 6 slots. A new opcode with more than two arguments needs a case here.
int WorldMapObjectMgr::RecordLength(double opcode) {
    switch (Record::Opcode(opcode)) {
        case 4:
        case 12:
        case 13:
            return 6;
        case 5:
        case 14:
        case 15:
        case 19:
            return 5;
        default:
            return 4;
    }
}

bool WorldMapObjectMgr::ActiveSet::Add(int32_t id, WorldMapObject* entity) {
    if (index_.contains(id)) return false;
    order_.push_back({id, entity});
    // List iterators stay valid while other entries come and go, so the index can keep them for
    // removal without a search.
    index_.emplace(id, std::prev(order_.end()));
    return true;
}

bool WorldMapObjectMgr::ActiveSet::Remove(int32_t id) {
    const auto it = index_.find(id);
    if (it == index_.end()) return false;
    // The list entry goes first, as its iterator is read from the index entry erased next.
    order_.erase(it->second);
    index_.erase(it);
    return true;
}

WorldMapObjectMgr::WorldMapObjectMgr() {
    objMgr.reserve(kInitialCapacity);
    attachmentList.reserve(kAttachmentListCapacity);
    _instance = this;
}

WorldMapObjectMgr::~WorldMapObjectMgr() {
    // The check keeps a newer manager reachable when an older one is destroyed after it.
    if (_instance.Get() == this) _instance = nullptr;
}

void WorldMapObjectMgr::Awake() {
    _instance = this;
}

void WorldMapObjectMgr::OnDestroy() {
    if (_instance.Get() == this) _instance = nullptr;
}

void WorldMapObjectMgr::ApplyFields(const Orvel::ComponentFields& fields) {
    worldUIRoot = fields.GetComponent<MapUI::Container>("worldUIRoot");
    commonRoot = fields.GetObject("commonRoot");
    commonEffectRoot = fields.GetObject("commonEffectRoot");
    objRoot = fields.GetComponent<Orvel::Transform>("objRoot");
    objRootLod1 = fields.GetComponent<Orvel::Transform>("objRootLod1");
    uiRoot = fields.GetComponent<Orvel::RectTransform>("uiRoot");
    uiObjAttachRoot0 = fields.GetComponent<Orvel::RectTransform>("uiObjAttachRoot0");
    uiObjAttachRoot1 = fields.GetComponent<Orvel::RectTransform>("uiObjAttachRoot1");
    mainCamera = fields.GetComponent<Orvel::Camera>("mainCamera");
}

void WorldMapObjectMgr::InitMgr(Orvel::Transform* canvasScene, float width, float height,
                                float scale, Lua::Table bufferData, const Lua::Table& valueStrList,
                                const Lua::Table& widgetNameList) {
    if (Orvel::IsNull(canvasScene))
        throw std::invalid_argument("WorldMapObjectMgr: canvasScene is missing");
    rootWidth = width;
    rootHeight = height;
    canvasScale = scale;
    // Init throws on a repeated key, after the sizes above are already stored and before the root
    // is moved.
    buffer.Init(std::move(bufferData), valueStrList, widgetNameList);
    // Cleared with the map: nothing left to place.
    Orvel::RectTransform* root = uiRoot.Get();
    if (!root) return;
    root->SetParent(canvasScene, false);
    root->SetLocalScale(Orvel::Vector3::one());
}

void WorldMapObjectMgr::AddVauleStrDic(int32_t k, std::string value) {
    buffer.AddVauleStrDic(k, std::move(value));
}

void WorldMapObjectMgr::CreateWorldMapObjectNew(int32_t objectId, Orvel::GameObject* model,
                                                Orvel::GameObject* uiModel) {
    if (objMgr.contains(objectId))
        throw std::invalid_argument("WorldMapObjectMgr: object id " + std::to_string(objectId) +
                                    " is already registered");
    if (!Orvel::IsNull(uiModel)) {
        auto* tree = uiModel->GetComponent<MapUI::Container>();
        if (!tree)
            throw std::invalid_argument("WorldMapObjectMgr: the widget tree '" +
                                        uiModel->GetName() + "' has no MapUI.Container");
        MapUI::MapUIManager* layer = MapUI::MapUIManager::_manager.Get();
        if (!layer)
            throw std::logic_error("WorldMapObjectMgr: the map widget layer does not exist");
        layer->RootContainerAddChild(tree);
    }
    // Commands reach the entity from now on through Find, but picking and tilting skip it until
    // opcode 8 adds it to objDic.
    objMgr.emplace(objectId, std::make_unique<WorldMapObject>(*this, model, uiModel));
}

void WorldMapObjectMgr::SetRootNodeActive(bool isActive) {
    if (Orvel::Transform* root = objRoot.Get()) root->gameObject()->SetActive(isActive);
}

void WorldMapObjectMgr::SetUiRootNodeActive(bool isActive) {
    if (Orvel::RectTransform* root = uiObjAttachRoot0.Get())
        root->gameObject()->SetActive(isActive);
    if (MapUI::Container* world = worldUIRoot.Get()) world->SetVisible(isActive);
}

Orvel::Transform* WorldMapObjectMgr::GetRootTransform(int32_t index) const {
    switch (index) {
        case 0:
            return uiRoot.Get();
        case 1:
            return objRoot.Get();
        case 2:
            return uiObjAttachRoot0.Get();
        case 3:
            return uiObjAttachRoot1.Get();
        default:
            return objRootLod1.Get();
    }
}

void WorldMapObjectMgr::RemoveWorldMapObjectById(int32_t gameId) {
    const auto it = objMgr.find(gameId);
    if (it == objMgr.end()) return;
    // The raw pointers go first, since erasing from objMgr destroys the entity. Every occurrence
    // in attachmentList is taken out, because Bind can list an entity more than once.
    objDic.Remove(gameId);
    const WorldMapObject* entity = it->second.get();
    std::erase(attachmentList, entity);
    objMgr.erase(it);
}

void WorldMapObjectMgr::CreateWorldMapAttachment(int32_t attachmentId, Orvel::GameObject* model) {
    if (Orvel::IsNull(model))
        throw std::invalid_argument("WorldMapObjectMgr: the attachment is missing");
    if (!attachmentMgr.try_emplace(attachmentId, model).second)
        throw std::invalid_argument("WorldMapObjectMgr: attachment id " +
                                    std::to_string(attachmentId) + " is already registered");
}

// Placement depends on the camera, so this has to run after a camera move; otherwise attachments
// stay at the old screen point until their entity moves.
void WorldMapObjectMgr::CameraChange() {
    for (WorldMapObject* entity : attachmentList) PlaceAttachments(*entity);
}

void WorldMapObjectMgr::UpdateObjectRotation() {
    const float rx = CameraRotationX();
    objDic.ForEach([rx](int32_t, WorldMapObject& entity) { entity.SetUiModelRotation(rx); });
}

int32_t WorldMapObjectMgr::RaycastHitWorldObject(float screenX, float screenY,
                                                 const Lua::Table& result) {
    if (result.IsNil())
        throw std::invalid_argument("WorldMapObjectMgr: the result table is missing");
    Orvel::Camera* camera = mainCamera.Get();
    if (!camera) throw std::logic_error("WorldMapObjectMgr: mainCamera is not set");
    // Colliders must stand where their objects are before they are tested.
    if (!Orvel::Physics::autoSimulation()) Orvel::Physics::Simulate(Orvel::Time::fixedDeltaTime());
    const Orvel::Ray ray =
        OrvelEngineObjectExtension::ScreenPointToRayExt(*camera, {screenX, screenY, 0});
    // The hits are collected before result is written: writing may run a
    // script metamethod, which must not meet the active set mid-walk.
    std::vector<int32_t> hits;
    Orvel::RaycastHit hit;
    objDic.ForEach([&](int32_t id, const WorldMapObject& entity) {
        const Orvel::BoxCollider* collider = entity.GetBoxCollider();
        if (collider && collider->Raycast(ray, hit, kPickDistance)) hits.push_back(id);
    });
    // Lua lists start at 1: hits on ids 7 and 3 give result[1] = 7, result[2] = 3 and a return of
    // 2. Entries past that count are left as they were, so the caller must go by the count. The
    // order is that of activation, not distance.
    for (size_t i = 0; i < hits.size(); ++i) result.Set(static_cast<int32_t>(i + 1), hits[i]);
    return static_cast<int32_t>(hits.size());
}

// Entities and attachments stay registered afterwards, so their ids remain taken until each is
// removed.
void WorldMapObjectMgr::ClearAllWorldMapObject() {
    if (MapUI::MapUIManager* layer = MapUI::MapUIManager::_manager.Get()) layer->Clear();
    for (const auto& [id, entity] : objMgr) entity->ReleaseAsset();
    if (Orvel::RectTransform* root = uiRoot.Get()) Orvel::Object::Destroy(root->gameObject());
}

// The caller must have checked that mainCamera is live. With a 1920 by 1080 root, canvasScale 2
// and a viewport point of (0.5, 0.25, 20), the result is (960, 270) and the scale 2 * 1 / 20 =
// 0.1, so entities farther ahead get smaller attachments.
Orvel::Vector3 WorldMapObjectMgr::AttachmentPlacement(const Orvel::Vector3& position,
                                                      float& scale) const {
    const Orvel::Vector3 v = mainCamera->WorldToViewportPoint(position);
    const float f = std::fabs(v.z) < kMinDepth ? kMaxDepthFactor : 1 / v.z;
    scale = canvasScale * f;
    return {rootWidth * v.x, rootHeight * v.y, 0};
}

void WorldMapObjectMgr::PlaceAttachments(WorldMapObject& entity) const {
    if (mainCamera.IsNull()) return;
    float scale = 1;
    const Orvel::Vector3 p = AttachmentPlacement(entity.position, scale);
    entity.UpdateUiPosition(p.x, p.y, scale);
}

float WorldMapObjectMgr::CameraRotationX() const {
    const Orvel::Camera* camera = mainCamera.Get();
    return camera ? camera->transform()->localEulerAngles().x : 0;
}

WorldMapObject* WorldMapObjectMgr::Find(int32_t id) const {
    const auto it = objMgr.find(id);
    return it == objMgr.end() ? nullptr : it->second.get();
}

Orvel::GameObject* WorldMapObjectMgr::Attachment(std::optional<int32_t> id) const {
    if (!id) return nullptr;
    const auto it = attachmentMgr.find(*id);
    return it == attachmentMgr.end() ? nullptr : it->second.Get();
}

void WorldMapObjectMgr::LateUpdate() {
    buffer.RunPass(kRefreshMessage, TypeName, this, &RecordLength,
                   [this](const Record& record) { Apply(record); });
}

// Attachments and entities have separate id spaces: with id 7, opcode 15 moves attachment 7 and
// opcode 4 moves entity 7. A record without a target id, or with an unregistered one, has no
// effect.
void WorldMapObjectMgr::Apply(const Record& record) {
    const int op = record.Opcode();
    const auto id = record.TargetId();
    if (!id) return;
    if (TargetsAttachment(op)) return ApplyToAttachment(*id, op, record);
    if (WorldMapObject* entity = Find(*id)) ApplyToEntity(*entity, *id, op, record);
}

void WorldMapObjectMgr::ApplyToEntity(WorldMapObject& entity, int32_t id, int op,
                                      const Record& record) {
    // Split into two switches because argument 0 is a widget key just for the second group; for
    // opcode 9 it is an x offset and for 17 an attachment id, and looking these up as names could
    // end the call early.
    switch (op) {
        case 4:
            return entity.updatePosition(record.FloatArg(1), record.FloatArg(2),
                                         record.FloatArg(3));
        case 6:
            return Deactivate(id, entity);
        case 8:
            return Activate(id, entity);
        case 9:
            return entity.setObjPosOffset(record.FloatArg(0), record.FloatArg(1));
        case 17:
            return Bind(entity, record);
        default:
            break;
    }
    const std::string* widget = buffer.WidgetName(record.IntArg(0));
    if (!widget) return;
    // Called just by the opcodes whose argument 1 is a string key; in the others it is a plain
    // number or flag. A missing key leaves the widget unchanged.
    const auto value = [&] { return buffer.ValueStr(record.IntArg(1)); };
    switch (op) {
        case 2:
            if (const std::string* text = value()) entity.setValueByString(*widget, *text);
            return;
        case 3:
            return entity.setValueByString(*widget, MapNumberText(record.FloatArg(1)));
        case 5:
            if (const std::string* address = value())
                entity.setWidgetImage(*widget, *address, record.FlagArg(2));
            return;
        case 7:
            return entity.SetWidgetVisible(*widget, record.FlagArg(1));
        case 10:
            return entity.setObjScale(*widget, record.FloatArg(1));
        case 11:
            if (const std::string* address = value()) entity.setModelSprite(*widget, *address);
            return;
        case 12:
        case 13:
            return entity.setWidgetColor(*widget, op == 12, record.FloatArg(1), record.FloatArg(2),
                                         record.FloatArg(3));
        case 14:
            return entity.setUiPosOffset(*widget, record.FloatArg(1), record.FloatArg(2));
        case 18:
            return entity.SetImageFill(*widget, record.FloatArg(1));
        case 19:
            return entity.SetImageSize(*widget, record.FloatArg(1), record.FloatArg(2));
        case 20:
            return entity.SetNodeAlpha(*widget, record.FloatArg(1));
        default:
            return;
    }
}

void WorldMapObjectMgr::ApplyToAttachment(int32_t id, int op, const Record& record) {
    if (op == 21) {
        // Drops the registration and not the object. A bound attachment has to be unbound before
        // this: Bind finds nothing for an erased id, and the entity goes on moving the object.
        attachmentMgr.erase(id);
        return;
    }
    Orvel::GameObject* attachment = Attachment(id);
    if (!attachment) return;
    Orvel::Transform* t = attachment->transform();
    if (op == 15)
        t->SetLocalPosition({record.FloatArg(0), record.FloatArg(1), record.FloatArg(2)});
    else
        t->SetLocalScale(Orvel::Vector3::one() * record.FloatArg(0));
}

void WorldMapObjectMgr::Activate(int32_t id, WorldMapObject& entity) {
    // Already active: the entity stays in the set once and nothing changes.
    if (!objDic.Add(id, &entity)) return;
    entity.ActiveObj();
}

void WorldMapObjectMgr::Deactivate(int32_t id, WorldMapObject& entity) {
    // Runs even if the entity was never activated, so a freshly registered one can be hidden too.
    // It stays registered and can be activated again.
    entity.DeactivieObj();
    objDic.Remove(id);
}

void WorldMapObjectMgr::Bind(WorldMapObject& entity, const Record& record) {
    Orvel::GameObject* attachment = Attachment(record.IntArg(0));
    if (!attachment) return;
    Orvel::Transform* t = attachment->transform();
    if (record.FlagArg(1)) {
        // Tested before the attachment is added, so that the first one lists the entity and later
        // ones do not.
        if (!entity.HasAttachment()) attachmentList.push_back(&entity);
        // Placed at once, as the next placement may wait for a camera change or a move. Without a
        // camera the attachment keeps its place until then.
        if (!mainCamera.IsNull()) {
            float scale = 1;
            t->SetLocalPosition(AttachmentPlacement(entity.position, scale));
            t->SetLocalScale(Orvel::Vector3::one() * scale);
        }
        entity.BindAttachment(attachment, true);
        return;
    }
    // Unbinding moves the attachment off screen rather than hiding it, so its active flag is
    // unchanged for the next bind.
    t->SetLocalPosition(kParkedAttachment);
    entity.BindAttachment(attachment, false);
    // Tested after the removal, so an entity that is not deactivated stays listed while another
    // live attachment is bound.
    if (!entity.HasAttachment()) DropFromAttachmentList(entity);
}

void WorldMapObjectMgr::DropFromAttachmentList(const WorldMapObject& entity) {
    const auto it = std::find(attachmentList.begin(), attachmentList.end(), &entity);
    if (it != attachmentList.end()) attachmentList.erase(it);
}
