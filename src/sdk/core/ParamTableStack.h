#pragma once
// Parameter tables as script tables, both ways.
//
// From a script: every pair of the table, in its own iteration order, with
// the key's text (a number key becomes its digits; other keys are skipped).
// Booleans, integers, floats and texts keep their kind; a nested table whose
// keys are exactly 1..n (n > 0) becomes a list, any other nested table a
// table. Functions, host objects and tables nested deeper than the bridge's
// JSON allows (a table that contains itself, say) do not convert: the script
// gets a "bad argument" error and nothing is sent.
//
// To a script: a new table; lists become sequences, nothing becomes nil.
#include <lua.hpp>

#include "native/LuaStack.h"
#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK::detail {

Lua::Fail ReadParamTable(lua_State* L, int index, ParamTable& out);
// Any script value with a JSON form: nil, a flag, a number, a text or a table.
Lua::Fail ReadParamValue(lua_State* L, int index, ParamValue& out);
void PushParamValue(lua_State* L, const ParamValue& value);
void PushParamTable(lua_State* L, const ParamTable& table);

}  // namespace Zendri::SDK::detail

template <>
struct Lua::Stack<Zendri::SDK::ParamTable> {
    static void Push(lua_State* L, const Zendri::SDK::ParamTable& v) {
        Zendri::SDK::detail::PushParamTable(L, v);
    }
    static Fail Get(lua_State* L, int index, Zendri::SDK::ParamTable& out) {
        return Zendri::SDK::detail::ReadParamTable(L, index, out);
    }
    static int Match(lua_State* L, int index) { return lua_istable(L, index) ? 2 : 0; }
    static const char* Name(lua_State*) { return "table"; }
};
