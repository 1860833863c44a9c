#pragma once

#include "ui/layout/CustomHorizontalOrVerticalLayout.h"

// Items in a column, top to bottom (bottom to top when reversed).
class CustomVerticalLayoutGroup : public CustomHorizontalOrVerticalLayout {
public:
    static constexpr const char* TypeName = "CustomVerticalLayoutGroup";

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};
