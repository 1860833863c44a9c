#pragma once
// Engine events in scripts. An Orvel::Event crosses as a userdata of its bound
// class, held weakly: it lives inside an engine object (a button's onClick, a
// scroll rectangle's onValueChanged), so a script keeping it past the object
// gets a script error on use instead of a dangling pointer.
//
// The bound instantiations, under Host:
//   Orvel.Events.Event                   Orvel::Event<>
//   Orvel.Events.Event_Vector2           Orvel::Event<Orvel::Vector2>
//   Orvel.Events.Event_float             Orvel::Event<float>
//   Orvel.Events.Event_int               Orvel::Event<int32_t>
//   Orvel.Events.Event_PointerEventData  Orvel::Event<Orvel::PointerEventData&>
// each with
//   ev:AddListener(fn)       adds fn as a run-time listener; twice adds it twice
//   ev:RemoveListener(fn)    removes one listener added with that same function
//   ev:RemoveAllListeners()  removes every run-time listener (also those the
//                            host added); persistent ones stay
//   ev:Invoke(...)           raises the event with the arguments
// A function added from a script environment is dropped when that
// environment is disposed: the event never calls into a closed state. A
// Vector2 reaches the function as {x, y}; a PointerEventData as the bound
// host object Orvel.PointerEventData (see core/PointerEventDataBinding.h).
//
// To hand an event to scripts, return it by pointer or reference from a
// bound member: `.property("onClick", [](Orvel::Button& b) { return &b.onClick(); })`.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "core/EngineValueBinding.h"
#include "core/PointerEventDataBinding.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/ui/PointerEventData.h"
#include "native/LuaClass.h"
#include "native/LuaEnvCore.h"
#include "native/LuaObject.h"
#include "native/LuaRef.h"
#include "native/LuaStack.h"

namespace Lua {

class Env;

template <class... Args>
struct ObjectTraits<Orvel::Event<Args...>> {
    struct Handle {
        std::weak_ptr<const void> life;
        Orvel::Event<Args...>* event = nullptr;
    };
    static Handle MakeHandle(Orvel::Event<Args...>* event) { return {event->LifeToken(), event}; }
    static Orvel::Event<Args...>* Resolve(const Handle& handle) {
        return handle.life.expired() ? nullptr : handle.event;
    }
};

// A script function as an event listener takes it: the function, what makes
// it the same function again (its address in its state, stable while
// referenced) and its environment.
struct ListenerFunction {
    Function function;
    const void* identity = nullptr;
    std::shared_ptr<detail::EnvCore> env;
};

template <>
struct Stack<ListenerFunction> {
    static Fail Get(lua_State* L, int index, ListenerFunction& out) {
        if (Fail f = Stack<Function>::Get(L, index, out.function); f != Fail::None) return f;
        out.identity = lua_topointer(L, index);
        out.env = detail::EnvCore::From(L).shared_from_this();
        return Fail::None;
    }
    static int Match(lua_State* L, int index) { return Stack<Function>::Match(L, index); }
    static const char* Name(lua_State*) { return "function"; }
};

namespace detail {

// What an event argument crosses as: a pointer record as a shared object.
template <class A>
decltype(auto) ScriptArgument(A&& argument) {
    return std::forward<A>(argument);
}
inline std::shared_ptr<Orvel::PointerEventData> ScriptArgument(Orvel::PointerEventData& data) {
    return SharePointerEventData(data);
}

template <class... Args>
struct ScriptListener {
    ListenerFunction target;
    void operator()(Args... args) const { target.function.Call(ScriptArgument(args)...); }
};

template <class... Args>
bool SameListener(const std::function<void(Args...)>& listener, const ListenerFunction& fn) {
    const auto* script = listener.template target<ScriptListener<Args...>>();
    return script && script->target.env == fn.env && script->target.identity == fn.identity;
}

}  // namespace detail

// Binds Orvel::Event<Args...> at Host.<path> with the members above.
template <class... Args>
void BindEvent(Env& env, const std::string& path) {
    using E = Orvel::Event<Args...>;
    Class<E>(env, path)
        .method("AddListener",
                [](E& event, ListenerFunction fn) {
                    std::shared_ptr<detail::EnvCore> core = fn.env;
                    event.Add(detail::ScriptListener<Args...>{std::move(fn)},
                              [core = std::move(core)] { return core->alive; });
                })
        .method("RemoveListener",
                [](E& event, ListenerFunction fn) {
                    event.RemoveFirstListener([&fn](const typename E::Listener& listener) {
                        return detail::SameListener<Args...>(listener, fn);
                    });
                })
        .method("RemoveAllListeners", [](E& event) { event.RemoveAllListeners(); })
        .method("Invoke", [](E& event, Args... args) { event.Raise(args...); });
}

}  // namespace Lua

// Binds the engine event instantiations listed above and the controls that
// raise them: Orvel.Selectable (interactable, transition, IsInteractable,
// IsActive; the enum Orvel.Selectable.Transition) and
// Orvel.Button (onClick).
void RegisterEventBindings(Lua::Env& env);
