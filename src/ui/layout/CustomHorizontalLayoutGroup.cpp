/*
 * Binds the shared row-or-column code to a row by passing isVertical as false, so axis 0 runs
 * along the items and axis 1 across them.
 */
#include "ui/layout/CustomHorizontalLayoutGroup.h"

void CustomHorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    CustomLayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void CustomHorizontalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, false);
}

void CustomHorizontalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(0, false);
}

void CustomHorizontalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, false);
}
