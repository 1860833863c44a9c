#pragma once
// How C++ values cross to and from a script: Lua::Stack<T>.
//
// A specialisation gives
//   static void Push(lua_State* L, const T& v);          pushes the script value for v
//   static Fail Get(lua_State* L, int index, T& out);    converts; never raises
//   static int Match(lua_State* L, int index);           0 no, 1 converts, 2 exact (overloads)
//   static const char* Name(lua_State* L);               the type's name in error messages
// Specialise it for a value type of your own (an engine vector crossing as a
// table with named fields) before binding anything that uses the type.
// Host objects are covered by LuaObject.h, references by LuaRef.h.
//
// Numbers follow Lua's own library: numeric strings convert, and a float
// passes for an integer only when it is whole and in range (NaN and the
// infinities never do; floating parameters take them). Texts take numbers.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "native/LuaError.h"

namespace Lua {

template <class T>
struct Stack;

// Why a script value did not convert.
enum class Fail : unsigned char { None, Type, Fraction, NaN, Inf, Range, Destroyed, Element };

// The script's nil, as an argument or a value to set.
struct Nil {};

template <class T>
concept ValueType = requires(lua_State* L, T& out) {
    { Stack<T>::Get(L, 1, out) } -> std::same_as<Fail>;
};

// A class without a conversion of its own: a host object, crossing as userdata.
template <class T>
concept HostClass = std::is_class_v<T> && !ValueType<T>;

namespace detail {

// The text of a conversion problem ("integer expected, got string"), pushed.
void PushProblem(lua_State* L, int index, Fail fail, const char* expected, const char* rangeName);
[[noreturn]] void ThrowTypeError(lua_State* L, int index, Fail fail, const char* expected,
                                 const char* what, int number = 0, const char* rangeName = nullptr);

template <class T>
concept NamesRange = requires {
    { Stack<T>::kRange } -> std::convertible_to<const char*>;
};
template <class T>
const char* RangeName(lua_State* L) {
    if constexpr (NamesRange<T>)
        return Stack<T>::kRange;
    else
        return Stack<T>::Name(L);
}

// A value read on the C++ side: owned types only, a view would dangle once the
// value leaves the stack.
template <class T>
constexpr void AssertReadable() {
    static_assert(!std::is_same_v<T, std::string_view> && !std::is_same_v<T, const char*>,
                  "read script texts as std::string: a view would outlive the value");
    static_assert(ValueType<T>, "no conversion for this type: specialise Lua::Stack<T>");
}

template <class T>
T ReadResult(lua_State* L, int index, const char* what, int number = 0) {
    T out{};
    if (Fail f = Stack<T>::Get(L, index, out); f != Fail::None)
        ThrowTypeError(L, index, f, Stack<T>::Name(L), what, number, RangeName<T>(L));
    return out;
}

template <class I>
constexpr const char* IntegerName() {
    constexpr bool s = std::is_signed_v<I>;
    switch (sizeof(I)) {
        case 1:
            return s ? "int8" : "uint8";
        case 2:
            return s ? "int16" : "uint16";
        case 4:
            return s ? "int32" : "uint32";
        default:
            return s ? "int64" : "uint64";
    }
}

// A float that must stand for an integer: whole, finite and in range.
template <class I>
Fail IntegerFromFloat(lua_Number d, I& out) {
    if (std::isnan(d)) return Fail::NaN;
    if (std::isinf(d)) return Fail::Inf;
    if (d != std::trunc(d)) return Fail::Fraction;
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;
    if (d < lo || d >= hi) return Fail::Range;
    out = static_cast<I>(d);
    return Fail::None;
}

// std::in_range refuses the character types, which cross as integers too.
template <class I>
constexpr bool FitsInteger(lua_Integer v) {
    using Limits = std::numeric_limits<I>;
    if constexpr (std::is_signed_v<I>)
        return v >= static_cast<lua_Integer>(Limits::min()) &&
               v <= static_cast<lua_Integer>(Limits::max());
    else
        return v >= 0 && static_cast<lua_Unsigned>(v) <= Limits::max();
}

// Numbers follow Lua's own rules (luaL_checkinteger): numeric strings convert.
// The fast path is one call; the reason for a refusal is looked up after.
template <class I>
Fail ReadInteger(lua_State* L, int index, I& out) {
    int isInteger = 0;
    const lua_Integer v = lua_tointegerx(L, index, &isInteger);
    if (isInteger) {
        if (!FitsInteger<I>(v)) return Fail::Range;
        out = static_cast<I>(v);
        return Fail::None;
    }
    int isNumber = 0;
    const lua_Number d = lua_tonumberx(L, index, &isNumber);
    return isNumber ? IntegerFromFloat(d, out) : Fail::Type;
}

template <class I>
void PushInteger(lua_State* L, I v) {
    // Past the range of a script integer a uint64 keeps its magnitude as a float.
    if constexpr (std::is_unsigned_v<I> && sizeof(I) == sizeof(lua_Integer)) {
        if (v > static_cast<I>(std::numeric_limits<lua_Integer>::max()))
            return lua_pushnumber(L, static_cast<lua_Number>(v));
    }
    lua_pushinteger(L, static_cast<lua_Integer>(v));
}

inline int MatchInteger(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) return 0;
    if (lua_isinteger(L, index)) return 2;
    lua_Number d = lua_tonumber(L, index);
    return std::isfinite(d) && d == std::trunc(d) ? 1 : 0;
}

inline int MatchText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TSTRING:
            return 2;
        case LUA_TNUMBER:
            return 1;
        default:
            return 0;
    }
}

// Texts take strings and, as Lua's own library does, numbers.
inline Fail ReadText(lua_State* L, int index, const char*& data, size_t& size) {
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER) return Fail::Type;
    data = lua_tolstring(L, index, &size);
    return Fail::None;
}

}  // namespace detail

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static Fail Get(lua_State* L, int index, bool& out) {
        if (!lua_isboolean(L, index)) return Fail::Type;
        out = lua_toboolean(L, index) != 0;
        return Fail::None;
    }
    static int Match(lua_State* L, int index) { return lua_isboolean(L, index) ? 2 : 0; }
    static const char* Name(lua_State*) { return "boolean"; }
};

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct Stack<I> {
    static constexpr const char* kRange = detail::IntegerName<I>();
    static void Push(lua_State* L, I v) { detail::PushInteger(L, v); }
    static Fail Get(lua_State* L, int index, I& out) { return detail::ReadInteger(L, index, out); }
    static int Match(lua_State* L, int index) { return detail::MatchInteger(L, index); }
    static const char* Name(lua_State*) { return "integer"; }
};

template <class F>
requires std::is_floating_point_v<F>
struct Stack<F> {
    static void Push(lua_State* L, F v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static Fail Get(lua_State* L, int index, F& out) {
        int isNumber = 0;
        const lua_Number v =
            lua_tonumberx(L, index, &isNumber);  // numeric strings convert, as in Lua
        if (!isNumber) return Fail::Type;
        out = static_cast<F>(v);  // NaN and infinities pass through
        return Fail::None;
    }
    static int Match(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TNUMBER) return 0;
        return lua_isinteger(L, index) ? 1 : 2;
    }
    static const char* Name(lua_State*) { return "number"; }
};

// Enums cross as their integer values.
template <class E>
requires std::is_enum_v<E>
struct Stack<E> {
    using Underlying = std::underlying_type_t<E>;
    static constexpr const char* kRange = detail::IntegerName<Underlying>();
    static void Push(lua_State* L, E v) { detail::PushInteger(L, static_cast<Underlying>(v)); }
    static Fail Get(lua_State* L, int index, E& out) {
        Underlying v{};
        Fail f = detail::ReadInteger(L, index, v);
        if (f == Fail::None) out = static_cast<E>(v);
        return f;
    }
    static int Match(lua_State* L, int index) { return detail::MatchInteger(L, index); }
    static const char* Name(lua_State*) { return "integer"; }
};

template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static Fail Get(lua_State* L, int index, std::string& out) {
        // A number converts on a copy: converting in place would change the caller's value.
        lua_pushvalue(L, index);
        const char* data = nullptr;
        size_t size = 0;
        Fail f = detail::ReadText(L, -1, data, size);
        if (f == Fail::None) out.assign(data, size);
        lua_pop(L, 1);
        return f;
    }
    static int Match(lua_State* L, int index) { return detail::MatchText(L, index); }
    static const char* Name(lua_State*) { return "string"; }
};

// Views into a script string stay valid while the value is on the stack: fine
// for parameters of a bound call, refused for values read from C++.
template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static Fail Get(lua_State* L, int index, std::string_view& out) {
        const char* data = nullptr;
        size_t size = 0;
        Fail f = detail::ReadText(L, index, data, size);
        if (f == Fail::None) out = std::string_view(data, size);
        return f;
    }
    static int Match(lua_State* L, int index) { return detail::MatchText(L, index); }
    static const char* Name(lua_State*) { return "string"; }
};

template <>
struct Stack<const char*> {
    static void Push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
    static Fail Get(lua_State* L, int index, const char*& out) {
        size_t size = 0;
        return detail::ReadText(L, index, out, size);
    }
    static int Match(lua_State* L, int index) { return detail::MatchText(L, index); }
    static const char* Name(lua_State*) { return "string"; }
};

template <>
struct Stack<Nil> {
    static void Push(lua_State* L, Nil) { lua_pushnil(L); }
    static Fail Get(lua_State* L, int index, Nil&) {
        return lua_isnoneornil(L, index) ? Fail::None : Fail::Type;
    }
    static int Match(lua_State* L, int index) { return lua_isnoneornil(L, index) ? 2 : 0; }
    static const char* Name(lua_State*) { return "nil"; }
};

template <class T>
struct Stack<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Stack<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
    static Fail Get(lua_State* L, int index, std::optional<T>& out) {
        if (lua_isnoneornil(L, index)) {
            out.reset();
            return Fail::None;
        }
        T value{};
        Fail f = Stack<T>::Get(L, index, value);
        if (f == Fail::None) out = std::move(value);
        return f;
    }
    static int Match(lua_State* L, int index) {
        return lua_isnoneornil(L, index) ? 2 : Stack<T>::Match(L, index);
    }
    static const char* Name(lua_State* L) { return Stack<T>::Name(L); }
};

// Arrays: the elements 1..#t of a table.
template <class T>
struct Stack<std::vector<T>> {
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        lua_Integer i = 0;
        for (const T& e : v) {
            Stack<T>::Push(L, e);
            lua_rawseti(L, -2, ++i);
        }
    }
    static Fail Get(lua_State* L, int index, std::vector<T>& out) {
        if (!lua_istable(L, index)) return Fail::Type;
        index = lua_absindex(L, index);
        const lua_Unsigned n = lua_rawlen(L, index);
        out.clear();
        out.reserve(n);
        for (lua_Unsigned i = 1; i <= n; ++i) {
            lua_rawgeti(L, index, static_cast<lua_Integer>(i));
            T e{};
            Fail f = Stack<T>::Get(L, -1, e);
            lua_pop(L, 1);
            if (f != Fail::None) return Fail::Element;
            out.push_back(std::move(e));
        }
        return Fail::None;
    }
    static int Match(lua_State* L, int index) { return lua_istable(L, index) ? 2 : 0; }
    static const char* Name(lua_State*) { return "table"; }
};

}  // namespace Lua

#include "native/LuaObject.h"

namespace Lua {

// Pushes any C++ value: values through their Stack, host objects (by pointer or
// reference) as their userdata, string literals as strings.
template <class V>
void Push(lua_State* L, const V& v) {
    using D = std::remove_cvref_t<V>;
    if constexpr (std::is_array_v<D>) {
        Stack<const char*>::Push(L, v);
    } else if constexpr (std::is_pointer_v<D> &&
                         HostClass<std::remove_cv_t<std::remove_pointer_t<D>>>) {
        using O = std::remove_cv_t<std::remove_pointer_t<D>>;
        Stack<O*>::Push(L, const_cast<O*>(v));
    } else if constexpr (HostClass<D>) {
        Stack<D*>::Push(L, const_cast<D*>(&v));
    } else {
        static_assert(ValueType<D>, "no conversion for this type: specialise Lua::Stack<T>");
        Stack<D>::Push(L, v);
    }
}

}  // namespace Lua
