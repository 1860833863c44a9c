#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/Material.h"
#include "engine/Object.h"

namespace MapUI {

class MapUIManager;

// Base of every map widget: a component on a scene object in the 3D map.
// Setters of the widgets never rebuild at once; a changed widget queues
// itself with the manager and is rebuilt (updateContent) after the frame's
// updates.
class DisplayObject : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "MapUI.DisplayObject";

    DisplayObject() = default;
    ~DisplayObject() override = default;

    // The widget's own visibility; taken from its object's own active flag
    // at Init. Setting a new value (de)activates the object; showing asks
    // for a sorting pass, because the widget rejoins the sorting list.
    bool Visible() const { return _visible; }
    void SetVisible(bool visible);

    virtual Orvel::Material* material() const { return _material.Get(); }
    virtual void SetMaterial(Orvel::Material* material) { _material = material; }
    virtual int32_t RenderingOrder() const { return _renderingOrder; }
    virtual void SetRenderingOrder(int32_t order) { _renderingOrder = order; }
    // One-time set-up once the widget's object exists.
    virtual void Init() {}
    // The rebuild, run by the manager's rebuild pass.
    virtual void updateContent() {}

    // Tree walks of the containers. The sorting pass's collection step:
    // append what of this widget takes part in sorting (nothing by default).
    virtual void CollectForBatching(std::vector<DisplayObject*>& /*descendants*/,
                                    std::vector<int32_t>& /*dynamicGroupIdList*/,
                                    int32_t /*dyGroupId*/) {}
    // Container::SetChildAlpha's step (images fade, texts fade their text).
    virtual void ApplyTreeAlpha(float /*alpha*/) {}
    // Container::SetChildWidgetBoundDirty's step.
    virtual void MarkTreeBoundDirty() {}
    // Container::UpdateTextSDFScale's step (texts only).
    virtual void UpdateTreeSDFScale() {}

    // Screen rectangle {xMin, yMin, xMax, yMax} in pixels.
    std::array<float, 4> _batchingBounds{0, 0, 0, 0};
    bool _visible = true;

    // Bookkeeping of the manager's rebuild pass: the pass a widget was last
    // rebuilt in and how often in that pass.
    uint32_t _rebuildPass = 0;
    uint8_t _rebuildsInPass = 0;

protected:
    // The live manager, or null.
    static MapUIManager* Manager();
    // Queues this widget with the live manager (none: nothing).
    void QueueWithManager();

    Orvel::Ref<Orvel::Material> _material;
    int32_t _renderingOrder = 0;
};

}  // namespace MapUI
