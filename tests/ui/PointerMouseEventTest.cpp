/*
 * Plays button presses and releases into the engine, one frame per change, and compares the order
 * of strings the component's listeners append to a shared vector with what is expected. The
 * component is looked at only after a frame has run, so setting the buttons alone proves nothing.
 * A last test drives the listener list by itself and changes it while it runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "ui/input/ActionList.h"
#include "ui/input/CustomMouseEvent.h"
#include "ui/input/InputExt.h"

namespace {

class PointerMouseEventTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        calls.clear();
        mouse = Orvel::GameObject::Create("Mouse")->AddComponent<CustomMouseEvent>();
        // A listener is known by the address of its key, not by the key's value: all three keys
        // hold 0 and just have to be distinct objects.
        mouse->AddMouseDownListener(&kDown, [this] { calls.push_back("down"); });
        mouse->AddMouseUpListener(&kUp, [this] { calls.push_back("up"); });
        mouse->AddMouseClickedListener(&kClick, [this] { calls.push_back("click"); });
    }
    void TearDown() override {
        // This mode is static and outlives the fixture, so it is switched off here or later tests
        // would inherit it.
        InputExt::set_openTestMode(false);
        EngineTest::TearDown();
    }

    static void Press() {
        Orvel::Input::SetMouseButtons(0, true, true, false);
        Orvel::Engine::RunFrame(0.1f);
    }
    static void Release() {
        Orvel::Input::SetMouseButtons(0, false, false, true);
        Orvel::Engine::RunFrame(0.1f);
    }

    static inline const char kDown = 0, kUp = 0, kClick = 0;
    CustomMouseEvent* mouse = nullptr;
    std::vector<std::string> calls;
};

TEST_F(PointerMouseEventTest, AClickNeedsThePressToHaveBeenSeen) {
    struct Case {
        const char* name;
        bool componentAtPress, enableAtPress;
        bool componentAtRelease, enableAtRelease;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"seen", true, true, true, true, {"down", "up", "click"}},
        {"component disabled at the press", false, true, true, true, {"up"}},
        {"Enable off at the press", true, false, true, true, {"up"}},
        {"Enable off throughout", true, false, true, false, {}},
        {"component disabled at the release", true, true, false, true, {"down"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over by hand: SetUp makes a new component and empties the calls, so
        // nothing recorded for the case before is compared here.
        Orvel::Engine::Reset();
        SetUp();
        mouse->SetEnabled(c.componentAtPress);
        mouse->SetEnable(c.enableAtPress);
        Press();
        mouse->SetEnabled(c.componentAtRelease);
        mouse->SetEnable(c.enableAtRelease);
        Release();
        EXPECT_EQ(calls, c.calls);
    }
}

// The first release gives a bare up, the pair after it gives down, up and click, and the last
// gives up alone because the click has used up the press.
TEST_F(PointerMouseEventTest, AReleaseWithoutAPressRaisesUpOnly) {
    Release();
    Press();
    Release();
    Release();
    EXPECT_EQ(calls, (std::vector<std::string>{"up", "down", "up", "click", "up"}));
}

TEST_F(PointerMouseEventTest, ReadsTheEnginesButtonsNotTheFacade) {
    InputExt::set_openTestMode(true);
    InputExt::SetMouseDown(true);
    Orvel::Engine::RunFrame(0.1f);
    EXPECT_TRUE(calls.empty());
    Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"down"}));
}

TEST_F(PointerMouseEventTest, RemoveTakesOutOneListenerOfThatFunction) {
    mouse->AddMouseDownListener(&kDown, [this] { calls.push_back("down again"); });
    mouse->AddMouseDownListener(&kUp, [this] { calls.push_back("other"); });
    mouse->RemoveMouseDownListener(&kDown);  // the latest of the two
    mouse->RemoveMouseUpListener(&kDown);    // not in that list: nothing
    Press();
    Release();
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "other", "up", "click"}));

    calls.clear();
    // The older kDown entry goes now, which leaves the down list with just the callback filed
    // under kUp.
    mouse->RemoveMouseDownListener(&kDown);
    mouse->RemoveMouseUpListener(&kUp);
    mouse->RemoveMouseClickedListener(&kClick);
    Press();
    Release();
    EXPECT_EQ(calls, (std::vector<std::string>{"other"}));
}

// The first listener removes b before the run reaches it and adds c, so the first run records just
// 1. The added c waits for the next run, which records 3 alone because a has been taken out by
// then.
TEST(ActionListTest, AListenerRemovedWhileTheListRunsIsNotCalled) {
    ActionList list;
    std::vector<int> calls;
    const char a = 0, b = 0, c = 0;
    list.Add(&a, [&] {
        calls.push_back(1);
        list.Remove(&b);
        list.Add(&c, [&] { calls.push_back(3); });
    });
    list.Add(&b, [&] { calls.push_back(2); });
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1}));
    calls.clear();
    list.Remove(&a);
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{3}));
}

}  // namespace
