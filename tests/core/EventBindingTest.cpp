/*
 * Checks that engine events can be listened to, raised and cleared from Lua alongside listeners
 * added in C++. Scripts record what they hear through note, and the tests raise an event by a
 * simulated click, by Raise or from a script, then compare the record as text. The cases cover
 * listener identity, removal during a raise, arguments in both directions and failing listeners.
 * They also cover the ends of both lifetimes: an environment disposed before the event, and a
 * button destroyed while a script still holds its event.
 */
#include "core/EventBinding.h"
#include "core/ScriptBindings.h"

#include <string>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/LogCapture.h"
#include "engine/Engine.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEventData.h"
#include "native/LuaEnv.h"

namespace {

using Orvel::Vector2;

class EventBindingTest : public ::testing::Test {
protected:
    // The bindings must be registered before the button is pushed, since they tell Lua what a
    // Button is. The globals calls and note form the record that the tests read back, in calling
    // order.
    void SetUp() override {
        Orvel::Engine::Reset();
        env_.Register(RegisterCoreBindings);
        env_.DoString("calls = {} function note(what) calls[#calls + 1] = what end");
        button_ = Orvel::GameObject::Create("Ok")->AddComponent<Orvel::Button>();
        env_.SetGlobal("button", button_);
    }
    void TearDown() override {
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    // Calls the handler directly with a default event record, so no pointer input or frame is
    // needed.
    void Click() {
        Orvel::PointerEventData data;
        button_->OnPointerClick(data);
    }
    // Gives an empty text when nothing was recorded.
    std::string Calls() {
        return env_.DoString("return table.concat(calls, ',')").at(0).As<std::string>();
    }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }

    LogCapture log_;
    Lua::Env env_;
    Orvel::Button* button_ = nullptr;
};

TEST_F(EventBindingTest, SameFunctionAddedTwiceRemovedOnceLeavesOne) {
    env_.DoString(R"(
        f = function() note('f') end
        button.onClick:AddListener(f)
        button.onClick:AddListener(f)
        button.onClick:AddListener(function() note('g') end)
    )");
    Click();
    EXPECT_EQ(Calls(), "f,f,g");
    // The record is cleared first, so the next comparison shows the second click alone. One
    // removal takes out one of the two registrations of f.
    env_.DoString("calls = {} button.onClick:RemoveListener(f)");
    Click();
    EXPECT_EQ(Calls(), "f,g");
}

TEST_F(EventBindingTest, RemoveListenerNeedsTheSameFunctionNotTheSameCode) {
    // Each make() returns a function with the same body, but the one passed for removal is not the
    // one that was added. Removing print, which was never a listener, is quietly ignored.
    env_.DoString(R"(
        local function make() return function() note('made') end end
        button.onClick:AddListener(make())
        button.onClick:RemoveListener(make())
        button.onClick:RemoveListener(print)
    )");
    Click();
    EXPECT_EQ(Calls(), "made");
}

TEST_F(EventBindingTest, RemoveAllListenersDropsRunTimeOnesAlsoTheHostsKeepsPersistent) {
    int host = 0;
    int stored = 0;
    button_->onClick().Add([&host] { ++host; });
    // A persistent listener is the one kind that RemoveAllListeners leaves in place, so stored is
    // the counter that still rises.
    button_->onClick().AddPersistent([&stored] { ++stored; });
    env_.DoString("button.onClick:AddListener(function() note('script') end)");
    env_.DoString("button.onClick:RemoveAllListeners()");
    Click();
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(host, 0);
    EXPECT_EQ(stored, 1);
}

TEST_F(EventBindingTest, InvokeFromScriptsReachesHostAndScriptListenersWithArguments) {
    Orvel::Event<Vector2> moved;
    Orvel::Event<float> scaled;
    Vector2 seen{};
    moved.Add([&seen](Vector2 v) { seen = v; });
    // The events are passed by address, so scripts work on these very objects and reach the
    // listener added in C++ above.
    env_.SetGlobal("moved", &moved);
    env_.SetGlobal("scaled", &scaled);
    env_.DoString(R"(
        moved:AddListener(function(v) note('moved ' .. v.x .. ' ' .. v.y) end)
        scaled:AddListener(function(s) note('scaled ' .. s) end)
        moved:Invoke({x = 0.25, y = 1})
        scaled:Invoke(0.5)
        button.onClick:AddListener(function() note('click') end)
        button.onClick:Invoke()
    )");
    // The table becomes a Vector2 for the host and a table with x and y again for the script,
    // where the integer 1 returns as the float 1.0.
    EXPECT_EQ(Calls(), "moved 0.25 1.0,scaled 0.5,click");
    EXPECT_FLOAT_EQ(seen.x, 0.25f);
    EXPECT_FLOAT_EQ(seen.y, 1.0f);
    // A number cannot become a Vector2, so the call is refused.
    EXPECT_NE(ErrorOf("moved:Invoke(3)").find("bad argument"), std::string::npos);
}

TEST_F(EventBindingTest, PointerEventRecordReachesScriptsAndGoesBack) {
    // The argument is a reference, so the script receives the record during the raise and can hand
    // it on to a second event, whose C++ listener reads the id 3 back.
    Orvel::Event<Orvel::PointerEventData&> down;
    Orvel::Event<Orvel::PointerEventData&> relay;
    int relayed = 0;
    relay.Add([&relayed](Orvel::PointerEventData& d) { relayed = d.pointerId(); });
    env_.SetGlobal("down", &down);
    env_.SetGlobal("relay", &relay);
    env_.DoString(R"(
        down:AddListener(function(d)
            note('at ' .. d.position.x .. ' id ' .. d.pointerId)
            relay:Invoke(d)
        end)
    )");
    Orvel::PointerEventData data;
    data.SetPosition({12, 34});
    data.SetPointerId(3);
    down.Raise(data);
    EXPECT_EQ(Calls(), "at 12.0 id 3");
    EXPECT_EQ(relayed, 3);
}

TEST_F(EventBindingTest, ListenerRemovedByAnotherDuringTheRaiseIsNotCalled) {
    // In the first raise the first listener removes the second before its turn comes. In the
    // second raise that removal finds nothing and does no harm.
    env_.DoString(R"(
        later = function() note('later') end
        button.onClick:AddListener(function() note('first') button.onClick:RemoveListener(later) end)
        button.onClick:AddListener(later)
    )");
    Click();
    Click();
    EXPECT_EQ(Calls(), "first,first");
}

TEST_F(EventBindingTest, FailingScriptListenerIsLoggedOthersRunAndItStays) {
    // The failing listener notes its call before raising the error, so the record shows that it
    // ran on both clicks. Two clicks give two logged errors, one per failure.
    env_.DoString(R"(
        button.onClick:AddListener(function() note('bad') error('boom') end)
        button.onClick:AddListener(function() note('good') end)
    )");
    Click();
    Click();
    EXPECT_EQ(Calls(), "bad,good,bad,good");
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 2u);
}

TEST_F(EventBindingTest, FunctionsOfADisposedEnvironmentAreDroppedUncalled) {
    int host = 0;
    button_->onClick().Add([&host] { ++host; });
    {
        Lua::Env other;
        other.Register(RegisterCoreBindings);
        other.SetGlobal("button", button_);
        other.DoString("button.onClick:AddListener(function() error('must not run') end)");
        // One listener from the host and one from the second environment.
        EXPECT_EQ(button_->onClick().size(), 2u);
        other.Dispose();
    }
    // Disposing of the environment takes its listener off the event at once, without waiting for
    // the next raise. Had it still been called, its error would have been logged and the count
    // below would not be zero.
    EXPECT_EQ(button_->onClick().size(), 1u);
    Click();
    EXPECT_EQ(host, 1);
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 0u);
}

TEST_F(EventBindingTest, EventOfADestroyedButtonIsAScriptError) {
    // The script keeps the event itself, not the button, so the event handle has to notice that
    // its owner is gone.
    env_.DoString("held = button.onClick held:AddListener(function() end)");
    Orvel::Object::DestroyImmediate(button_->gameObject());
    Orvel::Engine::RunFrame(1.0f / 30);
    const std::string error = ErrorOf("held:AddListener(function() end)");
    EXPECT_NE(error.find("destroyed"), std::string::npos) << error;
}

TEST_F(EventBindingTest, ButtonMembersFromScripts) {
    env_.DoString(R"(
        button.interactable = false
        note(tostring(button:IsInteractable()))
        button.transition = Host.Orvel.Selectable.Transition.SpriteSwap
        note(tostring(button.transition))
        note(tostring(button.gameObject:GetComponent(Host.Orvel.Button) == button))
    )");
    // SpriteSwap reads back as its number, 2. The last entry shows that the button found through
    // its game object equals the one that was pushed.
    EXPECT_EQ(Calls(), "false,2,true");
    // A number outside the enumeration is refused with the accepted range in the message.
    EXPECT_NE(ErrorOf("button.transition = 9").find("0..3"), std::string::npos);
}

}  // namespace
