#pragma once
// Running Lua from C++ safely: every entry from C++ into Lua goes through a
// protected call with a traceback handler, so a script error comes back as a
// Lua::Error instead of a longjmp over C++ frames (Lua is the C build: its
// errors skip destructors and handlers alike).
#include <exception>
#include <stdexcept>

#include <lua.hpp>

#include "native/LuaEnvCore.h"

namespace Lua::detail {

// Puts the stack back to where it was, unless the environment went away. It
// only ever lowers the top: after an error outside every protected call Lua
// resets the thread's stack, and raising the top again would write past it.
class StackRestore {
public:
    explicit StackRestore(lua_State* L) : core_(EnvCore::From(L)), L_(L), top_(lua_gettop(L)) {}
    StackRestore(const StackRestore&) = delete;
    StackRestore& operator=(const StackRestore&) = delete;
    ~StackRestore() {
        if (core_.alive && lua_gettop(L_) > top_) lua_settop(L_, top_);
    }

private:
    EnvCore& core_;
    lua_State* L_;
    int top_;
};

// Calls the function below `nargs` arguments under the traceback handler. On
// success the results are on the stack (LUA_MULTRET allowed); on failure the
// function and its arguments are gone and Lua::Error is thrown.
void PCall(lua_State* L, int nargs, int nresults);

template <class Fn>
struct ProtectedCall {
    Fn* fn;
    std::exception_ptr error;

    static int Run(lua_State* L) {
        auto* self = static_cast<ProtectedCall*>(lua_touserdata(L, 1));
        lua_remove(L, 1);
        // A C++ exception must not unwind through lua_pcall's C frames: it is
        // kept and thrown again once the protected call is back. Lua's own
        // errors are a longjmp to lua_pcall and never reach the handler, so fn
        // must not raise while it holds an object with a destructor.
        try {
            return (*self->fn)(L);
        } catch (...) {
            self->error = std::current_exception();
        }
        return 0;
    }
};

// Runs fn(L) -> result count in protected mode over the `nargs` values on the
// top of the stack (they become fn's stack, from index 1). A Lua error becomes
// Lua::Error; a C++ exception thrown by fn comes out unchanged.
template <class Fn>
void Protected(lua_State* L, int nargs, int nresults, Fn&& fn) {
    ProtectedCall<std::remove_reference_t<Fn>> call{&fn, {}};
    lua_pushcfunction(L, &ProtectedCall<std::remove_reference_t<Fn>>::Run);
    lua_pushlightuserdata(L, &call);
    lua_rotate(L, -(nargs + 2), 2);
    PCall(L, nargs + 1, nresults);
    if (call.error) std::rethrow_exception(call.error);
}

}  // namespace Lua::detail
