#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "mapui/Container.h"
#include "mapui/DisplayObject.h"
#include "mapui/NTexture.h"

namespace MapUI {

// The one component that owns the map's widget tree (one per map scene):
// the rebuild queue, the sorting pass and the texture wrappers. It owns the
// lists, the caches and the wrappers in them, not the widgets.
class MapUIManager final : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "MapUI.MapUIManager";
    // Rebuilds of one widget in one pass; a widget that keeps queuing itself
    // waits for the next frame instead of hanging this one.
    static constexpr uint8_t kMaxRebuildsPerPass = 2;

    // The live manager: set at creation, cleared at destruction.
    static Orvel::Ref<MapUIManager> _manager;

    // Appends the child to worldUiContainer and runs its Init. Throws
    // std::logic_error when worldUiContainer is not set.
    void RootContainerAddChild(DisplayObject* child);
    void AddContentDirtyUi(DisplayObject* widget);
    void SetUiBatchingDirty() { _batchingDirty = true; }
    // Drops the root: no more rebuilds or sorting passes.
    void Clear() { rootContainer = nullptr; }
    // The rebuild pass, once per frame after the updates.
    void UpdateContent();
    // The sorting pass.
    void DoBatching();
    // The local point of the transform on the screen through uiCamera
    // (x, y in pixels, z depth). Without a camera: the world point.
    Orvel::Vector3 CalculateScreenPos(const Orvel::Transform* transform, float x, float y,
                                      float z) const;
    // The sprite's wrapper, made on first use (one root per texture).
    // Throws std::invalid_argument for a null or destroyed sprite.
    std::shared_ptr<NTexture> GetNTexture(Orvel::Sprite* sprite);

    void Awake() override;
    void OnDestroy() override;
    // Scene and template files: "rootContainer", "worldUiContainer" (component
    // references to containers, {"object": ..., "component": "MapUI.Container"}),
    // "uiCamera" (a component reference to a Camera), "startGroupId",
    // "dyGroupId".
    void ApplyFields(const Orvel::ComponentFields& fields);

    std::unordered_map<int32_t, std::shared_ptr<NTexture>> _textureMgr;
    std::unordered_map<int32_t, std::shared_ptr<NTexture>> _textureRootMgr;
    Orvel::Ref<Container> rootContainer;
    Orvel::Ref<Container> worldUiContainer;
    std::vector<DisplayObject*> _descendants;
    std::vector<Orvel::Ref<DisplayObject>> _updateContents;
    Orvel::Ref<Orvel::Camera> uiCamera;
    std::vector<int32_t> dynamicGroupIdList;
    int32_t startGroupId = 300;
    int32_t dyGroupId = 100;
    bool _batchingDirty = false;

private:
    // One batchable widget of the sorting pass, with what the regrouping
    // compares read once.
    struct BatchEntry {
        DisplayObject* widget;
        const Orvel::Material* material;
        std::array<float, 4> bounds;
        bool overlappable;
    };

    void Regroup();
    void RebuildQueued();

    std::vector<BatchEntry> _batchEntries;
    std::vector<Orvel::Ref<DisplayObject>> _deferred;
    uint32_t _passNumber = 0;
};

}  // namespace MapUI
