/*
 * Probe components write each layout call they receive to one shared list, and the tests compare
 * that list with the exact order expected of a rebuild. The fixture nests three groups, A over B
 * over C, so a mark on a lower one climbs to A. Marks are used up by the next frame, which is why
 * the tests run a frame and clear the list before the step they measure.
 */
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "RectFixture.h"
#include "engine/Behaviour.h"
#include "engine/Engine.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"

using namespace Orvel;
using namespace RectTest;

namespace {

// The list outlives a single test, so the fixture empties it before use.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Records the rebuild's calls as "<what> <object>".
class OrderProbe : public Behaviour, public ILayoutElement, public ILayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override { Note("inputH"); }
    void CalculateLayoutInputVertical() override { Note("inputV"); }
    void SetLayoutHorizontal() override { Note("placeH"); }
    void SetLayoutVertical() override {
        Note("placeV");
        // This happens in the last phase of a rebuild, so the mark arrives while the pass is still
        // running.
        if (markWhilePlacing) LayoutRebuilder::MarkLayoutForRebuild(markWhilePlacing);
    }
    // Negative sizes mean no opinion, so the probe takes part in the calls without asking for
    // room.
    float minWidth() const override { return -1; }
    float preferredWidth() const override { return -1; }
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return -1; }
    float preferredHeight() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int32_t layoutPriority() const override { return 0; }

    // Null marks nothing. Once set it stays set, so every later vertical placement marks the
    // object again.
    RectTransform* markWhilePlacing = nullptr;

private:
    void Note(const char* what) { Calls().push_back(std::string(what) + " " + GetName()); }
};

// A controller of its own object that is not a group. A gets it after its OrderProbe, yet its
// calls are expected first, so the order follows the interface and not the order of adding.
class SelfProbe : public Behaviour, public ILayoutSelfController {
public:
    void SetLayoutHorizontal() override { Calls().push_back("selfH " + GetName()); }
    void SetLayoutVertical() override { Calls().push_back("selfV " + GetName()); }
};

class LayoutRebuildOrderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Calls().clear();
        a = MakeRect("A", nullptr, {10, 10});
        b = MakeRect("B", a, {10, 10});
        c = MakeRect("C", b, {10, 10});
        for (RectTransform* r : {a, b, c}) r->gameObject()->AddComponent<OrderProbe>();
        a->gameObject()->AddComponent<SelfProbe>();
        // Clearing the list alone would not do: marks left over from the set-up would cause calls
        // in the first frame of a test.
        Engine::RunFrame(0.1f);  // the marks of the set-up
        Calls().clear();
    }

    RectTransform *a = nullptr, *b = nullptr, *c = nullptr;
};

// Inputs run from C up because a parent's totals build on its children's; placement runs from A
// down because a child's room comes from its parent. The horizontal half ends before the vertical
// one starts, so heights can depend on final widths.
const std::vector<std::string> kOneRebuild = {
    "inputH C", "inputH B", "inputH A", "selfH A", "placeH A", "placeH B", "placeH C",
    "inputV C", "inputV B", "inputV A", "selfV A", "placeV A", "placeV B", "placeV C",
};

}  // namespace

TEST_F(LayoutRebuildOrderTest, InputsChildrenFirstPlacementParentsFirstHorizontalFirst) {
    LayoutRebuilder::MarkLayoutForRebuild(c);  // the chain of groups leads up to A
    LayoutRebuilder::MarkLayoutForRebuild(b);  // the same root: one rebuild
    Engine::RunFrame(0.1f);
    EXPECT_EQ(Calls(), kOneRebuild);
    Calls().clear();
    Engine::RunFrame(0.1f);
    EXPECT_TRUE(Calls().empty()) << "marks last one frame";

    // The direct call gives the same order without a mark or a frame.
    LayoutRebuilder::ForceRebuildLayoutImmediate(a);
    EXPECT_EQ(Calls(), kOneRebuild);
}

TEST_F(LayoutRebuildOrderTest, MarksDuringThePassRebuildOnlyWhatWasNotRebuiltYet) {
    RectTransform* other = MakeRect("D", nullptr, {10, 10});
    other->gameObject()->AddComponent<OrderProbe>();
    // Uses up the marks made by adding D, which would otherwise rebuild it regardless of A's mark.
    Engine::RunFrame(0.1f);
    Calls().clear();

    // A marks itself again (dropped) and D (rebuilt in the same pass).
    a->gameObject()->GetComponent<OrderProbe>()->markWhilePlacing = other;
    // C is placed last in A's rebuild, so this mark on A comes when the rest of its tree is done.
    c->gameObject()->GetComponent<OrderProbe>()->markWhilePlacing = a;
    LayoutRebuilder::MarkLayoutForRebuild(a);
    Engine::RunFrame(0.1f);
    auto expected = kOneRebuild;
    for (const char* call : {"inputH D", "placeH D", "inputV D", "placeV D"})
        expected.push_back(call);
    EXPECT_EQ(Calls(), expected);
    Calls().clear();
    // The dropped mark must not come back a frame later either.
    Engine::RunFrame(0.1f);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(LayoutRebuildOrderTest, DisabledGroupsBreakTheChainAndDestroyedRootsAreSkipped) {
    b->gameObject()->GetComponent<OrderProbe>()->SetEnabled(false);
    // Disabling B may leave marks of its own; this frame takes them out of the measurement.
    Engine::RunFrame(0.1f);
    Calls().clear();
    LayoutRebuilder::MarkLayoutForRebuild(c);  // B no longer leads up: C is its own root
    Engine::RunFrame(0.1f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"inputH C", "placeH C", "inputV C", "placeV C"}));

    Calls().clear();
    LayoutRebuilder::MarkLayoutForRebuild(a);
    // The mark is still waiting when its root goes, and the frame must pass over it without a
    // call.
    Object::DestroyImmediate(a->gameObject());
    Engine::RunFrame(0.1f);
    EXPECT_TRUE(Calls().empty());
}
