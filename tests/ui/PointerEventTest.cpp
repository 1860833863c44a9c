/*
 * Sends simulated mouse input at overlapping boxes and checks which pointer and drag events are
 * raised, in what order, and how often they reach the object below. Two records are compared:
 * seen, filled by listeners on the component under test, and the fixture's dispatch log, which
 * names each receiver. Frames must run before the first press so that the canvas is drawn and can
 * be hit. Tests that loop over cases reset the engine and call SetUp again for each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/PointerFixture.h"
#include "ui/input/UIDragEvent.h"
#include "ui/input/UIPointerEvent.h"

namespace {

using Kiv::CustomUI::UIDragEvent;
using Kiv::CustomUI::UIPointerEvent;
using Orvel::PointerEventData;
using Orvel::Vector2;

// An event as a listener saw it: its name, the frame and the record.
struct Seen {
    std::string name;
    int32_t frame;
    // Kept for comparing addresses only. The pointer id is copied when the event arrives, so it
    // can be read later without touching the record.
    const PointerEventData* data;
    int32_t pointerId;
};

class PointerEventTest : public PointerFixture {
protected:
    std::vector<Seen> seen;

    // Adds a listener to each of the eight events, all writing to the one seen list, so the order
    // across different events is kept. Listening to two components mixes their entries.
    void Listen(UIPointerEvent* events) {
        const std::pair<const char*, UIPointerEvent::PointerEvent*> all[] = {
            {"Down", &events->OnPointerDown()},
            {"Up", &events->OnPointerUp()},
            {"Enter", &events->OnPointerEnter()},
            {"Exit", &events->OnPointerExit()},
            {"Click", &events->OnPointerClick()},
            {"BeginLongPress", &events->OnBeginPointerLongPress()},
            {"LongPress", &events->OnPointerLongPress()},
            {"EndLongPress", &events->OnEndPointerLongPress()},
        };
        // The listeners outlive this loop, so each holds its own copy of the name.
        for (auto [name, event] : all)
            event->Add([this, name = std::string(name)](PointerEventData& data) {
                seen.push_back({name, Orvel::Time::frameCount(), &data, data.pointerId()});
            });
    }

    // Leaves out the record and the id, so that a whole sequence can be compared with a literal
    // list.
    std::vector<std::pair<std::string, int32_t>> Names() const {
        std::vector<std::pair<std::string, int32_t>> names;
        for (const Seen& s : seen) names.emplace_back(s.name, s.frame);
        return names;
    }

    // A box that handles pointer events and also passes them on to what lies beneath it.
    UIPointerEvent* Catcher(const std::string& name, Vector2 at,
                            Orvel::Transform* parent = nullptr) {
        auto* events = Box(name, at, parent)->gameObject()->AddComponent<UIPointerEvent>();
        events->SetPenetrate(true);
        return events;
    }

    // A button; its clicks are counted.
    Orvel::Button* CountedButton(const std::string& name, Vector2 at, int* clicks) {
        auto* button = Box(name, at)->gameObject()->AddComponent<Orvel::Button>();
        button->onClick().Add([clicks] { ++*clicks; });
        return button;
    }

    // The first frame draws the canvas, so that its graphics can be hit.
    static void Click(Vector2 at) {
        Frames(1);
        // Press and release fall in separate frames at the same point.
        Mouse(at, true, true, false);
        Mouse(at, false, false, true);
    }

    // How often the dispatch log has "Kind Receiver".
    static int64_t Deliveries(const std::vector<std::string>& log, const std::string& line) {
        // Whole lines are compared, so a receiver whose name merely starts the same is not
        // counted.
        return std::count(log.begin(), log.end(), line);
    }
};

TEST_F(PointerEventTest, ALongPressRaisesItsStagesInOrder) {
    UIPointerEvent* events = Box("Box", {0, 0})->gameObject()->AddComponent<UIPointerEvent>();
    Listen(events);
    Frames(1);  // the canvas is drawn: its graphics can be hit
    // Frame times that add up exactly: 0.5 s after four frames, past it
    // after five.
    constexpr float kDt = 0.125f;
    const auto frame = [](bool down, bool held, bool up) {
        Orvel::Input::SetMousePosition(Screen({0, 0}));
        Orvel::Input::SetMouseButtons(0, down, held, up);
        Orvel::Engine::RunFrame(kDt);
    };
    // Frame 2, after the one that drew the canvas; hovering first puts Enter in a frame of its
    // own, before Down in frame 3.
    frame(false, false, false);  // over the box first
    frame(true, true, false);
    // Held through frames 4 to 8. The press frame counts towards the time: frames 3 to 6 make
    // exactly 0.5 s, which is not yet past the limit, and frame 7 makes 0.625 s. LongPress is then
    // raised in each held frame, 7 and 8, and the release in frame 9 ends it before Up and Click.
    for (int i = 0; i < 5; ++i) frame(false, true, false);
    frame(false, false, true);
    frame(false, false, false);

    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"Enter", 2},        {"Down", 3}, {"BeginLongPress", 7}, {"LongPress", 7}, {"LongPress", 8},
        {"EndLongPress", 9}, {"Up", 9},   {"Click", 9},
    };
    EXPECT_EQ(Names(), expected);
    // The long press stages carry the press's own record.
    for (const Seen& s : seen) {
        if (s.name.find("LongPress") == std::string::npos) continue;
        // Entry 1 is Down; its record must be the one handed to every stage.
        EXPECT_EQ(s.data, seen[1].data) << s.name;
    }
}

TEST_F(PointerEventTest, AShortPressRaisesNoLongPress) {
    UIPointerEvent* events = Box("Box", {0, 0})->gameObject()->AddComponent<UIPointerEvent>();
    // The press lasts about 0.6 s, so a limit of 1 s is out of reach.
    events->SetLongPressTime(1);
    Listen(events);
    Frames(1);
    Mouse({0, 0}, true, true, false);
    for (int i = 0; i < 5; ++i) Mouse({0, 0}, false, true, false);
    Mouse({0, 0}, false, false, true);
    // Enough further frames to carry the clock past 1 s: a timer still running after the release
    // would raise its event here.
    for (int i = 0; i < 12; ++i) Mouse({0, 0});
    ASSERT_EQ(seen.size(), 4u);  // enter, down, up, click
    for (const Seen& s : seen) EXPECT_EQ(s.name.find("LongPress"), std::string::npos) << s.name;
}

// The handlers are called directly, because two pointers pressed at once are needed. The first
// press owns the timer until it ends.
TEST_F(PointerEventTest, ASecondPressDoesNotReplaceTheTimedOne) {
    UIPointerEvent* events = Box("Box", {0, 0})->gameObject()->AddComponent<UIPointerEvent>();
    Listen(events);
    PointerEventData first, second;
    first.SetPointerId(1);
    second.SetPointerId(2);
    events->OnPointerDown(first);
    events->OnPointerDown(second);
    // 0.6 s, past the default limit of 0.5 s.
    Frames(6);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().name, "LongPress");
    EXPECT_EQ(seen.back().pointerId, 1);
    // Any release ends the long press, even one by the other pointer. EndLongPress still carries
    // the first press's record, while Up carries that of the pointer released.
    events->OnPointerUp(second);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2].name, "EndLongPress");
    EXPECT_EQ(seen[seen.size() - 2].pointerId, 1);
    EXPECT_EQ(seen.back().name, "Up");
    EXPECT_EQ(seen.back().data, &second);
    const auto ends = [](const Seen& s) { return s.name == "EndLongPress"; };
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), ends), 1);
}

TEST_F(PointerEventTest, PassThroughClicksTheLowerButtonOnce) {
    for (bool penetrate : {true, false}) {
        SCOPED_TRACE(penetrate ? "pass-through" : "no pass-through");
        Orvel::Engine::Reset();
        SetUp();
        int clicks = 0;
        CountedButton("Lower", {0, 0}, &clicks)->gameObject()->AddComponent<PointerTest::Clicks>();
        // Added after the button, so it lies on top and is hit first.
        UIPointerEvent* catcher = Catcher("Catcher", {0, 0});
        catcher->SetPenetrate(penetrate);
        Listen(catcher);

        Click({0, 0});
        const std::vector<std::string> log = TakeLog();
        EXPECT_EQ(clicks, penetrate ? 1 : 0);
        // The catcher gets its click once in both rounds, so passing it on does not deliver it
        // here again.
        EXPECT_EQ(Deliveries(log, "PointerClick Catcher"), 1);
        for (const char* kind : {"PointerDown", "PointerUp", "PointerClick"})
            EXPECT_EQ(Deliveries(log, std::string(kind) + " Lower"), penetrate ? 1 : 0) << kind;
        const auto clicked = [](const Seen& s) { return s.name == "Click"; };
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(), clicked), 1);
        // The engine reset does not touch this list, so the first round's events would be counted
        // in the second.
        seen.clear();
    }
}

TEST_F(PointerEventTest, PassThroughFromAnAncestorDoesNotComeBackToIt) {
    // The catcher's own object lies under the pointer, behind its child.
    int clicks = 0;
    CountedButton("Lower", {0, 0}, &clicks);
    UIPointerEvent* parent = Catcher("Parent", {0, 0});
    // The child is hit first but has no handler, so the events go up to the parent. Searching
    // below the child then meets the parent's own box, which has to be skipped, or the parent
    // would handle the same click twice.
    Box("Child", {0, 0}, parent->transform(), {50, 50});
    Listen(parent);

    Click({0, 0});
    EXPECT_EQ(clicks, 1);
    const auto clicked = [](const Seen& s) { return s.name == "Click"; };
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), clicked), 1);
    EXPECT_EQ(Deliveries(TakeLog(), "PointerClick Parent"), 1);
}

// Top passes to Middle, and Middle passes on in turn. Lower lies under both and could be reached
// from each of them, so a count of 1 shows that the passes do not multiply.
TEST_F(PointerEventTest, AChainOfPassesReachesEveryObjectOnce) {
    int clicks = 0;
    CountedButton("Lower", {0, 0}, &clicks);
    UIPointerEvent* middle = Catcher("Middle", {0, 0});
    UIPointerEvent* top = Catcher("Top", {0, 0});
    Listen(middle);
    Listen(top);

    Click({0, 0});
    EXPECT_EQ(clicks, 1);
    const std::vector<std::string> log = TakeLog();
    for (const char* line : {"PointerClick Top", "PointerClick Middle", "PointerClick Lower",
                             "PointerDown Middle", "PointerUp Middle"})
        EXPECT_EQ(Deliveries(log, line), 1) << line;
}

TEST_F(PointerEventTest, DragEventsFollowInteractableAndPassThrough) {
    struct Case {
        const char* name;
        bool interactable;
        bool penetrate;
        int raised;          // begin + drags + end the component raised
        int64_t lowerLines;  // drag deliveries that reached the lower object
    };
    // Four is one begin, two drags and one end. The last case has pass-through on, which shows
    // that a component that is not interactable neither raises nor passes anything.
    const Case cases[] = {
        {"interactable, passing", true, true, 4, 4},
        {"interactable, not passing", true, false, 4, 0},
        {"not interactable", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Orvel::Engine::Reset();
        SetUp();
        Box("Lower", {0, 0})->gameObject()->AddComponent<PointerTest::Drags>();
        auto* drag = Box("Dragged", {0, 0})->gameObject()->AddComponent<UIDragEvent>();
        drag->penetrate = c.penetrate;
        drag->SetInteractable(c.interactable);
        EXPECT_EQ(drag->Interactable(), c.interactable);
        int raised = 0;
        for (Kiv::IDragEvent::DragEvent* event :
             {&drag->OnBeginDragEvent(), &drag->OnDragEvent(), &drag->OnEndDragEvent()})
            event->Add([&raised](PointerEventData&) { ++raised; });

        Frames(1);
        Mouse({0, 0}, true, true, false);
        // This move starts the drag and the next continues it; the release afterwards ends it.
        Mouse({0, 20}, false, true, false);
        Mouse({0, 40}, false, true, false);
        Mouse({0, 40}, false, false, true);
        const std::vector<std::string> log = TakeLog();
        // The dispatch reaches the component in every case; whether it reacts is decided inside
        // it.
        EXPECT_EQ(Deliveries(log, "BeginDrag Dragged"), 1);
        EXPECT_EQ(raised, c.raised);
        int64_t lower = 0;
        for (const char* kind : {"BeginDrag", "Drag", "EndDrag"})
            lower += Deliveries(log, std::string(kind) + " Lower");
        EXPECT_EQ(lower, c.lowerLines);
    }
}

}  // namespace
