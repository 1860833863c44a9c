/*
 * A table of LayoutElement sets is put on one object, and the merged minimum, preferred and
 * flexible sizes are compared with the expected ones on both axes. The test also checks which
 * element supplied the minimum.
 */
#include <cstdint>
#include <vector>

#include "../EngineFixture.h"
#include "RectFixture.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutUtility.h"

using namespace Orvel;
using namespace RectTest;

namespace {

class LayoutUtilityTest : public EngineTest {};

// Settings of one LayoutElement; a negative size means unset. The width values are used for the
// heights as well.
struct ElementSpec {
    int32_t priority;
    float minWidth, preferredWidth, flexibleWidth;
    bool enabled = true;
};

struct UtilityCase {
    const char* name;
    std::vector<ElementSpec> elements;
    float min, preferred, flexible;
    int source;  // index of the element the minimum came from, -1: the default
};

// Each property is merged by itself: at equal priority, minimums 10 and 20 give 20 from the second
// element while preferred 30 and 25 give 30 from the first. A 0 is a real value and wins at higher
// priority; only negatives fall through. Preferred is then raised to the minimum, so 5 with
// minimum 10 becomes 10.
const UtilityCase kCases[] = {
    {"no element", {}, 0, 0, 0, -1},
    {"unset values", {{1, -1, -1, -1}}, 0, 0, 0, -1},
    {"preferred never below min", {{1, 10, 5, 2}}, 10, 10, 2, 0},
    {"same priority: the largest", {{1, 10, 30, 1}, {1, 20, 25, 3}}, 20, 30, 3, 1},
    {"higher priority wins even when smaller", {{1, 50, 60, 5}, {2, 5, 6, 0}}, 5, 6, 0, 1},
    {"no opinion falls to the lower priority", {{1, 7, 8, 1}, {2, -1, -1, -1}}, 7, 8, 1, 0},
    {"disabled elements do not count", {{1, 7, 8, 1}, {5, 100, 100, 100, false}}, 7, 8, 1, 0},
};

}  // namespace

TEST_F(LayoutUtilityTest, MergesTheElementsOfAnObjectByPriority) {
    for (const UtilityCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RectTransform* rect = MakeRect(c.name, nullptr, {10, 10});
        std::vector<LayoutElement*> elements;
        for (const ElementSpec& spec : c.elements) {
            auto* e = rect->gameObject()->AddComponent<LayoutElement>();
            e->SetLayoutPriority(spec.priority);
            e->SetMinWidth(spec.minWidth);
            e->SetPreferredWidth(spec.preferredWidth);
            e->SetFlexibleWidth(spec.flexibleWidth);
            // The same on the other axis: both go through one rule.
            e->SetMinHeight(spec.minWidth);
            e->SetPreferredHeight(spec.preferredWidth);
            e->SetFlexibleHeight(spec.flexibleWidth);
            e->SetEnabled(spec.enabled);
            elements.push_back(e);
        }
        // Axis 0 is the width and 1 the height.
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_FLOAT_EQ(LayoutUtility::GetMinSize(rect, axis), c.min);
            EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(rect, axis), c.preferred);
            EXPECT_FLOAT_EQ(LayoutUtility::GetFlexibleSize(rect, axis), c.flexible);
        }
        ILayoutElement* source = nullptr;
        LayoutUtility::GetLayoutProperty(
            rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0, &source);
        // The index is used only when it is not negative, since -1 cast to size_t would be far out
        // of range.
        ILayoutElement* want = c.source < 0 ? nullptr : elements[static_cast<size_t>(c.source)];
        EXPECT_EQ(source, want);
    }
    // No rect at all gives 0.
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(nullptr), 0);
}
