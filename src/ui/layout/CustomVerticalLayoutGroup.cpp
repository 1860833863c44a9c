/*
 * Runs the shared passes with the items lined up on axis 1; the horizontal input goes first
 * because it also collects the children.
 */
#include "ui/layout/CustomVerticalLayoutGroup.h"

void CustomVerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    CustomLayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

void CustomVerticalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, true);
}

void CustomVerticalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(0, true);
}

void CustomVerticalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, true);
}
