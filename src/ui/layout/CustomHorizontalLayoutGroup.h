#pragma once

#include "ui/layout/CustomHorizontalOrVerticalLayout.h"

// Items in a row, left to right (right to left when reversed).
class CustomHorizontalLayoutGroup : public CustomHorizontalOrVerticalLayout {
public:
    static constexpr const char* TypeName = "CustomHorizontalLayoutGroup";

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};
