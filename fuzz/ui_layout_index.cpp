// Feeds the list layouts' grid and flow index maths cell sizes, spacings,
// rect sizes, counts, head indexes and lengths taken from the input (every
// float bit pattern: zero, negative, NaN, infinite, huge), through the
// layout components' passes and questions and through the closed forms
// themselves. Every call must end; the answers must stay in their ranges:
// a grid's head index is never negative and its tail index never beyond
// the last item, a flow's answers are items of its lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "ui/layout/CustomGridLayoutGroup.h"
#include "ui/layout/CustomXFlowLayout.h"
#include "ui/layout/ListLayoutMath.h"

namespace {

// Aborting, rather than returning an error, is what makes the fuzzer record the input as a
// failure.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "ui_layout_index: %s\n", what.c_str());
    std::abort();
}

// Reads values off the input; past its end every value is 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // A value is taken whole or not at all: with three bytes left, Float answers 0 and consumes
    // nothing, while Byte can still read them. The memcpy keeps the exact bit pattern and copes
    // with unaligned input.
    template <class T>
    T Take() {
        T value{};
        if (size_ >= sizeof(T)) {
            std::memcpy(&value, data_, sizeof(T));
            data_ += sizeof(T);
            size_ -= sizeof(T);
        }
        return value;
    }
    float Float() { return Take<float>(); }
    int32_t Int() { return Take<int32_t>(); }
    uint8_t Byte() { return Take<uint8_t>(); }
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
};

constexpr int kChildren = 3;
// Bounds the work of one flow run, since each record costs only 16 bytes of input.
constexpr size_t kMaxRecords = 64;

struct Layouts {
    CustomGridLayoutGroup* grid = nullptr;
    CustomXFlowLayout* flow = nullptr;

    Layouts() {
        Orvel::Debug::SetOutputEnabled(false);
        grid = MakeContent("Grid")->gameObject()->AddComponent<CustomGridLayoutGroup>();
        flow = MakeContent("Flow")->gameObject()->AddComponent<CustomXFlowLayout>();
    }

    static Orvel::RectTransform* MakeContent(const char* name) {
        auto* content = Orvel::GameObject::Create(name)->AddComponent<Orvel::RectTransform>();
        for (int i = 0; i < kChildren; ++i) {
            auto* child = Orvel::GameObject::Create("Item")->AddComponent<Orvel::RectTransform>();
            child->SetParent(content, false);
        }
        return content;
    }
};

// The components are built on first use and kept for later inputs, so Grid and Flow set their
// properties again before asking anything.
Layouts& Shared() {
    static Layouts layouts;
    return layouts;
}

// Paddings stay within a few thousand units: the fuzzed values are the
// sizes, spacings and counts.
Orvel::RectOffset Padding(Input& in) {
    // The remainder keeps the sign, so a side lies between -4095 and 4095: 5000 becomes 904 and
    // -5000 becomes -904. The braces below evaluate left to right, which fixes which input bytes
    // feed which side.
    const auto side = [&in] {
        return static_cast<int32_t>(static_cast<int16_t>(in.Take<int16_t>()) % 4096);
    };
    return {side(), side(), side(), side()};
}

void Grid(Input& in) {
    CustomGridLayoutGroup* grid = Shared().grid;
    auto* rect = grid->gameObject()->GetComponent<Orvel::RectTransform>();
    rect->SetSizeDelta({in.Float(), in.Float()});
    grid->SetPadding(Padding(in));
    grid->SetCellSize({in.Float(), in.Float()});
    grid->SetSpacing({in.Float(), in.Float()});
    // One byte picks all five modes. 77 (0x4D) gives constraint 2, corner 1, axis 0, custom scroll
    // on and always-reset on. Each block of 64 values sharing the top two bits covers all 24
    // constraint, corner and axis choices, so the overlap rules out no combination.
    const uint8_t modes = in.Byte();
    grid->SetConstraint(static_cast<CustomGridLayoutGroup::Constraint>(modes % 3));
    grid->SetStartCorner(static_cast<CustomGridLayoutGroup::Corner>((modes / 3) % 4));
    grid->SetStartAxis(static_cast<CustomGridLayoutGroup::Axis>((modes / 12) % 2));
    grid->SetIsInCustomScroll((modes & 0x80) == 0);
    grid->SetAlwaysReset((modes & 0x40) != 0);
    grid->SetConstraintCount(in.Int());
    grid->SetTotalCount(in.Int());
    grid->SetHeadIndex(in.Int());
    // The passes run after every setter and before the questions, so both work on this input's
    // values.
    grid->CalculateLayoutInputHorizontal();
    grid->CalculateLayoutInputVertical();
    grid->SetLayoutHorizontal();
    grid->SetLayoutVertical();
    for (int axis = 0; axis < 2; ++axis) {
        const float length = in.Float();
        const int32_t head = grid->getHeadIndexByLength(length, axis);
        const int32_t tail = grid->getTailIndexByLength(length, axis);
        // Head and tail are checked separately, each against its own bound; nothing here compares
        // one with the other. The bound below is computed in 64 bits because a total count of
        // INT32_MIN minus 1 would overflow an int32.
        if (head < 0) Fail("a grid head index below 0: " + std::to_string(head));
        // 0 is also the answer for a length before the lead.
        const int64_t last = std::max<int64_t>(int64_t{grid->totalCount()} - 1, INT32_MIN);
        // With a total of 10 the tail may reach 9. With a total of 0 the bound is -1, and 0 still
        // passes through the exception.
        if (tail != 0 && tail > last)
            Fail("a grid tail index beyond the last item: " + std::to_string(tail));
        (void)grid->getHiddenLengthByIndex(in.Int(), axis);
        (void)grid->GetPreCalcTotalSize(axis);
        (void)grid->GetPreferredColumns(in.Float(), axis);
    }
    (void)grid->GetPreferredCounts(in.Int());
}

void Flow(Input& in) {
    CustomXFlowLayout* flow = Shared().flow;
    auto* rect = flow->gameObject()->GetComponent<Orvel::RectTransform>();
    rect->SetSizeDelta({in.Float(), in.Float()});
    flow->SetPadding(Padding(in));
    flow->SetSpacing({in.Float(), in.Float()});
    // The low three bits are switches, the scroll one inverted, and the upper five choose among
    // nine alignments: 93 (0x5D) turns width scaling on, height scaling and custom scroll off, and
    // picks alignment 2.
    const uint8_t modes = in.Byte();
    flow->SetChildScaleWidth((modes & 1) != 0);
    flow->SetChildScaleHeight((modes & 2) != 0);
    flow->SetIsInCustomScroll((modes & 4) == 0);
    flow->SetChildAlignment(static_cast<Orvel::TextAnchor>((modes >> 3) % 9));
    flow->SetHeadIndex(in.Int());
    CustomLayoutSizeList records;
    // Records are taken only while a full 16 bytes remain, and the length and hidden-length index
    // come from what is left over. With 20 bytes here, one record is read, the last four bytes
    // become the length and the index is 0.
    while (records.size() < kMaxRecords && in.size() >= 4 * sizeof(float)) {
        auto record = std::make_shared<CustomLayoutSize>();
        record->preferred = {in.Float(), in.Float()};
        record->localScale = {in.Float(), in.Float()};
        records.push_back(std::move(record));
    }
    flow->SetTemplatesIndexSizes(records);
    flow->CalculateLayoutInputHorizontal();
    flow->CalculateLayoutInputVertical();
    flow->SetLayoutVertical();
    const float length = in.Float();
    const int32_t head = flow->getHeadIndexByLength(length);
    const int32_t tail = flow->getTailIndexByLength(length);
    // In a custom scroll the items are the records given above; otherwise they are the content's
    // three children.
    const int32_t items =
        flow->isInCustomScroll() ? static_cast<int32_t>(records.size()) : kChildren;
    // Without lines, as with an empty record list, no index could be in range, so the answers are
    // not judged. Otherwise 0 <= head <= tail < items must hold.
    if (!flow->lineIndexs().empty() && (head < 0 || head >= items || tail < head || tail >= items))
        Fail("flow answers " + std::to_string(head) + ", " + std::to_string(tail) + " for " +
             std::to_string(items) + " items");
    (void)flow->getHiddenLengthByIndex(in.Int());
    (void)flow->GetPreCalcTotalSize(1);
}

// The closed forms with values no component would hold.
void ClosedForms(Input& in) {
    using namespace ListLayoutMath;
    // Separate declarators are evaluated in order, so the input bytes map to a, b, c and then i,
    // j, k the same way on every compiler.
    const float a = in.Float(), b = in.Float(), c = in.Float();
    const int32_t i = in.Int(), j = in.Int(), k = in.Int();
    (void)FittingCellCount(a, b, c);
    (void)PreferredCellCount(a, b, c);
    (void)RoundedUpQuotient(i, j);
    (void)CeilQuotientLessEpsilon(i, j);
    (void)CeilQuotient(i, j);
    // k serves twice, its lowest bit as the flag and its whole value as the last count. The head
    // index below gets a computed cell count, while the tail index gets i and k raw, so extreme
    // counts reach it directly. The answers are dropped: these calls only have to end without
    // crashing.
    const GridCounts counts = ActualCellCounts(i, j, (k & 1) != 0, k);
    (void)GridHeadIndexByLength(a, b, c, counts.cellsPerMainAxis);
    (void)GridTailIndexByLength(a, b, c, i, k);
    (void)GridHiddenLengthByIndex(i, a, b, j, k);
    (void)GridPreCalcTotalSize(a, b, c, i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    // The first byte selects exactly one of the three targets. An empty input reads as 0 and runs
    // Grid with every value zero.
    const uint8_t which = in.Byte();
    if (which % 3 == 0) Grid(in);
    if (which % 3 == 1) Flow(in);
    if (which % 3 == 2) ClosedForms(in);
    return 0;
}
