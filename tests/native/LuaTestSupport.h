#pragma once
// Shared helpers of the binding-layer tests.
#include <string>

#include <gtest/gtest.h>

#include "native/LuaEnv.h"

namespace LuaTest {

// Runs a chunk expected to fail; answers the script error's message.
inline std::string ErrorOf(Lua::Env& env, const std::string& code) {
    try {
        env.DoString(code);
    } catch (const Lua::Error& e) {
        return e.message();
    }
    ADD_FAILURE() << "no error from: " << code;
    return {};
}

// Runs `code` (which must `return` one value) and answers it as T.
template <class T>
T Eval(Lua::Env& env, const std::string& code) {
    auto results = env.DoString(code);
    EXPECT_FALSE(results.empty()) << code;
    return results.empty() ? T{} : results.front().As<T>();
}

}  // namespace LuaTest
