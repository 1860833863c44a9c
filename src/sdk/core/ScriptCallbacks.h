#pragma once
// Script functions and listener tables as the SDK's callbacks, for the
// bindings of the SDK modules.
//
//     [](FunctionArg fn) {
//         ZendriSDK::Init(Completion(fn), LifeOf(fn));   // nil gives no callback
//     }
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "native/LuaRef.h"
#include "sdk/bridge/ScriptLife.h"
#include "sdk/core/ScriptArg.h"

namespace Zendri::SDK {

// Held through a share: the registry copies its callbacks, and copying a
// script function would make a new reference each time.
using ScriptFunction = std::shared_ptr<const Lua::Function>;
// Optional script callbacks and listeners: nothing needs no life.
using FunctionArg = std::optional<ScriptArg<Lua::Function>>;
using TableArg = std::optional<ScriptArg<Lua::Table>>;

inline ScriptFunction Share(const FunctionArg& arg) {
    return arg ? std::make_shared<const Lua::Function>(arg->value) : nullptr;
}

inline ScriptLife LifeOf(const FunctionArg& arg) {
    return arg ? arg->life : ScriptLife{};
}
inline ScriptLife LifeOf(const TableArg& arg) {
    return arg ? arg->life : ScriptLife{};
}

// A callback that calls the script function with its values; an empty one
// for nil.
template <class... A>
std::function<void(A...)> CallbackOf(const FunctionArg& arg) {
    ScriptFunction fn = Share(arg);
    if (!fn) return nullptr;
    return [fn](A... values) { fn->Call(values...); };
}

// A script table standing in for one of the SDK's listener interfaces: each
// operation calls the table's function of that name as a method.
class ScriptListener {
public:
    explicit ScriptListener(Lua::Table table) : table_(std::move(table)) {}

    template <class... A>
    void Call(const char* method, const A&... args) const {
        const auto fn = table_.Get<std::optional<Lua::Function>>(method);
        if (!fn) throw std::runtime_error(std::string("the listener has no function ") + method);
        fn->Call(table_, args...);
    }

private:
    Lua::Table table_;
};

// A listener given as a script table; nothing for nil.
template <class Listener>
std::shared_ptr<Listener> FromScript(const TableArg& arg) {
    return arg ? std::make_shared<Listener>(arg->value) : nullptr;
}

}  // namespace Zendri::SDK
