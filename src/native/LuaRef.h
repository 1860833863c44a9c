#pragma once
// References from C++ to script values: Lua::Value (any value), Lua::Table and
// Lua::Function. Each holds a registry reference of one environment plus a share
// of the environment's control block, so it fails with Lua::DisposedError
// instead of touching a closed state once the environment is disposed.
// Copying makes a new reference; moving is cheap. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include <lua.hpp>

#include "native/LuaEnvCore.h"
#include "native/LuaProtected.h"
#include "native/LuaSignature.h"
#include "native/LuaStack.h"

namespace Lua {

class ArraySlots;

class Value {
public:
    Value() = default;  // nil, of no environment
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    int Type() const noexcept { return type_; }  // LUA_TNIL, LUA_TNUMBER, ...
    const char* TypeName() const noexcept;
    bool IsNil() const noexcept { return type_ == LUA_TNIL; }
    // A number that converts to a 64-bit integer exactly (3 and 3.0, not 3.5).
    bool IsInteger() const;

    // The value as a C++ type; Lua::TypeError when it does not convert.
    template <class T>
    T As() const;

    // Pushes the value onto a state of its environment (nil for an empty value).
    void Push(lua_State* L) const;
    // A reference to the value at `index` of a state of a Lua::Env.
    static Value FromStack(lua_State* L, int index);

protected:
    friend class ArraySlots;
    // The environment's state; throws when disposed or when this value has none.
    lua_State* State() const;
    void Reset() noexcept;

    std::shared_ptr<detail::EnvCore> core_;
    int ref_ = LUA_REFNIL;
    int type_ = LUA_TNIL;
};

class Table : public Value {
public:
    Table() = default;

    // t[key] with metamethods; Lua::Error when a metamethod fails.
    template <class T, class K>
    T Get(const K& key) const;
    // t[key] without metamethods.
    template <class T, class K>
    T RawGet(const K& key) const;
    // t[key] = value with metamethods.
    template <class K, class V>
    void Set(const K& key, const V& value) const;
    // The border of the array part, without metamethods (#t for a plain table).
    size_t Length() const;
    // Calls fn(key, value) for every pair (raw traversal); the parameter types of
    // fn say what the pairs convert to, Lua::Value takes anything. fn must not add
    // new keys to the table.
    template <class Fn>
    void ForEach(Fn&& fn) const;

private:
    friend struct Stack<Table>;
    explicit Table(Value value) : Value(std::move(value)) {}
};

class Function : public Value {
public:
    Function() = default;

    // Calls the function under a traceback handler. R... says what it answers:
    // nothing (void), one value (R) or several (std::tuple<R...>). Lua::Error when
    // the script fails, Lua::TypeError when a result does not convert.
    template <class... R, class... A>
    auto Call(const A&... args) const;

    // "source:line" where the function was defined ("[C]" for a native one).
    std::string Describe() const;

private:
    friend struct Stack<Function>;
    explicit Function(Value value) : Value(std::move(value)) {}
};

// Script values, tables and functions as parameters and results.
template <>
struct Stack<Value> {
    static void Push(lua_State* L, const Value& v) { v.Push(L); }
    static Fail Get(lua_State* L, int index, Value& out) {
        out = Value::FromStack(L, index);
        return Fail::None;
    }
    static int Match(lua_State*, int) { return 1; }
    static const char* Name(lua_State*) { return "value"; }
};

template <>
struct Stack<Table> {
    static void Push(lua_State* L, const Table& v) { v.Push(L); }
    static Fail Get(lua_State* L, int index, Table& out) {
        if (!lua_istable(L, index)) return Fail::Type;
        out = Table(Value::FromStack(L, index));
        return Fail::None;
    }
    static int Match(lua_State* L, int index) { return lua_istable(L, index) ? 2 : 0; }
    static const char* Name(lua_State*) { return "table"; }
};

template <>
struct Stack<Function> {
    static void Push(lua_State* L, const Function& v) { v.Push(L); }
    static Fail Get(lua_State* L, int index, Function& out) {
        if (!lua_isfunction(L, index)) return Fail::Type;
        out = Function(Value::FromStack(L, index));
        return Fail::None;
    }
    static int Match(lua_State* L, int index) { return lua_isfunction(L, index) ? 2 : 0; }
    static const char* Name(lua_State*) { return "function"; }
};

namespace detail {

template <class... R, size_t... I>
std::tuple<R...> ReadResults(lua_State* L, int first, std::index_sequence<I...>) {
    return std::tuple<R...>{
        ReadResult<R>(L, first + static_cast<int>(I), "result", static_cast<int>(I) + 1)...};
}

// Calls fn with the key and value at the top of the stack, converted to fn's
// parameter types.
template <class Fn, class K, class V>
void VisitPair(lua_State* L, Fn& fn, TypeList<K, V>) {
    using KT = std::remove_cvref_t<K>;
    using VT = std::remove_cvref_t<V>;
    lua_pushvalue(L, -2);  // converting the key in place would upset lua_next
    KT key{};
    if (Fail f = Stack<KT>::Get(L, -1, key); f != Fail::None)
        ThrowTypeError(L, -1, f, Stack<KT>::Name(L), "table key");
    VT value{};
    if (Fail f = Stack<VT>::Get(L, -2, value); f != Fail::None)
        ThrowTypeError(L, -2, f, Stack<VT>::Name(L), "table value");
    fn(key, value);
    lua_pop(L, 2);
}

}  // namespace detail

template <class T>
T Value::As() const {
    detail::AssertReadable<T>();
    lua_State* L = State();
    detail::StackRestore restore(L);
    Push(L);
    return detail::ReadResult<T>(L, -1, "value");
}

template <class T, class K>
T Table::Get(const K& key) const {
    detail::AssertReadable<T>();
    lua_State* L = State();
    detail::StackRestore restore(L);
    Push(L);
    Lua::Push(L, key);
    detail::Protected(L, 2, 1, [](lua_State* S) {
        lua_gettable(S, 1);
        return 1;
    });
    return detail::ReadResult<T>(L, -1, "field");
}

template <class T, class K>
T Table::RawGet(const K& key) const {
    detail::AssertReadable<T>();
    lua_State* L = State();
    detail::StackRestore restore(L);
    Push(L);
    Lua::Push(L, key);
    lua_rawget(L, -2);
    return detail::ReadResult<T>(L, -1, "field");
}

template <class K, class V>
void Table::Set(const K& key, const V& value) const {
    lua_State* L = State();
    detail::StackRestore restore(L);
    Push(L);
    Lua::Push(L, key);
    Lua::Push(L, value);
    detail::Protected(L, 3, 0, [](lua_State* S) {
        lua_settable(S, 1);
        return 0;
    });
}

template <class Fn>
void Table::ForEach(Fn&& fn) const {
    using Params = typename detail::CallableSig<std::remove_cvref_t<Fn>>::Args;
    static_assert(detail::ListSize<Params>::value == 2, "ForEach takes fn(key, value)");
    lua_State* L = State();
    detail::StackRestore restore(L);
    Push(L);
    // lua_next raises on a key the callback made invalid: traverse protected.
    detail::Protected(L, 1, 0, [&fn](lua_State* S) {
        lua_pushnil(S);
        while (lua_next(S, 1) != 0) detail::VisitPair(S, fn, Params{});
        return 0;
    });
}

template <class... R, class... A>
auto Function::Call(const A&... args) const {
    (detail::AssertReadable<R>(), ...);
    lua_State* L = State();
    detail::StackRestore restore(L);
    if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 8))
        throw Error("too many arguments for a script call", "");
    Push(L);
    (Lua::Push(L, args), ...);
    detail::PCall(L, static_cast<int>(sizeof...(A)), static_cast<int>(sizeof...(R)));
    constexpr int n = static_cast<int>(sizeof...(R));
    if constexpr (n == 0) {
        return;
    } else if constexpr (n == 1) {
        return detail::ReadResult<R...>(L, -1, "result", 1);
    } else {
        return detail::ReadResults<R...>(L, lua_gettop(L) - n + 1, std::index_sequence_for<R...>{});
    }
}

}  // namespace Lua
