/*
 * Tests the script functions that attach Lua listeners to scroll rectangles: position changes on
 * both the engine's own kind and the custom one, and pull releases on the custom one. Events are
 * raised by hand with chosen vectors, and the listeners write what they receive into a Lua table
 * that the tests read back. Removal by handle, clearing a whole event, bad widgets, failing
 * listeners and disposed environments are covered in turn.
 */
#include "core/toolbox/ScrollListenerUtils.h"

#include <string>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/LogCapture.h"
#include "core/ScriptBindings.h"
#include "core/toolbox/ScriptBindings.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaEnv.h"
#include "ui/ScriptBindings.h"
#include "ui/scroll/CustomScrollRect.h"

namespace {

using Orvel::Vector2;

// A list's own scroll rectangle and a plain engine one, in scripts as
// `custom` and `plain`; listeners note what they get in `calls`.
class ScrollListenerTest : public ::testing::Test {
protected:
    // The bindings are registered before the widgets are handed to Lua. The function noter writes
    // the vector's x and y after a name; Lua prints floats with a decimal part, so 1 becomes "1.0"
    // in the expected texts.
    void SetUp() override {
        Orvel::Engine::Reset();
        Register(env_);
        custom_ = Make<CustomScrollRect>("List");
        plain_ = Make<Orvel::ScrollRect>("Plain");
        env_.SetGlobal("custom", custom_);
        env_.SetGlobal("plain", plain_);
        env_.DoString(R"(
            calls = {}
            function noter(name)
                return function(v) calls[#calls + 1] = name .. ' ' .. v.x .. ' ' .. v.y end
            end
        )");
    }
    // Disposes of the environment while both rectangles still exist, then resets the engine for
    // the next test.
    void TearDown() override {
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    // Static and taking the environment as a parameter, so that a test can set up a second
    // environment in the same way.
    static void Register(Lua::Env& env) {
        env.Register(RegisterCoreBindings)
            .Register(RegisterUiBindings)
            .Register(RegisterToolboxBindings);
    }
    template <class T>
    static T* Make(const char* name) {
        // Puts the widget on an object of its own, with the RectTransform added first. The engine
        // owns the result; the fixture's pointers are just for access.
        Orvel::GameObject* obj = Orvel::GameObject::Create(name);
        obj->AddComponent<Orvel::RectTransform>();
        return obj->AddComponent<T>();
    }
    // Reading also empties the table, so calling this twice without a raise in between gives an
    // empty string the second time.
    std::string Calls() {
        const std::string s =
            env_.DoString("return table.concat(calls, ',')").at(0).As<std::string>();
        env_.DoString("calls = {}");
        return s;
    }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }

    LogCapture log_;
    Lua::Env env_;
    CustomScrollRect* custom_ = nullptr;
    Orvel::ScrollRect* plain_ = nullptr;
};

TEST_F(ScrollListenerTest, ValueListenersOnBothKindsGetThePositionAndComeOffOneByOne) {
    env_.DoString(R"(
        local f = noter('custom')
        a = Host.Utils.AddScrollListener(custom, f)
        b = Host.Utils.AddScrollListener(custom, f)
        p = Host.Utils.AddScrollListener(plain, noter('plain'))
    )");
    // The values are exact in binary, which keeps the printed text free of rounding digits.
    custom_->onValueChanged().Raise({0.5f, 1});
    plain_->onValueChanged().Raise({0, 0.25f});
    EXPECT_EQ(Calls(), "custom 0.5 1.0,custom 0.5 1.0,plain 0.0 0.25");
    // Both registrations use the same function, so the handle decides which one goes: b must still
    // answer once.
    env_.DoString("Host.Utils.RemoveScrollListener(custom, a)");
    custom_->onValueChanged().Raise({1, 1});
    EXPECT_EQ(Calls(), "custom 1.0 1.0");
    // Removing it again, or a listener of the other rectangle, changes nothing.
    env_.DoString(
        "Host.Utils.RemoveScrollListener(custom, a) Host.Utils.RemoveScrollListener(custom, p)");
    custom_->onValueChanged().Raise({1, 1});
    plain_->onValueChanged().Raise({1, 1});
    EXPECT_EQ(Calls(), "custom 1.0 1.0,plain 1.0 1.0");
}

TEST_F(ScrollListenerTest, ClearScrollListenerDropsRunTimeListenersAlsoTheHostsKeepsStoredOnes) {
    int host = 0;
    int stored = 0;
    // Add stands for a listener that the program attaches at run time, AddPersistent for a stored
    // one; the clear must tell these two apart.
    custom_->onValueChanged().Add([&host](Vector2) { ++host; });
    custom_->onValueChanged().AddPersistent([&stored](Vector2) { ++stored; });
    env_.DoString(R"(
        Host.Utils.AddScrollListener(custom, noter('v'))
        Host.Utils.AddScrollListener(plain, noter('plain'))
        Host.Utils.ClearScrollListener(custom)
    )");
    custom_->onValueChanged().Raise({1, 0});
    plain_->onValueChanged().Raise({1, 0});
    // Clearing one rectangle must not reach the listener on the other.
    EXPECT_EQ(Calls(), "plain 1.0 0.0");
    EXPECT_EQ(host, 0);
    EXPECT_EQ(stored, 1);
}

TEST_F(ScrollListenerTest, PullReleaseListenersGetTheOffsetAndClearSeparately) {
    env_.DoString(R"(
        down = Host.Utils.AddPullDownReleaseListener(custom, noter('down'))
        up = Host.Utils.AddPullUpReleaseListener(custom, noter('up'))
    )");
    // Both functions must return a handle, and the two must differ.
    EXPECT_EQ(LuaTest::Eval<std::string>(env_, "return tostring(down ~= nil and up ~= down)"),
              "true");
    // The offset must arrive unchanged, including the negative sign of the upward pull.
    custom_->onPullDownRelease.Raise({0, 0.25f});
    custom_->onPullUpRelease.Raise({0, -0.5f});
    EXPECT_EQ(Calls(), "down 0.0 0.25,up 0.0 -0.5");
    // The two pull events are cleared on their own: the upward listener still runs after this.
    env_.DoString("Host.Utils.ClearPullDownReleaseListener(custom)");
    custom_->onPullDownRelease.Raise({0, 1});
    custom_->onPullUpRelease.Raise({0, -1});
    EXPECT_EQ(Calls(), "up 0.0 -1.0");
    env_.DoString("Host.Utils.ClearPullUpReleaseListener(custom)");
    custom_->onPullUpRelease.Raise({0, -1});
    EXPECT_EQ(Calls(), "");
}

TEST_F(ScrollListenerTest, MissingOrWrongWidgetIsAScriptErrorAndRegistersNothing) {
    // The plain rectangle is a real widget but of the wrong type for a pull listener, so it must
    // be refused like nil or a table.
    const char* calls[] = {
        "Host.Utils.AddScrollListener(nil, print)",
        "Host.Utils.AddPullDownReleaseListener(plain, print)",
        "Host.Utils.AddPullUpReleaseListener({}, print)",
        "Host.Utils.ClearScrollListener(nil)",
        "Host.Utils.ClearPullUpReleaseListener(nil)",
        "Host.Utils.AddScrollListener(custom, 'not a function')",
    };
    for (const char* code : calls) EXPECT_FALSE(ErrorOf(code).empty()) << code;
    // Destroys the whole object and runs a frame, so the engine has finished with it before the
    // script uses its old reference. plain_ must not be used from here on.
    Orvel::Object::DestroyImmediate(plain_->gameObject());
    Orvel::Engine::RunFrame(1.0f / 30);
    const std::string destroyed = ErrorOf("Host.Utils.AddScrollListener(plain, print)");
    // The message must say that the widget was destroyed, which tells a script this case from a
    // plain nil.
    EXPECT_NE(destroyed.find("destroyed"), std::string::npos) << destroyed;
    EXPECT_EQ(custom_->onValueChanged().size(), 0u);
    EXPECT_EQ(custom_->onPullUpRelease.size(), 0u);
    // The C++ function reports a null widget by exception, with no Lua involved.
    EXPECT_THROW(Utils::ClearPullDownReleaseListener(nullptr), std::invalid_argument);
}

TEST_F(ScrollListenerTest, FailingFunctionLeavesItsListenerRegistered) {
    env_.DoString(R"(
        Host.Utils.AddPullDownReleaseListener(custom, function(v) calls[#calls + 1] = 'bad' error('boom') end)
    )");
    // Raised twice because the first raise alone wouldn't show whether the failure removed the
    // listener.
    custom_->onPullDownRelease.Raise({0, 1});
    custom_->onPullDownRelease.Raise({0, 1});
    EXPECT_EQ(Calls(), "bad,bad");
    // The failure ends up in the log, once per raise, and doesn't reach the code that raised the
    // event.
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 2u);
}

TEST_F(ScrollListenerTest, ListenersOfADisposedEnvironmentGoWithIt) {
    {
        // The widget outlives this environment, so its events would be left with listeners into a
        // dead Lua state if disposal didn't detach them.
        Lua::Env other;
        Register(other);
        other.SetGlobal("custom", custom_);
        other.DoString(R"(
            Host.Utils.AddScrollListener(custom, function() error('must not run') end)
            Host.Utils.AddPullUpReleaseListener(custom, function() error('must not run') end)
        )");
        other.Dispose();
    }
    // Raising is the real check: a leftover listener would run or fail here. The sizes then
    // confirm that both events are empty.
    custom_->onValueChanged().Raise({1, 1});
    custom_->onPullUpRelease.Raise({1, 1});
    EXPECT_EQ(custom_->onValueChanged().size(), 0u);
    EXPECT_EQ(custom_->onPullUpRelease.size(), 0u);
    // Both functions raise an error when run, so an empty error log means that neither was called.
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 0u);
}

}  // namespace
