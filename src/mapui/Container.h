#pragma once

#include <cstdint>
#include <vector>

#include "engine/Object.h"
#include "mapui/DisplayObject.h"

namespace MapUI {

// Groups the widgets on its object's direct children. Has no mesh and never
// takes part in sorting. Children are held weakly: a destroyed widget is
// skipped wherever met.
class Container : public DisplayObject {
public:
    static constexpr const char* TypeName = "MapUI.Container";

    // Lists the direct children's widgets in child order, initialising each
    // (depth first). Once only: a second call does nothing.
    void Init() override;
    // Appends the child; nothing else (no Init, no re-parenting).
    void AddChild(DisplayObject* child);
    void updateContent() override;

    // Appends the batchable widgets of the subtree, depth first, skipping
    // hidden subtrees.
    void CollectChildren(std::vector<DisplayObject*>& descendants,
                         std::vector<int32_t>& dynamicGroupIdList, int32_t dyGroupId);
    void SetChildAlpha(float alpha);
    void SetChildWidgetBoundDirty();
    void UpdateTextSDFScale();

    void CollectForBatching(std::vector<DisplayObject*>& descendants,
                            std::vector<int32_t>& dynamicGroupIdList, int32_t dyGroupId) override {
        CollectChildren(descendants, dynamicGroupIdList, dyGroupId);
    }
    void ApplyTreeAlpha(float alpha) override { SetChildAlpha(alpha); }
    void MarkTreeBoundDirty() override { SetChildWidgetBoundDirty(); }
    void UpdateTreeSDFScale() override { UpdateTextSDFScale(); }

    bool initialised() const { return _initialised; }

    std::vector<Orvel::Ref<DisplayObject>> _children;

private:
    bool _initialised = false;
};

}  // namespace MapUI
