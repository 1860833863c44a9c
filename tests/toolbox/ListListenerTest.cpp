/*
 * Tests the script functions that attach Lua listeners to the events of a recycling list and clear
 * them again. The tests register from Lua, raise the list's events directly from C++ and then read
 * back what the listeners noted, so no scrolling is involved. They also check that bad arguments
 * leave nothing registered, that a failing listener stays attached, and that listeners disappear
 * along with their Lua environment.
 */
#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/EngineObjectBinding.h"
#include "core/LogCapture.h"
#include "core/ScriptBindings.h"
#include "core/toolbox/ScriptBindings.h"
#include "core/toolbox/ScrollListenerUtils.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaEnv.h"
#include "ui/ScriptBindings.h"
#include "ui/scroll/CustomScroll.h"

namespace {

// A recycling list in scripts as `list`; listeners note what they get in
// `calls`.
class ListListenerTest : public ::testing::Test {
protected:
    // Builds the objects from the bottom up: the scroll rectangle already has its content when
    // CustomScroll is added beside it. The Lua function noter makes a listener that joins its name
    // and its arguments with spaces, so a raise with 3 reads "head 3" and one without arguments
    // just the name.
    void SetUp() override {
        Orvel::Engine::Reset();
        env_.Register(RegisterCoreBindings)
            .Register(RegisterUiBindings)
            .Register(RegisterToolboxBindings);
        Orvel::GameObject* view = Orvel::GameObject::Create("List");
        view->AddComponent<Orvel::RectTransform>();
        Orvel::GameObject* content = Orvel::GameObject::Create("Content");
        auto* contentRect = content->AddComponent<Orvel::RectTransform>();
        content->transform()->SetParent(view->transform(), false);
        view->AddComponent<Orvel::ScrollRect>()->SetContent(contentRect);
        list_ = view->AddComponent<CustomScroll>();
        env_.SetGlobal("list", list_);
        env_.DoString(R"(
            calls = {}
            function noter(name)
                return function(...)
                    local parts = { name }
                    for _, v in ipairs({ ... }) do parts[#parts + 1] = tostring(v) end
                    calls[#calls + 1] = table.concat(parts, ' ')
                end
            end
        )");
    }
    // The environment goes first, while the list its listeners are attached to still exists.
    void TearDown() override {
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    // Returns the notes joined with commas and empties them, so an expectation covers what was
    // raised since the previous call.
    std::string Calls() {
        const std::string s =
            env_.DoString("return table.concat(calls, ',')").at(0).As<std::string>();
        env_.DoString("calls = {}");
        return s;
    }
    // Gives the message of the script error that the code raises, or an empty string if it raises
    // none.
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }

    LogCapture log_;
    Lua::Env env_;
    CustomScroll* list_ = nullptr;
};

TEST_F(ListListenerTest, SameFunctionTwiceRunsTwiceAndClearRemovesBoth) {
    env_.DoString(R"(
        local f = noter('head')
        a = Host.Utils.AddHeadIndexListener(list, f)
        b = Host.Utils.AddHeadIndexListener(list, f)
        Host.Utils.AddTailIndexChangeListener(list, noter('tail'))
    )");
    // The same function registered twice must give two separate handles, not the first one again.
    EXPECT_EQ(LuaTest::Eval<std::string>(env_, "return tostring(a ~= nil and a ~= b)"), "true");
    list_->m_OnHeadIndexChange.Raise(3);
    list_->m_OnTailIndexChange.Raise(12);
    EXPECT_EQ(Calls(), "head 3,head 3,tail 12");
    env_.DoString("Host.Utils.ClearHeadIndexChangeListener(list)");
    list_->m_OnHeadIndexChange.Raise(4);
    list_->m_OnTailIndexChange.Raise(13);
    // Clearing the head listeners removes both registrations but leaves the tail event alone.
    EXPECT_EQ(Calls(), "tail 13");
    env_.DoString("Host.Utils.ClearTailIndexChangeListener(list)");
    list_->m_OnTailIndexChange.Raise(14);
    EXPECT_EQ(Calls(), "");
}

TEST_F(ListListenerTest, AnimEndListenerRunsWithoutArguments) {
    env_.DoString("e = Host.Utils.AddScrollListAnimEndListener(list, noter('end'))");
    list_->m_OnListAnimEnd.Raise();
    list_->m_OnListAnimEnd.Raise();
    EXPECT_EQ(Calls(), "end,end");
    EXPECT_EQ(LuaTest::Eval<std::string>(env_, "return tostring(e ~= nil)"), "true");
}

// Clearing isn't limited to listeners from scripts: one added by C++ with Add goes too, while one
// added with AddPersistent stays.
TEST_F(ListListenerTest, ClearDropsHostListenersAlsoKeepsStoredOnes) {
    int host = 0;
    int stored = 0;
    list_->m_OnTailIndexChange.Add([&host](int32_t) { ++host; });
    list_->m_OnTailIndexChange.AddPersistent([&stored](int32_t) { ++stored; });
    env_.DoString("Host.Utils.ClearTailIndexChangeListener(list)");
    list_->m_OnTailIndexChange.Raise(1);
    EXPECT_EQ(host, 0);
    EXPECT_EQ(stored, 1);
}

TEST_F(ListListenerTest, MissingListIsAScriptErrorAndRegistersNothing) {
    // Besides nil, this tries a table that is no list and a valid list with a string for a
    // function. The last is the one that could leave a half-made registration behind.
    const char* calls[] = {
        "Host.Utils.AddHeadIndexListener(nil, print)",
        "Host.Utils.AddTailIndexChangeListener({}, print)",
        "Host.Utils.AddScrollListAnimEndListener(nil, print)",
        "Host.Utils.ClearHeadIndexChangeListener(nil)",
        "Host.Utils.ClearTailIndexChangeListener(nil)",
        "Host.Utils.AddHeadIndexListener(list, 'not a function')",
    };
    for (const char* code : calls) EXPECT_FALSE(ErrorOf(code).empty()) << code;
    // Read before the list is destroyed below, as list_ points to nothing valid after that.
    EXPECT_EQ(list_->m_OnHeadIndexChange.size(), 0u);
    EXPECT_EQ(list_->m_OnTailIndexChange.size(), 0u);
    EXPECT_EQ(list_->m_OnListAnimEnd.size(), 0u);
    // Called from C++, the same missing list is an exception instead of a script error.
    EXPECT_THROW(Utils::ClearHeadIndexChangeListener(nullptr), std::invalid_argument);
    // The Lua global still refers to the destroyed list, so passing a dead object must raise an
    // error just as nil does.
    Orvel::Object::DestroyImmediate(list_);
    EXPECT_FALSE(ErrorOf("Host.Utils.AddHeadIndexListener(list, print)").empty());
}

TEST_F(ListListenerTest, FailingFunctionLeavesItsListenerRegistered) {
    env_.DoString(R"(
        Host.Utils.AddHeadIndexListener(list, function(i) calls[#calls + 1] = 'bad ' .. i error('boom') end)
    )");
    // The error must not leave Raise, or the second raise wouldn't be reached. The note is written
    // before the error, so "bad 2" proves that the listener ran again.
    list_->m_OnHeadIndexChange.Raise(1);
    list_->m_OnHeadIndexChange.Raise(2);
    EXPECT_EQ(Calls(), "bad 1,bad 2");
    // One logged error per raise.
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 2u);
}

TEST_F(ListListenerTest, ListenersOfADisposedEnvironmentGoWithIt) {
    {
        // A second environment shares the list with the fixture's own, which stays alive
        // throughout.
        Lua::Env other;
        other.Register(RegisterCoreBindings)
            .Register(RegisterUiBindings)
            .Register(RegisterToolboxBindings);
        other.SetGlobal("list", list_);
        other.DoString(R"(
            Host.Utils.AddHeadIndexListener(list, function() error('must not run') end)
            Host.Utils.AddScrollListAnimEndListener(list, function() error('must not run') end)
        )");
        other.Dispose();
    }
    // The sizes are read after raising, so it doesn't matter whether dead listeners are dropped at
    // disposal or by the raise.
    list_->m_OnHeadIndexChange.Raise(1);
    list_->m_OnListAnimEnd.Raise();
    EXPECT_EQ(list_->m_OnHeadIndexChange.size(), 0u);
    EXPECT_EQ(list_->m_OnListAnimEnd.size(), 0u);
    // Had a function run, its error would have been logged, as in the test above.
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 0u);
}

}  // namespace
