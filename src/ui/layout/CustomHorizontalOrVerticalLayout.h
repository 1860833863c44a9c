#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/HorizontalOrVerticalSettings.h"
#include "ui/layout/CustomLayoutGroup.h"
#include "ui/layout/CustomLayoutSize.h"

// Items in a row or a column. In a scroll list the totals and positions come
// from the recorded size of every item (sizeMode), the real children standing
// for the items from headIndex on; the layout works only once it is ready
// (isSetReady, set by a template or by SetTemplatesIndexSizes).
class CustomHorizontalOrVerticalLayout
    : public Orvel::HorizontalOrVerticalSettings<CustomLayoutGroup> {
public:
    enum class SizeCtrlMode { sizeMode = 0, normal = 1 };

    SizeCtrlMode sizeCtrlMode() const { return sizeCtrlMode_; }
    void SetSizeCtrlMode(SizeCtrlMode v) { sizeCtrlMode_ = v; }

    // The records, shared with the scroll list that owns them.
    const CustomLayoutSizeList& templateSizes() const { return templateSizes_; }
    int32_t headIndex() const { return headIndex_; }
    void SetHeadIndex(int32_t v) { headIndex_ = v; }
    bool isSetReady() const { return isSetReady_; }
    void SetIsSetReady(bool v) { isSetReady_ = v; }
    bool isReady() const { return isReady_; }

    // Switches to sizeMode and takes shares of the records, in order; the
    // layout is ready from then on. A null record is refused
    // (std::invalid_argument) and changes nothing.
    void SetTemplatesIndexSizes(const CustomLayoutSizeList& records);
    // The layout keeps sums over the records between passes; the owner calls
    // this after changing a handed-over record in place (a new hand-over
    // needs no call).
    void RecordsChanged();

    int32_t getHeadIndexByLength(float hiddenLength, int axis) const;
    int32_t getTailIndexByLength(float hiddenLength, int axis) const;
    float getHiddenLengthByIndex(int32_t index, int axis) const;
    float GetPreCalcTotalSize(int axis) const;
    // The leading padding: left / top, or right / bottom when reversed.
    float GetLenghOffset(int axis) const;

    // Fields (besides the base's): "sizeCtrlMode" (0 sizeMode, 1 normal),
    // "spacing", "childForceExpandWidth", "childForceExpandHeight",
    // "childControlWidth", "childControlHeight", "childScaleWidth",
    // "childScaleHeight", "reverseArrangement", "isSetReady".
    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

protected:
    CustomHorizontalOrVerticalLayout() = default;

    // The totals on the axis; isVertical: the items line up on axis 1.
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);
    void GetChildSizes(Orvel::RectTransform* child, int axis, bool controlSize,
                       bool childForceExpand, float& min, float& preferred, float& flexible) const;

private:
    bool InSizeMode() const { return sizeCtrlMode_ == SizeCtrlMode::sizeMode; }

    // The placement passes, by kind.
    void PlaceAcross(int axis);
    void PlaceAlongRecords(int axis, float multiplier, float t);
    void PlaceAlongChildren(int axis, float p, float multiplier, float t);
    // The child at visiting position i (reversed with reverseArrangement).
    Orvel::RectTransform* VisitedChild(size_t i, size_t& listIndex) const;

    // What the sums over the records depend on besides the records, as bit
    // patterns so that a cached value is reused only for exactly the same
    // inputs (NaN included).
    struct SumKey {
        uint32_t a = 0, b = 0, c = 0, d = 0;
        uint8_t flags = 0;
        friend bool operator==(const SumKey&, const SumKey&) = default;
    };
    // The along and across totals of every record on one axis, before the
    // trailing spacing comes off.
    struct RecordTotals {
        bool valid = false;
        SumKey key;
        float min = 0, preferred = 0, flexible = 0;
    };
    // The position before record k (positions[k]) for one placement's
    // inputs, grown as far as a head index needed.
    struct RecordAdvance {
        bool valid = false;
        SumKey key;
        std::vector<float> positions;
    };
    // Running totals of one axis (defined with the passes).
    struct AxisTotals;
    void SumRecords(int axis, AxisTotals& totals);
    // The position reached before record `count` from start, every record
    // advancing by its own size.
    float PositionBefore(size_t count, int axis, float start, float multiplier, float t);

    SizeCtrlMode sizeCtrlMode_ = SizeCtrlMode::normal;
    CustomLayoutSizeList templateSizes_;
    int32_t headIndex_ = 0;
    bool isSetReady_ = false;
    bool isReady_ = false;
    RecordTotals recordTotals_[2];
    RecordAdvance recordAdvance_;
};
