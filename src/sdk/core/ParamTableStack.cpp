/*
 * Converts values between the Lua stack and the bridge's parameter types by recursion in both
 * directions. Reading goes from ReadParamTable or ReadParamValue into ReadValue, which hands
 * tables to ReadNested, and that picks ReadList or ReadTable, both of which call ReadValue for
 * their elements. Pushing mirrors this with PushParamValue, PushList and PushParamTable. Every
 * function leaves the stack balanced: readers leave it as it was, also on failure, and pushers add
 * one value. A reader that fails may leave a partly filled result behind.
 */
#include "sdk/core/ParamTableStack.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "sdk/bridge/BridgeJson.h"

namespace Zendri::SDK::detail {

namespace {

using Lua::Fail;

// Deep enough for any real request, and it stops a table that holds itself.
constexpr int kMaxDepth = static_cast<int>(BridgeJson::MaxDepth);

// Declared early because ReadValue, ReadNested, ReadList and ReadTable call one another in a
// circle.
Fail ReadValue(lua_State* L, int index, int depth, ParamValue& out);

// Keys exactly 1..n with n > 0: what a script means by a list.
bool IsSequence(lua_State* L, int index) {
    // For a table with gaps Lua may report any border as its length, so n is only a candidate that
    // the loop below must confirm.
    const lua_Unsigned n = lua_rawlen(L, index);
    if (n == 0) return false;
    lua_Unsigned count = 0;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // Popping the value leaves the key on top, where the check reads it and the following
        // lua_next expects it.
        lua_pop(L, 1);
        const bool inRange = lua_isinteger(L, -1) && lua_tointeger(L, -1) >= 1 &&
                             static_cast<lua_Unsigned>(lua_tointeger(L, -1)) <= n;
        if (!inRange) {
            lua_pop(L, 1);
            return false;
        }
        ++count;
    }
    // Keys are distinct and all lie in 1..n, so an equal count means none is missing. Keys 1, 2
    // and 4 with a reported length of 4 count to 3, and the table is not a list.
    return count == n;
}

// Texts stay as they are and numbers give their digits; other keys have no
// place in a JSON object.
bool KeyText(lua_State* L, int index, std::string& out) {
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
    // Converting a number key in place would confuse lua_next: use a copy.
    lua_pushvalue(L, index);
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    out.assign(text, size);
    lua_pop(L, 1);
    return true;
}

Fail ReadList(lua_State* L, int index, int depth, ParamList& out) {
    const lua_Unsigned n = lua_rawlen(L, index);
    out.clear();
    out.reserve(n);
    for (lua_Unsigned i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, static_cast<lua_Integer>(i));
        const Fail f = ReadValue(L, -1, depth, out.emplace_back());
        lua_pop(L, 1);
        if (f != Fail::None) return f;
    }
    return Fail::None;
}

Fail ReadTable(lua_State* L, int index, int depth, ParamTable& out) {
    out.Clear();
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        std::string key;
        if (KeyText(L, -2, key)) {
            ParamValue value;
            if (const Fail f = ReadValue(L, -1, depth, value); f != Fail::None) {
                // Leaving in the middle of a walk has to remove both the value and the key, or the
                // caller's stack would be two slots too high.
                lua_pop(L, 2);
                return f;
            }
            // Number key 1 and text key "1" are different keys in Lua but both arrive here as "1",
            // so Set can be called twice with the same text.
            out.Set(key, std::move(value));
        }
        lua_pop(L, 1);
    }
    return Fail::None;
}

Fail ReadNested(lua_State* L, int index, int depth, ParamValue& out) {
    // Four slots cover the deepest use at one level: a key, its value and the copy made by
    // KeyText. The depth test comes before any descent, so a table that contains itself ends in
    // Fail::Element.
    if (depth >= kMaxDepth || !lua_checkstack(L, 4)) return Fail::Element;
    index = lua_absindex(L, index);
    if (IsSequence(L, index)) {
        ParamList list;
        const Fail f = ReadList(L, index, depth + 1, list);
        out = std::move(list);
        return f;
    }
    ParamTable table;
    const Fail f = ReadTable(L, index, depth + 1, table);
    out = std::move(table);
    return f;
}

Fail ReadValue(lua_State* L, int index, int depth, ParamValue& out) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
            out = ParamValue();
            return Fail::None;
        case LUA_TBOOLEAN:
            out = ParamValue(lua_toboolean(L, index) != 0);
            return Fail::None;
        case LUA_TNUMBER:
            // The number's subtype decides: 3 is kept as an integer, while 3.0 becomes a double.
            if (lua_isinteger(L, index))
                out = ParamValue(static_cast<int64_t>(lua_tointeger(L, index)));
            else
                out = ParamValue(static_cast<double>(lua_tonumber(L, index)));
            return Fail::None;
        case LUA_TSTRING: {
            size_t size = 0;
            const char* text = lua_tolstring(L, index, &size);
            out = ParamValue(std::string(text, size));
            return Fail::None;
        }
        case LUA_TTABLE:
            return ReadNested(L, index, depth, out);
        default:
            return Fail::Element;
    }
}

// Room for a nested level. Running out is a C++ exception, not a Lua error:
// the value being pushed is usually a C++ object that must still be destroyed.
void ReserveLevel(lua_State* L, const char* what) {
    // The three slots are the new table, a key and a value.
    if (!lua_checkstack(L, 3))
        throw std::runtime_error(std::string("stack overflow (") + what + ")");
}

void PushList(lua_State* L, const ParamList& list) {
    ReserveLevel(L, "parameter list too deep");
    lua_createtable(L, static_cast<int>(list.size()), 0);
    lua_Integer i = 0;
    for (const ParamValue& item : list) {
        PushParamValue(L, item);
        lua_rawseti(L, -2, ++i);
    }
}

}  // namespace

void PushParamTable(lua_State* L, const ParamTable& table) {
    ReserveLevel(L, "parameter table too deep");
    lua_createtable(L, 0, static_cast<int>(table.size()));
    for (const auto& entry : table) {
        lua_pushlstring(L, entry.key.data(), entry.key.size());
        PushParamValue(L, entry.value);
        // Setting a nil value creates no entry, so a pair whose value is Null is absent from the
        // script's table.
        lua_rawset(L, -3);
    }
}

Fail ReadParamTable(lua_State* L, int index, ParamTable& out) {
    if (!lua_istable(L, index)) return Fail::Type;
    if (!lua_checkstack(L, 4)) return Fail::Element;
    // The outermost table skips the list test and is always read as pairs: {"a", "b"} gives the
    // keys "1" and "2". Depth starts at 1 because this table is itself the first level.
    return ReadTable(L, lua_absindex(L, index), 1, out);
}

Fail ReadParamValue(lua_State* L, int index, ParamValue& out) {
    if (!lua_checkstack(L, 4)) return Fail::Element;
    return ReadValue(L, lua_absindex(L, index), 0, out);
}

void PushParamValue(lua_State* L, const ParamValue& value) {
    using Kind = ParamValue::Kind;
    switch (value.kind()) {
        case Kind::Null:
            lua_pushnil(L);
            return;
        case Kind::Bool:
            lua_pushboolean(L, *value.Get<bool>());
            return;
        case Kind::Int:
            lua_pushinteger(L, *value.Get<int64_t>());
            return;
        // Small unsigned values become floats too: 5 reaches the script as 5.0 and would be read
        // back as a double.
        case Kind::UInt:
            // Past the script integers' range the magnitude survives as a float.
            lua_pushnumber(L, static_cast<lua_Number>(*value.Get<uint64_t>()));
            return;
        case Kind::Float:
            lua_pushnumber(L, *value.Get<float>());
            return;
        case Kind::Double:
            lua_pushnumber(L, *value.Get<double>());
            return;
        case Kind::Text: {
            const std::string& text = *value.Get<std::string>();
            lua_pushlstring(L, text.data(), text.size());
            return;
        }
        case Kind::List:
            PushList(L, *value.Get<ParamList>());
            return;
        case Kind::Table:
            PushParamTable(L, *value.Get<ParamTable>());
            return;
    }
}

}  // namespace Zendri::SDK::detail
