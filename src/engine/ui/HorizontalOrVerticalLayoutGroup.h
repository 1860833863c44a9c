#pragma once

#include "engine/ui/HorizontalOrVerticalSettings.h"
#include "engine/ui/LayoutGroup.h"

namespace Orvel {

// Places the children in a row or a column. Along the main axis each child
// gets a size between its minimum and preferred size (as far as the rect
// allows) plus its share of the room left over by flexible size; across it
// each child fills the rect within its limits. With childControl* the group
// sets the children's sizes, else it keeps them and only places them; with
// childForceExpand* every child is at least 1 flexible; with childScale* the
// children's local scale counts in their sizes. reverseArrangement places
// the last child first.
// Fields: the base's and the row/column settings.
class HorizontalOrVerticalLayoutGroup : public HorizontalOrVerticalSettings<LayoutGroup> {
public:
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

protected:
    HorizontalOrVerticalLayoutGroup() = default;

    // The totals along the axis; isVertical says which axis the children line
    // up on.
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool childForceExpand,
                       float& min, float& preferred, float& flexible) const;
};

}  // namespace Orvel
