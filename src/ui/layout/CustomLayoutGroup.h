#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Event.h"
#include "engine/ui/LayoutGroup.h"

namespace Orvel {
class RectTransform;
}

// Base of the list layouts. A list layout serves the recycling scroll list:
// it places the few children that exist as if every item of the data list
// did, and reports size changes of the children it controls. Outside a scroll
// list (isInCustomScroll off) it lays out its real children.
class CustomLayoutGroup : public Orvel::LayoutGroup {
public:
    bool isInCustomScroll() const { return isInCustomScroll_; }
    void SetIsInCustomScroll(bool v) { isInCustomScroll_ = v; }
    // In child-list mode only the children listed with true take part.
    bool useLayoutChildMode() const { return useLayoutChildMode_; }
    void SetUseLayoutChildMode(bool v) { useLayoutChildMode_ = v; }
    const std::unordered_map<int32_t, bool>& layoutChilds() const { return layoutChilds_; }

    void AddChild(int32_t instanceId);
    // The entry stays, with false.
    void RemoveChild(int32_t instanceId);
    void ClearChilds();

    // (child rect, axis, new size) of a child whose placed size differs from
    // its record.
    Orvel::Event<Orvel::RectTransform*, int, float> onItemSizeChanged{"onItemSizeChanged"};

    void CalculateLayoutInputHorizontal() override;
    void OnDestroy() override;

    // "isInCustomScroll" besides the base's fields.
    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

protected:
    CustomLayoutGroup() = default;

    // Places the child at offset with the size, then reports a size that
    // differs from orinSize.
    void SetChildAlongAxisEx(Orvel::RectTransform* rect, int axis, float offset, float size,
                             float orinSize);
    void CheckOutSizeChange(Orvel::RectTransform* rect, int axis, float size, float orinSize);
    // Places the child at offset keeping its size.
    void SetChildAlongAxisEx2(Orvel::RectTransform* rect, int axis, float offset);
    void SetChildAlongAxisExScale(Orvel::RectTransform* rect, int axis, float offset,
                                  float scaleFactor);

    // left + right on axis 0, top + bottom on axis 1 (without int overflow).
    float CombinedPadding(int axis) const;
    // left on axis 0, top on axis 1.
    float LeadingPadding(int axis) const;
    // right on axis 0, bottom on axis 1.
    float TrailingPadding(int axis) const;

private:
    void CollectListedChildren();
    int32_t LeadingPaddingInt(int axis) const;
    int32_t TrailingPaddingInt(int axis) const;

    bool isInCustomScroll_ = true;
    bool useLayoutChildMode_ = false;
    std::unordered_map<int32_t, bool> layoutChilds_;
};
