#pragma once
// Lua::Env: one Lua 5.4 state with the services the host needs of it: script
// loaders, built-in module openers, chunks, globals, tables, the housekeeping
// tick, the report of script functions the host still holds, and disposal.
// Main thread only.
//
//     Lua::Env env;
//     env.AddLoader([&](std::string& name) -> Lua::LoaderResult { ... });
//     env.AddPreload("cjson", &Native::luaopen_cjson);
//     env.Register(RegisterCoreBindings);           // void RegisterCoreBindings(Lua::Env&)
//     env.DoString("require 'main'");
//     auto update = env.GetGlobal<std::optional<Lua::Function>>("HostCallLuaUpdate");
//     if (update) update->Call(0.016f);
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "native/LuaEnvCore.h"
#include "native/LuaInvoker.h"
#include "native/LuaProtected.h"
#include "native/LuaRef.h"
#include "native/LuaStack.h"

namespace Lua {

class Env {
public:
    Env();
    ~Env();
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

    // The state; nullptr once disposed.
    lua_State* L() const noexcept { return core_->alive ? core_->L : nullptr; }
    bool IsDisposed() const noexcept { return !core_->alive; }
    // Closes the state (idempotent). Host objects held by scripts are released;
    // every Value, Table and Function of this environment then throws
    // Lua::DisposedError, and their destructors do nothing.
    void Dispose();

    // Adds a script loader, asked in order by `require` before the file searchers.
    // The chunk is loaded as text only under "@" + the (possibly rewritten) name.
    void AddLoader(Loader loader);
    // A module opened by `opener` when a script first requires `name`.
    void AddPreload(const std::string& name, lua_CFunction opener);

    // Runs a text chunk under `chunkName` and answers its results.
    std::vector<Value> DoString(std::string_view code, const std::string& chunkName = "chunk");

    template <class T>
    T GetGlobal(const char* name) const;
    template <class V>
    void SetGlobal(const char* name, const V& value);
    Table Globals() const;
    Table NewTable(int narr = 0, int nrec = 0) const;
    // Makes new tables in this environment for as long as it lives, and
    // throws Lua::DisposedError afterwards: for host work that may outlive
    // the environment (a task finishing after a restart).
    std::function<Table()> TableMaker() const;

    // The housekeeping tick: one incremental step of the garbage collector.
    void Tick();

    // Where each script function the host still references (as a Function or
    // a Value) was defined: "source:line", or "[C]" for a native function.
    std::vector<std::string> ReferencedFunctions() const;
    // Receives the lines of require('host.util').print_func_ref_by_host(), one
    // per reference; without a sink the report goes nowhere.
    void SetReportSink(ReportSink sink);

    // Binds a free function or lambda at a global path ("Host.Utils.Foo"),
    // creating the tables on the way; binding a path twice makes an overload set.
    template <class F>
    Env& Bind(const std::string& path, F fn) {
        BindFunction(path, detail::MakeStatic(std::move(fn)));
        return *this;
    }
    // Runs a registration function, e.g. void RegisterCoreBindings(Lua::Env&).
    template <class Fn>
    Env& Register(Fn&& registration) {
        registration(*this);
        return *this;
    }

    // For the binding layer's builders.
    detail::EnvCore& Core() const noexcept { return *core_; }

private:
    void BindFunction(const std::string& path, std::unique_ptr<detail::Invoker> invoker);
    // Pushes _G[name], metamethods included, under protection.
    void PushGlobal(lua_State* L, const char* name) const;

    std::shared_ptr<detail::EnvCore> core_;
};

template <class T>
T Env::GetGlobal(const char* name) const {
    detail::AssertReadable<T>();
    lua_State* L = core_->State();
    detail::StackRestore restore(L);
    PushGlobal(L, name);
    T out{};
    if (Fail f = Stack<T>::Get(L, -1, out); f != Fail::None) {
        const std::string what = std::string("global '") + name + "'";
        detail::ThrowTypeError(L, -1, f, Stack<T>::Name(L), what.c_str(), 0,
                               detail::RangeName<T>(L));
    }
    return out;
}

template <class V>
void Env::SetGlobal(const char* name, const V& value) {
    lua_State* L = core_->State();
    detail::StackRestore restore(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    Lua::Push(L, value);
    detail::Protected(L, 3, 0, [](lua_State* S) {
        lua_settable(S, 1);
        return 0;
    });
}

}  // namespace Lua
