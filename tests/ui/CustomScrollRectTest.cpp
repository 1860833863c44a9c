/*
 * Checks how a scroll list reveals, places and hides a header and a footer while its content is
 * dragged past its ends, and how it treats releases, locked room, forbidden drags and a paused
 * frame. The tests move the content with the fixture's drag helpers and run frames; the list
 * derives the pull offset and passes it to the header or footer, whose position, status and
 * visibility are then compared. Status changes reach a Lua function that stores them in a script
 * table, and release offsets land in two vectors. The last test builds its own objects and checks
 * copying.
 */
#include "ui/scroll/CustomScrollRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ComponentFactory.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollFixture.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"
#include "ui/scroll/ScrollComponents.h"
#include "ui/scroll/ScrollHeader.h"

namespace {

using Orvel::Vector2;
using ScrollMath::Rubber;

// The pull check, reachable with an offset of the test's choosing (the
// bounds of real rects carry float noise of the order of 1e-5).
class ExposedScrollRect : public CustomScrollRect {
public:
    using CustomScrollRect::OnScrollStateChanged;
};

// The list of the scroll fixture with a 40-tall header resting at (0, 40)
// and a 40-tall footer resting at (0, -140), both hidden, each with its
// four status children, and the release events recorded.
class CustomScrollRectTest : public ScrollFixture<ExposedScrollRect> {
protected:
    void SetUp() override {
        ScrollFixture::SetUp();
        header = MakeHeader("Header", {0, 40});
        footer = MakeHeader("Footer", {0, -140});
        scroll->SetHeader(header);
        scroll->SetFooter(footer);
        scroll->onPullDownRelease.Add([this](Vector2 o) { downReleases.push_back(o); });
        scroll->onPullUpRelease.Add([this](Vector2 o) { upReleases.push_back(o); });
    }
    void TearDown() override {
        // The header's Lua function is dropped before the environment it came from is disposed, so
        // no reference outlives its Lua state. A test that gives the footer a listener would have
        // to release that one too.
        header->luaFunction = {};
        env.Dispose();
        ScrollFixture::TearDown();
    }

    // Builds an inactive header under the view. The sizes set here return in the expectations: a
    // vertical slide starts one height (40) from `rest`, a horizontal one starts one width (100)
    // from it.
    ScrollHeader* MakeHeader(const char* name, Vector2 rest) {
        auto* rect = Orvel::GameObject::Create(name)->AddComponent<Orvel::RectTransform>();
        rect->SetParent(view, false);
        rect->SetSizeDelta({100, 40});
        rect->SetAnchoredPosition(rest);
        auto* h = rect->gameObject()->AddComponent<ScrollHeader>();
        // Pointers to the four members let one loop fill them in status order. Children() reads
        // them in the same order, so the nth digit belongs to the nth status child.
        Orvel::Ref<Orvel::RectTransform>* children[] = {&h->statu1, &h->statu2, &h->statu3,
                                                        &h->statu4};
        for (int n = 0; n < 4; ++n) {
            auto* child = Orvel::GameObject::Create("Statu")->AddComponent<Orvel::RectTransform>();
            child->SetParent(rect, false);
            *children[n] = child;
        }
        rect->gameObject()->SetActive(false);
        return h;
    }
    // Which of the status children are shown, as "1000" for the first only.
    static std::string Children(const ScrollHeader* h) {
        std::string shown;
        for (const auto* child : {&h->statu1, &h->statu2, &h->statu3, &h->statu4})
            shown += child->Get()->gameObject()->activeSelf() ? '1' : '0';
        return shown;
    }
    static bool Shown(const ScrollHeader* h) { return h->gameObject()->activeSelf(); }
    static Vector2 At(const ScrollHeader* h) { return h->rect->anchoredPosition(); }

    // Pulls the content down from its top by d and runs the frame.
    void PullDownBy(float d) {
        // Placing the content directly makes the pull exactly d, where DragTo would pass it
        // through the rubber band. Content moved down has a negative y, but the offset that the
        // header receives for it is positive.
        BeginDrag({0, 0});
        scroll->SetContentAnchoredPosition({0, -d});
        Frame();
    }
    // A script function that records the statuses it is called with.
    void ListenFromScript(ScrollHeader* h) {
        // Running the chunk also resets the global `calls`, so each listener starts with an empty
        // record. ScriptCalls() reads that same global and therefore needs this call first.
        h->InitRefreshFunc(env.DoString("calls = {} return function(s) calls[#calls + 1] = s end")
                               .at(0)
                               .As<Lua::Function>());
    }
    std::vector<int32_t> ScriptCalls() {
        std::vector<int32_t> calls;
        env.DoString("return calls").at(0).As<Lua::Table>().ForEach([&](int, int32_t s) {
            calls.push_back(s);
        });
        return calls;
    }

    ScrollHeader* header = nullptr;
    ScrollHeader* footer = nullptr;
    std::vector<Vector2> downReleases;
    std::vector<Vector2> upReleases;
    Lua::Env env;
};

// The limit is 0.05 and the comparison is strict: 0.05 shows nothing, 0.06 does. The header
// answers to positive y or negative x, the footer to the opposite signs.
TEST_F(CustomScrollRectTest, APullOfExactlyTheLimitShowsNothing) {
    scroll->isPullRefresh = true;
    struct Case {
        Vector2 offset;
        bool header;
        bool footer;
    };
    const Case cases[] = {
        {{0, 0.05f}, false, false}, {{0, 0.06f}, true, false},   {{0, -0.05f}, false, false},
        {{0, -0.06f}, false, true}, {{-0.05f, 0}, false, false}, {{-0.06f, 0}, true, false},
        {{0.06f, 0}, false, true},  {{0, 0}, false, false},
    };
    // The cases share one list, so their order matters: each offset that shows something is
    // followed by one within the limit, which must hide it again.
    for (const Case& c : cases) {
        scroll->OnScrollStateChanged(c.offset);
        EXPECT_EQ(Shown(header), c.header) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(Shown(footer), c.footer) << c.offset.x << "," << c.offset.y;
        // The header takes over the offset only when it is the one shown; a pull on the footer's
        // side leaves it at zero.
        EXPECT_EQ(header->offset(), c.header ? c.offset : Vector2{});
    }
    // The same through a drag and the late step.
    Frame();
    PullDownBy(0.05f);
    EXPECT_FALSE(Shown(header));
    PullDownBy(0.06f);
    EXPECT_TRUE(Shown(header));
    // The tolerance covers float noise in the bounds, which is also why exact limits are tested by
    // calling the check directly above.
    EXPECT_NEAR(header->offset().y, 0.06f, 1e-4f);
}

TEST_F(CustomScrollRectTest, TheHeaderSlidesInWithThePullAndSwitchesStatus) {
    scroll->isPullRefresh = true;
    ListenFromScript(header);
    Frame();
    BeginDrag({0, 0});
    struct Step {
        float drag;
        int32_t status;
        std::string children;
    };
    // The drag goes out and partly back, so the status has to fall from 2 to 1 again within a
    // single drag, not only rise.
    const Step steps[] = {{-20, 1, "1000"}, {-200, 2, "0100"}, {-40, 1, "1000"}};
    for (const Step& s : steps) {
        DragTo({0, s.drag});
        Frame();
        // The content follows the finger through the rubber band over the view's 100 units, so
        // expectations use the damped distance d and not the raw drag.
        const float d = Rubber(-s.drag, 100);
        ASSERT_TRUE(Shown(header));
        // The resting y of 40 plus the header's own height of 40, less the pull: it starts at 80,
        // just one height away, and would be back at 40 for a pull of 40.
        EXPECT_NEAR(At(header).y, 40 + 40 - d, 1e-3f) << s.drag;
        EXPECT_EQ(At(header).x, 0);
        EXPECT_EQ(header->scrollStatu, s.status) << s.drag;
        EXPECT_EQ(Children(header), s.children);
    }
    // The status starts at 0, so the first pull already counts as a change. One entry per step
    // shows that the script is told once for each change.
    EXPECT_EQ(ScriptCalls(), (std::vector<int32_t>{1, 2, 1}));
    EndDrag();
    Settle();
    EXPECT_FALSE(Shown(header)) << "back in bounds: hidden";
    EXPECT_EQ(At(header), (Vector2{0, 40}));
    EXPECT_EQ(header->scrollStatu, 1) << "hiding keeps the status";
}

// A release is reported only if the content is out of bounds when the drag ends. The sign of the
// offset tells the ends apart: positive past the top, negative past the bottom.
TEST_F(CustomScrollRectTest, BothReleaseEventsCarryTheOffset) {
    Frame();
    Drag({0, 0}, {0, -60});
    EndDrag();
    ASSERT_EQ(downReleases.size(), 1u);
    EXPECT_NEAR(downReleases[0].y, Rubber(60, 100), 1e-3f);
    EXPECT_TRUE(upReleases.empty());
    Settle();

    Drag({0, 0}, {0, 260});  // 60 past the bottom
    EndDrag();
    ASSERT_EQ(upReleases.size(), 1u);
    EXPECT_NEAR(upReleases[0].y, -Rubber(60, 100), 1e-3f);
    EXPECT_EQ(downReleases.size(), 1u);
    Settle();

    // The list rests at its bottom end, 200, so this drag ends near 100, inside the bounds, and
    // neither event may fire.
    Drag({0, 0}, {0, -100});  // back up from the bottom, within the bounds
    EndDrag();
    EXPECT_EQ(downReleases.size() + upReleases.size(), 2u);
    EndDrag();  // no drag in progress
    EXPECT_EQ(downReleases.size() + upReleases.size(), 2u);
}

// isPullRefresh governs only the header and footer, not the release events. The header is switched
// on by hand and the footer left off, so a stray hide or show would be noticed.
TEST_F(CustomScrollRectTest, WithoutPullRefreshHeadersAreLeftAloneButReleasesFire) {
    header->gameObject()->SetActive(true);
    Frame();
    Drag({0, 0}, {0, -60});
    Frame();
    EndDrag();
    Frames(3);
    EXPECT_TRUE(Shown(header)) << "never hidden";
    EXPECT_FALSE(Shown(footer)) << "never shown";
    EXPECT_EQ(At(header), (Vector2{0, 40}));
    EXPECT_EQ(header->scrollStatu, 0);
    EXPECT_EQ(downReleases.size(), 1u);
}

TEST_F(CustomScrollRectTest, TheFooterFollowsAPullPastTheEnd) {
    scroll->isPullRefresh = true;
    Frame();
    // The content can scroll 200, so dragging 260 leaves a raw pull of 60 past the end.
    Drag({0, 0}, {0, 260});
    Frame();
    const float d = Rubber(60, 100);
    ASSERT_TRUE(Shown(footer));
    EXPECT_NEAR(footer->offset().y, -d, 1e-3f);
    // Mirror image of the header: the footer starts one height below its rest, at -180, and rises
    // by the pull.
    EXPECT_NEAR(At(footer).y, -140 - 40 + d, 1e-3f);
    EXPECT_FALSE(Shown(header));
}

// Statuses 3 and 4 lock the header: a pull changes neither its status nor its position, and
// returning to bounds does not hide it.
TEST_F(CustomScrollRectTest, StatusesThreeAndFourOutlastThePull) {
    for (const int32_t locked : {3, 4}) {
        // The second round goes from 3 to 4 without force, which is allowed because the target is
        // itself a locked status.
        header->SetStatu(locked, false);
        header->gameObject()->SetActive(true);
        scroll->isPullRefresh = true;
        Frame();
        Drag({0, 0}, {0, -200});
        Frame();
        EXPECT_EQ(header->scrollStatu, locked);
        EXPECT_EQ(At(header), (Vector2{0, 40})) << "stays at its resting place";
        EndDrag();
        Settle();
        EXPECT_TRUE(Shown(header)) << "hiding does nothing";
        EXPECT_EQ(header->scrollStatu, locked);
        EXPECT_EQ(Children(header), locked == 3 ? "0010" : "0001");
    }
}

TEST_F(CustomScrollRectTest, SetStatuLeavesTheLockedStatusesOnlyWhenForced) {
    ListenFromScript(header);
    struct Case {
        int32_t from;
        int32_t to;
        bool force;
        int32_t after;
    };
    const Case cases[] = {
        {4, 2, false, 4}, {4, 2, true, 2},  {3, 1, false, 3}, {3, 1, true, 1},
        {3, 4, false, 4}, {1, 3, false, 3}, {2, 2, true, 2},
    };
    std::vector<int32_t> calls;
    for (const Case& c : cases) {
        header->SetStatu(c.from, true);
        // After the first case, calls.back() equals the current status, so a case starting from
        // that status adds no entry. The full sequence comes to 4, 2, 3, 1, 3, 4, 1, 3, 2.
        if (calls.empty() || calls.back() != c.from) calls.push_back(c.from);
        header->SetStatu(c.to, c.force);
        EXPECT_EQ(header->scrollStatu, c.after) << c.from << "->" << c.to << " " << c.force;
        if (c.after != c.from) calls.push_back(c.after);
    }
    EXPECT_EQ(ScriptCalls(), calls) << "the script hears every change and nothing else";
}

TEST_F(CustomScrollRectTest, StatusNinetyNineHidesUntilAnotherStatusIsSet) {
    ListenFromScript(header);
    header->gameObject()->SetActive(true);
    // Moved off its rest on purpose, so that the return to (0, 40) below can be seen.
    header->rect->SetAnchoredPosition({0, 70});
    header->SetStatu(99, false);
    EXPECT_FALSE(Shown(header));
    EXPECT_EQ(At(header), (Vector2{0, 40}));
    EXPECT_TRUE(ScriptCalls().empty()) << "no script call for 99";

    scroll->isPullRefresh = true;
    Frame();
    Drag({0, 0}, {0, -200});
    Frame();
    EXPECT_FALSE(Shown(header)) << "no show";
    // Switched on behind the list's back: had it stayed hidden, the later check could not tell an
    // ignored hide from one that was carried out.
    header->gameObject()->SetActive(true);
    EndDrag();
    Settle();
    EXPECT_TRUE(Shown(header)) << "no hide";
    EXPECT_EQ(header->scrollStatu, 99);

    // Unlike 3 and 4, status 99 gives way to another status without force, and the script hears of
    // that change.
    header->SetStatu(1, false);
    EXPECT_EQ(header->scrollStatu, 1);
    EXPECT_EQ(ScriptCalls(), (std::vector<int32_t>{1}));
}

// Works on the header alone, without dragging the list. The expected x is the pull minus the
// width: 31 - 100 = -69. The status turns to 2 somewhere between pulls of 20 and 31.
TEST_F(CustomScrollRectTest, OnAHorizontalListTheHeaderSlidesInFromTheLeft) {
    // 100 wide: pulled right by 20 it sits 80 left of its resting place.
    struct Case {
        float pull;
        float x;
        int32_t status;
    };
    for (const Case c : {Case{20, -80, 1}, Case{31, -69, 2}, Case{100, 0, 2}}) {
        header->SetOffset({-c.pull, 7});
        header->Show(true);
        EXPECT_NEAR(At(header).x, c.x, 1e-4f) << c.pull;
        EXPECT_NEAR(At(header).y, 40 - 7, 1e-4f) << "the cross axis follows the offset only";
        EXPECT_EQ(header->scrollStatu, c.status) << c.pull;
    }
    header->Hide();
    EXPECT_FALSE(Shown(header));
    EXPECT_EQ(At(header), (Vector2{0, 40}));
}

// With `holding` set, a pull still shows the header but no longer slides it. Readiness is judged
// separately from the position: not yet at 20, reached at 35.
TEST_F(CustomScrollRectTest, HoldingKeepsTheHeaderAtItsPlace) {
    header->holding = true;
    scroll->isPullRefresh = true;
    Frame();
    PullDownBy(20);
    EXPECT_TRUE(Shown(header));
    EXPECT_EQ(At(header), (Vector2{0, 40}));
    EXPECT_TRUE(header->ReadyToRefresh() == false);
    PullDownBy(35);
    EXPECT_TRUE(header->ReadyToRefresh());
}

// Locked room extends the range of the content beyond its top, so the allowed y runs from -100 to
// 200 instead of from 0.
TEST_F(CustomScrollRectTest, ALockedHeaderSizeKeepsRoomAtTheTop) {
    scroll->LockHeader(100);
    EXPECT_EQ(scroll->_headerLockedSize, 100);
    Frame();
    Drag({0, 0}, {0, -1000});
    EndDrag();
    Settle();
    EXPECT_NEAR(y(), -100, 0.001f) << "returns only until its top is 100 below the view's";

    // Starting again from 0, which is inside the widened range and so stays put, a drag of 40 must
    // count one to one.
    scroll->SetContentAnchoredPosition({0, 0});
    Settle();
    Drag({0, 0}, {0, -40});
    EXPECT_EQ(y(), -40) << "within the locked room: no rubber band";
    EndDrag();
    Settle();
    EXPECT_EQ(y(), -40) << "stays where it is";
}

TEST_F(CustomScrollRectTest, ALockedFooterSizeKeepsRoomAtTheBottom) {
    scroll->LockFooter(30);
    EXPECT_EQ(scroll->_footerLockedSize, 30);
    Frame();
    Drag({0, 0}, {0, 400});
    EndDrag();
    Settle();
    // The usual end of 200 plus the locked 30.
    EXPECT_NEAR(y(), 230, 0.001f);
}

// Without movement the content stays in bounds, so neither a release nor a value change may be
// recorded.
TEST_F(CustomScrollRectTest, ForbiddenDragsNeitherMoveNorRelease) {
    scroll->m_forbidDrag = true;
    Frame();
    Drag({0, 0}, {0, -60});
    EndDrag();
    Frames(2);
    EXPECT_EQ(y(), 0);
    EXPECT_TRUE(downReleases.empty());
    EXPECT_TRUE(values.empty());
}

// The pause flag lasts for one frame: that frame neither moves the content nor reports a value,
// and it clears the flag itself.
TEST_F(CustomScrollRectTest, NoMovementInTheFrameAfterAPause) {
    Frame();
    Drag({0, 0}, {0, -60});
    EndDrag();
    const float pulled = y();
    values.clear();
    scroll->isPauseCurFrame = true;
    Frame();
    EXPECT_EQ(y(), pulled);
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(scroll->isPauseCurFrame);
    // The return continues from where it stopped; y is negative after the pull, so moving back
    // towards 0 makes it greater.
    Frame();
    EXPECT_GT(y(), pulled);
}

TEST_F(EngineTest, TheFactoryMakesAndCopiesTheScrollComponents) {
    // Registration has to come before Create below, which looks the component up by name.
    RegisterScrollComponents();
    for (const char* name : {"ScrollRect", "Scrollbar", "CustomScrollRect", "ScrollHeader"})
        EXPECT_TRUE(Orvel::ComponentFactory::IsRegistered(name)) << name;
    auto* root = Orvel::GameObject::Create("List");
    root->AddComponent<Orvel::RectTransform>();
    auto* content = Orvel::GameObject::Create("Content")->AddComponent<Orvel::RectTransform>();
    // Content and header are placed under the root so that they are copied with it; the list's
    // references can then be redirected to the copies.
    content->SetParent(root->transform(), false);
    auto* headerObject = Orvel::GameObject::Create("Header");
    headerObject->AddComponent<Orvel::RectTransform>()->SetParent(root->transform(), false);
    auto* header = headerObject->AddComponent<ScrollHeader>();
    header->refreshDistance = 45;
    auto* list =
        static_cast<CustomScrollRect*>(Orvel::ComponentFactory::Create(root, "CustomScrollRect"));
    list->SetContent(content);
    list->SetHeader(header);
    list->isPullRefresh = true;
    list->releaseimit = 2;
    list->LockHeader(12);

    auto* copy = Orvel::GameObject::Instantiate(root);
    auto* copied = copy->GetComponent<CustomScrollRect>();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->isPullRefresh);
    EXPECT_EQ(copied->releaseimit, 2);
    EXPECT_EQ(copied->_headerLockedSize, 12);
    ASSERT_NE(copied->header(), nullptr);
    // A reference still pointing at the source object would let two lists drive one header. The
    // refreshDistance of 45 shows that the header's own fields came along.
    EXPECT_NE(copied->header(), header) << "the copy's own header";
    EXPECT_EQ(copied->header()->refreshDistance, 45);
    ASSERT_NE(copied->content(), nullptr);
    EXPECT_NE(copied->content(), content);
}

}  // namespace
