#pragma once

#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "ui/layout/CustomLayoutGroup.h"
#include "ui/layout/CustomLayoutSize.h"
#include "ui/layout/ListLayoutMath.h"

// Items of different widths wrapped into lines that stack downwards; the
// items of a line share its top. The vertical input pass breaks the lines
// (and reports both axes), the vertical placement places both axes, and the
// index questions walk the lines of the last vertical input pass.
class CustomXFlowLayout : public CustomLayoutGroup {
public:
    static constexpr const char* TypeName = "CustomXFlowLayout";

    using LineInfo = ListLayoutMath::FlowLineInfo;

    // x between the items of a line, y between lines.
    Orvel::Vector2 spacing() const { return spacing_; }
    void SetSpacing(Orvel::Vector2 v) { SetProperty(spacing_, v); }
    bool childScaleWidth() const { return childScaleWidth_; }
    void SetChildScaleWidth(bool v) { SetProperty(childScaleWidth_, v); }
    bool childScaleHeight() const { return childScaleHeight_; }
    void SetChildScaleHeight(bool v) { SetProperty(childScaleHeight_, v); }

    const CustomLayoutSizeList& templateSizes() const { return templateSizes_; }
    int32_t headIndex() const { return headIndex_; }
    void SetHeadIndex(int32_t v) { headIndex_ = v; }
    // The lines by number (0, 1, 2, ...).
    const std::vector<LineInfo>& lineIndexs() const { return lineIndexs_; }

    // Takes shares of the records, in order. A null record is refused
    // (std::invalid_argument) and changes nothing.
    void SetTemplatesIndexSizes(const CustomLayoutSizeList& records);
    int32_t getHeadIndexByLength(float hiddenLength) const;
    int32_t getTailIndexByLength(float hiddenLength) const;
    float getHiddenLengthByIndex(int32_t index) const;
    // The height of every record broken into lines (the axis is not used).
    float GetPreCalcTotalSize(int axis) const;
    // Puts item `index` of `size` on the current line of lineIndexs, or on a
    // new one.
    void CalculateContents(Orvel::Vector2& total, float contentWidth, float& takedWidth,
                           float& thisHeight, int32_t& lineIndex, int32_t index,
                           Orvel::Vector2 size);

    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override;

    // Fields (besides the base's): "spacing" ([x, y]), "childScaleWidth",
    // "childScaleHeight".
    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

private:
    float RectWidth() const;
    Orvel::Vector2 ChildSize(const Orvel::RectTransform* child) const;
    void PlaceChild(Orvel::RectTransform* child, float x, float y);
    ListLayoutMath::FlowShape Shape(float contentWidth) const;

    Orvel::Vector2 spacing_{0, 0};
    bool childScaleWidth_ = false;
    bool childScaleHeight_ = false;
    CustomLayoutSizeList templateSizes_;
    int32_t headIndex_ = 0;
    std::vector<LineInfo> lineIndexs_;
};
