// The component's class as the scripts see it, bound over the core classes
// the way the running game registers them.
#include "game/ScriptBindings.h"

#include <string>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/ScriptBindings.h"
#include "game/gameFlowObject.h"
#include "native/LuaEnv.h"

namespace {

class GameBindingsTest : public ::testing::Test {
protected:
    // The core classes are registered before the game's, which are bound on top of them.
    void SetUp() override { env_.Register(RegisterCoreBindings).Register(RegisterGameBindings); }
    void TearDown() override {
        // The flag is static and outlives the fixture, so a test that sets it would otherwise
        // leave it true for the next one.
        gameFlowObject::AppIsQuit = false;
        env_.Dispose();
    }

    template <class T>
    T Eval(const std::string& code) {
        return env_.DoString(code).at(0).As<T>();
    }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }

    Lua::Env env_;
};

TEST_F(GameBindingsTest, AppIsQuitIsReadOnly) {
    EXPECT_FALSE(Eval<bool>("return Host.gameFlowObject.AppIsQuit"));
    gameFlowObject::AppIsQuit = true;
    EXPECT_TRUE(Eval<bool>("return Host.gameFlowObject.AppIsQuit"));
    // The assignment must not reach C++. The flag is true beforehand, so a write that got through
    // would show as false below.
    ErrorOf("Host.gameFlowObject.AppIsQuit = false");
    EXPECT_TRUE(gameFlowObject::AppIsQuit);
    ErrorOf("Host.EnvConfig.IsRelease = false");
}

}  // namespace
