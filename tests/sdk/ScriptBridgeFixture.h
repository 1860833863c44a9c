#pragma once
// A bridge test with one script environment that has the core and SDK
// bindings and a prelude of script helpers run before every test.
#include <string>
#include <vector>

#include "core/ScriptBindings.h"
#include "core/SingletonPool.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"
#include "sdk/BridgeFixture.h"
#include "sdk/ScriptBindings.h"

class ScriptBridgeTest : public BridgeTest {
protected:
    explicit ScriptBridgeTest(const char* prelude) : prelude_(prelude) {}

    void SetUp() override {
        BridgeTest::SetUp();
        SingletonPool::PurgeAllInstances();
        env_.Register(RegisterCoreBindings);
        env_.Register(RegisterSdkBindings);
        env_.DoString(prelude_);
    }
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        BridgeTest::TearDown();
        env_.Dispose();
    }

    void Run(const std::string& code) { env_.DoString(code); }
    template <class T>
    T Eval(const std::string& code) {
        return LuaTest::Eval<T>(env_, code);
    }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }
    // The prelude's `calls` list.
    std::vector<std::string> Calls() { return env_.GetGlobal<std::vector<std::string>>("calls"); }

    Lua::Env env_;

private:
    const char* prelude_;
};
