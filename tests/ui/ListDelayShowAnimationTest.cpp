/*
 * Exercises a component that hides list children as they are added and shows them again one after
 * another by the real-time clock. A test adds children with AddToList, starts the reveal with
 * AddEnd, then sets the clock and runs frames, comparing a string of shown and hidden children.
 * The fixture shares the list, its component, the tracked children and a count of end callbacks.
 * The second fixture covers the automatic path, where enabling the component collects the children
 * and starts by itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ComponentFactory.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/ObjectTreeJson.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "ui/scroll/ListDelayShowAnimation.h"
#include "ui/scroll/ScrollComponents.h"

namespace {

using Orvel::GameObject;
using Orvel::Time;

// A list object with the reveal component and children "0".."n-1" under
// it, on a real-time clock the test sets before each frame.
class ListDelayShowAnimationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The clock is set back before the list is made, so times in a test count from zero.
        At(0);
        Fresh();
    }
    // A new list (the clock stays).
    void Fresh() {
        list = GameObject::Create("List");
        list->AddComponent<Orvel::RectTransform>();
        reveal = list->AddComponent<ListDelayShowAnimation>();
        // The callback counts into the fixture, which lets a test tell one call from none or two.
        reveal->animEnd = [this] { ++ends; };
        ends = 0;
    }

    // Leaves the children member alone: a caller that wants Shown() to report the new objects has
    // to store the result there.
    std::vector<GameObject*> MakeChildren(Orvel::Transform* parent, int n) {
        std::vector<GameObject*> made;
        for (int i = 0; i < n; ++i) {
            GameObject* child = GameObject::Create(std::to_string(i));
            child->AddComponent<Orvel::RectTransform>()->SetParent(parent, false);
            made.push_back(child);
        }
        return made;
    }
    void AddAll(int n) {
        children = MakeChildren(list->transform(), n);
        // The index passed along decides the child's row and column, and through them its delay.
        for (int i = 0; i < n; ++i) reveal->AddToList(children[i]->transform(), i);
    }

    // The real clock reads `seconds`; then one frame runs.
    static void FrameAt(double seconds) {
        At(seconds);
        // The 0.01 s frame step plays no part in the delays; the clock set just before does.
        Orvel::Engine::RunFrame(0.01f);
    }
    static void At(double seconds) { Time::SetRealtimeForTests(seconds); }

    // "1" for each active child, "0" for each hidden one, in child order.
    std::string Shown() const {
        std::string s;
        // Reads each stored pointer, so a destroyed child must be taken out of the vector first.
        // The object's own flag is read, whatever its parents' state.
        for (const GameObject* c : children) s += c->activeSelf() ? '1' : '0';
        return s;
    }

    GameObject* list = nullptr;
    ListDelayShowAnimation* reveal = nullptr;
    std::vector<GameObject*> children;
    int ends = 0;
};

struct Step {
    double at;
    const char* shown;
};

TEST_F(ListDelayShowAnimationTest, ChildrenShowAfterTheirColumnAndRowDelays) {
    struct Case {
        int32_t lineCount;
        float startWait;
        std::vector<Step> steps;
    };
    // With five children and the default 0.2 s delays, the steps sit just before or on a due time:
    // in the first table child 2 is due at 0.4 s and still hidden at 0.39 s. In the last one the
    // wait is not over at exactly 0.5 s; the frame at 0.51 s ends it and shows child 0, and child
    // 1 follows between 0.7 s and 0.72 s.
    const Case cases[] = {
        // One per row: child i after 0.2 s x i.
        {1, 0, {{0, "10000"}, {0.39, "11000"}, {0.59, "11100"}, {0.6, "11110"}, {0.8, "11111"}}},
        // Four per row: child 3 (column 3) at 0.6 s, child 4 (row 1) at 0.2 s.
        {4, 0, {{0, "10000"}, {0.2, "11001"}, {0.4, "11101"}, {0.59, "11101"}, {0.6, "11111"}}},
        // Half a second of real time before anything shows.
        {1, 0.5f, {{0, "00000"}, {0.5, "00000"}, {0.51, "10000"}, {0.7, "10000"}, {0.72, "11000"}}},
    };
    for (const Case& c : cases) {
        At(0);
        Fresh();
        // Set before the children go in, because AddToList already reads the line count.
        reveal->lineCount = c.lineCount;
        reveal->startWaitTime = c.startWait;
        AddAll(5);
        // Adding alone hides the children; nothing is timed until AddEnd.
        EXPECT_EQ(Shown(), "00000");
        reveal->AddEnd();
        for (const Step& s : c.steps) {
            FrameAt(s.at);
            EXPECT_EQ(Shown(), s.shown)
                << "lineCount " << c.lineCount << " wait " << c.startWait << " at " << s.at;
        }
    }
}

TEST_F(ListDelayShowAnimationTest, EndCallbackOnceWhenTheLastChildShows) {
    AddAll(3);
    reveal->AddEnd();
    // Three children in one column are due at 0, 0.2 and 0.4 s, so at 0.3 s the last is still
    // hidden and the callback must wait.
    FrameAt(0.3);
    EXPECT_EQ(ends, 0);
    FrameAt(0.4);
    EXPECT_EQ(Shown(), "111");
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(reveal->isShowingAnimation);
    FrameAt(1);
    EXPECT_EQ(ends, 1);
}

TEST_F(ListDelayShowAnimationTest, StartingWithNothingAddedDoesNothing) {
    reveal->AddEnd();
    FrameAt(1);
    EXPECT_FALSE(reveal->isShowingAnimation);
    EXPECT_FALSE(reveal->isWaitingShowing);
    EXPECT_EQ(ends, 0);
}

TEST_F(ListDelayShowAnimationTest, LineCountZeroSwitchesAddingAndEndingOff) {
    reveal->lineCount = 0;
    AddAll(2);
    EXPECT_EQ(Shown(), "11");
    EXPECT_TRUE(reveal->transforms.empty());
    // Even a direct call to end the animation leaves the callback alone while the line count is
    // zero.
    reveal->ListAnimEnd();
    EXPECT_EQ(ends, 0);
}

TEST_F(ListDelayShowAnimationTest, InactiveOrMissingChildStaysUntracked) {
    children = MakeChildren(list->transform(), 2);
    // A child that was hidden beforehand is not taken over, so the reveal does not switch it on at
    // the end.
    children[1]->SetActive(false);
    reveal->AddToList(children[1]->transform(), 0);
    reveal->AddToList(nullptr, 1);
    EXPECT_TRUE(reveal->transforms.empty());
    EXPECT_FALSE(reveal->Checkmanagered(children[1]));
    reveal->AddToList(children[0]->transform(), 0);
    EXPECT_TRUE(reveal->Checkmanagered(children[0]));
    reveal->AddEnd();
    FrameAt(1);
    EXPECT_EQ(Shown(), "10");
}

TEST_F(ListDelayShowAnimationTest, DisabledComponentTracksNothing) {
    reveal->SetEnabled(false);
    AddAll(2);
    EXPECT_TRUE(reveal->transforms.empty());
    EXPECT_EQ(Shown(), "11");
}

TEST_F(ListDelayShowAnimationTest, ClearListShowsAllAtOnceWithoutTheCallback) {
    AddAll(4);
    reveal->AddEnd();
    // Children 0 and 1 are due by 0.2 s, which leaves two hidden for ClearList to show.
    FrameAt(0.2);
    EXPECT_EQ(Shown(), "1100");
    reveal->ClearList();
    EXPECT_EQ(Shown(), "1111");
    EXPECT_TRUE(reveal->transforms.empty());
    EXPECT_TRUE(reveal->isShowingAnimation) << "the flags stay";
    EXPECT_EQ(ends, 0);
}

TEST_F(ListDelayShowAnimationTest, ListAnimEndShowsAllEndsAndCallsBack) {
    reveal->startWaitTime = 1;
    AddAll(3);
    reveal->AddEnd();
    // The waiting flag is set by AddEnd itself, before a frame has run.
    EXPECT_TRUE(reveal->isWaitingShowing);
    reveal->ListAnimEnd();
    EXPECT_EQ(Shown(), "111");
    EXPECT_FALSE(reveal->isWaitingShowing);
    EXPECT_FALSE(reveal->isShowingAnimation);
    EXPECT_EQ(ends, 1);
    // Past the one second wait: the cancelled start must not fire a second callback.
    FrameAt(2);
    EXPECT_EQ(ends, 1);
}

TEST_F(ListDelayShowAnimationTest, AddingDuringARevealPausesItUntilTheNextStart) {
    // Quarter seconds are exact in binary, so the steps can land right on a due time.
    reveal->SetUpDelayTime(0.25f, 0.25f);
    AddAll(2);
    reveal->AddEnd();
    FrameAt(0);
    // Kept out of the children vector, so Shown() covers the first two and this one is checked by
    // itself.
    GameObject* late = MakeChildren(list->transform(), 1)[0];
    At(0.125);
    reveal->AddToList(late->transform(), 2);  // row 2: 0.5 s after its start
    FrameAt(0.5);
    EXPECT_EQ(Shown(), "10") << "paused";
    // Restarted at 0.5 s: child 1 is due at 0.5 + 0.25 = 0.75 s and the late one at 0.5 + 0.5 = 1
    // s.
    reveal->AddEnd();  // every delay counts from here
    FrameAt(0.74);
    EXPECT_EQ(Shown(), "10");
    FrameAt(0.75);
    EXPECT_EQ(Shown(), "11");
    EXPECT_FALSE(late->activeSelf());
    FrameAt(1);
    EXPECT_TRUE(late->activeSelf());
    EXPECT_EQ(ends, 1);
}

TEST_F(ListDelayShowAnimationTest, NewDelaysApplyToTrackedChildren) {
    AddAll(3);
    reveal->AddEnd();
    // No column delay and 1 s per row make the three children due at 0, 1 and 2 s, although they
    // were added with the old delays.
    reveal->SetUpDelayTime(0, 1);
    FrameAt(0.5);
    EXPECT_EQ(Shown(), "100");
    FrameAt(1);
    EXPECT_EQ(Shown(), "110");
    // After two children have shown, the first entry is the hidden third one: row 2 x 1 s.
    EXPECT_FLOAT_EQ(reveal->transforms.at(0).delayTime, 2);
}

TEST_F(ListDelayShowAnimationTest, DestroyedChildIsSkipped) {
    AddAll(3);
    reveal->AddEnd();
    Orvel::Object::DestroyImmediate(children[1]);
    // Shown() would read the destroyed object otherwise.
    children.erase(children.begin() + 1);
    FrameAt(1);
    EXPECT_EQ(Shown(), "11");
    EXPECT_EQ(ends, 1);
}

TEST_F(ListDelayShowAnimationTest, RevealFollowsTheRealClockNotTheTimeScale) {
    Time::SetTimeScale(0);
    AddAll(2);
    reveal->AddEnd();
    FrameAt(0.2);
    EXPECT_EQ(Shown(), "11");
}

// On enable: every child of the engine scroll rectangle's content (or of
// its own object), with the layout group there off while it runs.
class ListDelayShowAutoAddTest : public ListDelayShowAnimationTest {
protected:
    // A component made inactive, set up, then enabled by activating.
    ListDelayShowAnimation* MakeAuto(GameObject* object) {
        // Inactive first, so that adding the component does not enable it before isAutoAdd is set;
        // activating the object later starts the collection.
        object->SetActive(false);
        auto* auto_ = object->AddComponent<ListDelayShowAnimation>();
        auto_->isAutoAdd = true;
        auto_->animEnd = [this] { ++ends; };
        return auto_;
    }
};

TEST_F(ListDelayShowAutoAddTest, RevealsContentChildrenWithTheGridSwitchedOff) {
    GameObject* view = GameObject::Create("View");
    view->AddComponent<Orvel::RectTransform>();
    auto* content = GameObject::Create("Content")->AddComponent<Orvel::RectTransform>();
    content->SetParent(view->transform(), false);
    auto* grid = content->gameObject()->AddComponent<Orvel::GridLayoutGroup>();
    view->AddComponent<Orvel::ScrollRect>()->SetContent(content);
    children = MakeChildren(content, 3);
    ListDelayShowAnimation* a = MakeAuto(view);
    view->SetActive(true);
    // The three come from the scroll rectangle's content, not from the view's own child list, and
    // no AddEnd is needed.
    EXPECT_EQ(a->transforms.size(), 3u);
    EXPECT_FALSE(grid->enabled());
    FrameAt(0);
    EXPECT_EQ(Shown(), "100");
    FrameAt(0.4);
    EXPECT_EQ(Shown(), "111");
    // The grid comes back on in the frame that shows the last child.
    EXPECT_TRUE(grid->enabled());
    EXPECT_FALSE(a->needOplayout);
    EXPECT_EQ(ends, 1);
}

TEST_F(ListDelayShowAutoAddTest, RowOrColumnLayoutGroupIsNeverSwitched) {
    GameObject* panel = GameObject::Create("Panel");
    panel->AddComponent<Orvel::RectTransform>();
    auto* column = panel->AddComponent<Orvel::VerticalLayoutGroup>();
    children = MakeChildren(panel->transform(), 2);
    ListDelayShowAnimation* a = MakeAuto(panel);
    panel->SetActive(true);
    // The children are still hidden and tracked here; just the switching of the group is left out.
    EXPECT_TRUE(column->enabled());
    EXPECT_FALSE(a->needOplayout);
    EXPECT_EQ(Shown(), "00");
}

TEST_F(ListDelayShowAutoAddTest, DisablingClearsTheListShowingEverything) {
    GameObject* panel = GameObject::Create("Panel");
    panel->AddComponent<Orvel::RectTransform>();
    children = MakeChildren(panel->transform(), 2);
    ListDelayShowAnimation* a = MakeAuto(panel);
    panel->SetActive(true);
    EXPECT_EQ(Shown(), "00");
    a->SetEnabled(false);
    EXPECT_EQ(Shown(), "11");
    EXPECT_TRUE(a->transforms.empty());
}

TEST_F(ListDelayShowAnimationTest, TemplatesCarryItsFieldsAndRefuseANegativeLineCount) {
    // Registered before the JSON is read, so that the type name in it can be resolved.
    RegisterScrollComponents();
    const auto json = [](const std::string& fields) {
        // The template is inactive, so isAutoAdd does not start a reveal while the fields are
        // compared.
        return R"({"name": "L", "active": false, "components": [{"type": "RectTransform"},
            {"type": "ListDelayShowAnimation", "fields": )" +
               fields + "}]}";
    };
    GameObject* root = Orvel::ObjectTreeJson::Instantiate(json(
        R"({"startWaitTime": 0.5, "delayTime": 0.1, "lineDelayTime": 0.3, "lineCount": 4, "isAutoAdd": true})"));
    const auto* made = root->GetComponent<ListDelayShowAnimation>();
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->startWaitTime, 0.5f);
    EXPECT_FLOAT_EQ(made->delayTime, 0.1f);
    EXPECT_FLOAT_EQ(made->lineDelayTime, 0.3f);
    EXPECT_EQ(made->lineCount, 4);
    EXPECT_TRUE(made->isAutoAdd);
    const auto* copy = GameObject::Instantiate(root)->GetComponent<ListDelayShowAnimation>();
    EXPECT_EQ(copy->lineCount, 4);
    EXPECT_TRUE(copy->isAutoAdd);
    EXPECT_THROW(Orvel::ObjectTreeJson::Instantiate(json(R"({"lineCount": -1})")),
                 std::invalid_argument);
    // A component added in code, without a template, shows the defaults that the timing tests
    // above rely on.
    const auto* plain = GameObject::Create("P")->AddComponent<ListDelayShowAnimation>();
    EXPECT_FLOAT_EQ(plain->delayTime, 0.2f);
    EXPECT_FLOAT_EQ(plain->lineDelayTime, 0.2f);
    EXPECT_EQ(plain->lineCount, 1);
    EXPECT_FALSE(plain->isAutoAdd);
}

}  // namespace
