#pragma once
// The world map's entities: registers them, keeps the active set, applies
// the entity command table after every frame's updates (message 23), tilts
// the widget trees towards the camera, keeps the screen-space attachments on
// their entities and picks entities under a screen point. One per map scene,
// reachable as _instance.
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "mapui/Container.h"
#include "native/LuaRef.h"
#include "worldmap/MapCommandBuffer.h"
#include "worldmap/WorldMapObject.h"

class WorldMapObjectMgr final : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "WorldMapObjectMgr";
    // The length in slots (4, 5 or 6) of a record with this opcode.
    static int RecordLength(double opcode);
    static constexpr int32_t kRefreshMessage = 23;

    // The active set: entities in the order they joined, with membership
    // and removal by id in constant time. Holds the manager's entities, which
    // leave it before they leave objMgr.
    class ActiveSet {
    public:
        struct Entry {
            int32_t id;
            WorldMapObject* entity;
        };
        explicit ActiveSet(size_t capacity) { index_.reserve(capacity); }
        // False (and nothing changes) when the id is in the set already.
        bool Add(int32_t id, WorldMapObject* entity);
        // False when the id is not in the set.
        bool Remove(int32_t id);
        bool Contains(int32_t id) const { return index_.contains(id); }
        size_t size() const { return order_.size(); }
        bool empty() const { return order_.empty(); }
        // In joining order; fn must not change the set.
        template <class Fn>
        void ForEach(Fn&& fn) const {
            for (const Entry& e : order_) fn(e.id, *e.entity);
        }

    private:
        std::list<Entry> order_;
        std::unordered_map<int32_t, std::list<Entry>::iterator> index_;
    };

    // The live manager: set at creation, cleared at destruction.
    static Orvel::Ref<WorldMapObjectMgr> _instance;

    WorldMapObjectMgr();
    ~WorldMapObjectMgr() override;

    // Throws std::invalid_argument for a repeated dictionary key (see
    // MapCommandBuffer::Init) and for a missing canvasScene.
    void InitMgr(Orvel::Transform* canvasScene, float rootWidth, float rootHeight,
                 float canvasScale, Lua::Table bufferData, const Lua::Table& valueStrList,
                 const Lua::Table& widgetNameList);
    void AddVauleStrDic(int32_t k, std::string value);
    // Appends the widget tree (when given) to the widget layer, then
    // registers the entity, not active. A repeated id or a tree without a
    // MapUI.Container throws std::invalid_argument, a missing widget layer
    // std::logic_error, before anything is changed. A destroyed model or
    // tree counts as none.
    void CreateWorldMapObjectNew(int32_t objectId, Orvel::GameObject* model,
                                 Orvel::GameObject* uiModel);
    void SetRefreshTag(bool tag) { buffer.refreshTag = tag; }
    void SetBufferIndex(int32_t index) { buffer.bufferIndex = index; }
    void SetRootNodeActive(bool isActive);
    void SetUiRootNodeActive(bool isActive);
    // 0 uiRoot, 1 objRoot, 2 uiObjAttachRoot0, 3 uiObjAttachRoot1, else objRootLod1.
    Orvel::Transform* GetRootTransform(int32_t index) const;
    // Out of objMgr, the active set and attachmentList.
    void RemoveWorldMapObjectById(int32_t gameId);
    // A repeated id or a missing model throws std::invalid_argument.
    void CreateWorldMapAttachment(int32_t attachmentId, Orvel::GameObject* model);
    void CameraChange();
    void UpdateObjectRotation();
    // Writes the ids of the active entities hit into result[1..n], in the
    // active set's order; returns n. A nil result throws
    // std::invalid_argument, a missing mainCamera std::logic_error.
    int32_t RaycastHitWorldObject(float screenX, float screenY, const Lua::Table& result);
    void ClearAllWorldMapObject();

    // Screen placement of the entity's attachments for its position.
    void PlaceAttachments(WorldMapObject& entity) const;
    // Where an attachment bound to the entity at `position` goes on screen
    // (x, y) and its uniform scale.
    Orvel::Vector3 AttachmentPlacement(const Orvel::Vector3& position, float& scale) const;
    // The main camera's local X rotation (0 without a camera).
    float CameraRotationX() const;
    WorldMapObject* Find(int32_t id) const;

    // The after-update pass.
    void LateUpdate() override;
    void Awake() override;
    void OnDestroy() override;
    // Scene files: "worldUIRoot" (a MapUI.Container), "commonRoot",
    // "commonEffectRoot" (scene objects), "objRoot", "objRootLod1",
    // "uiRoot", "uiObjAttachRoot0", "uiObjAttachRoot1" (transforms),
    // "mainCamera" (a Camera).
    void ApplyFields(const Orvel::ComponentFields& fields);

    Orvel::Ref<MapUI::Container> worldUIRoot;
    Orvel::Ref<Orvel::GameObject> commonRoot;
    Orvel::Ref<Orvel::GameObject> commonEffectRoot;
    Orvel::Ref<Orvel::Transform> objRoot;
    Orvel::Ref<Orvel::Transform> objRootLod1;
    Orvel::Ref<Orvel::Camera> mainCamera;
    Orvel::Ref<Orvel::RectTransform> uiRoot;
    Orvel::Ref<Orvel::RectTransform> uiObjAttachRoot0;
    Orvel::Ref<Orvel::RectTransform> uiObjAttachRoot1;

    std::unordered_map<int32_t, std::unique_ptr<WorldMapObject>> objMgr;
    // The active set (picking and tilting walk it in joining order).
    ActiveSet objDic{kInitialCapacity};
    std::unordered_map<int32_t, Orvel::Ref<Orvel::GameObject>> attachmentMgr;
    std::vector<WorldMapObject*> attachmentList;
    MapCommandBuffer buffer;  // bufferData, bufferIndex, refreshTag, the dictionaries
    float rootWidth = 0;
    float rootHeight = 0;
    float canvasScale = 1.0f;

private:
    static constexpr size_t kInitialCapacity = 256;
    static constexpr size_t kAttachmentListCapacity = 16;

    void Apply(const MapCommandBuffer::Record& record);
    void ApplyToEntity(WorldMapObject& entity, int32_t id, int op,
                       const MapCommandBuffer::Record& record);
    void ApplyToAttachment(int32_t id, int op, const MapCommandBuffer::Record& record);
    void Activate(int32_t id, WorldMapObject& entity);
    void Deactivate(int32_t id, WorldMapObject& entity);
    void Bind(WorldMapObject& entity, const MapCommandBuffer::Record& record);
    // Takes the first occurrence of the entity out of attachmentList.
    void DropFromAttachmentList(const WorldMapObject& entity);
    Orvel::GameObject* Attachment(std::optional<int32_t> id) const;
};
