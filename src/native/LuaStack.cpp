/*
 * Turns a failed conversion into readable text and, for callers on the C++ side, into a thrown
 * TypeError. ThrowTypeError lets PushProblem leave the message on the Lua stack, copies it into a
 * std::string, pops it and throws, so the stack is back at its old height when the exception
 * leaves.
 */
#include "native/LuaStack.h"

#include <string>

namespace Lua::detail {

namespace {

// The name of a value's type, a bound class's name for its objects.
void PushTypeName(lua_State* L, int index) {
    // A __name that is not a string was still pushed, so it is popped before the plain type name
    // goes on. Either way exactly one value is added.
    const int type = luaL_getmetafield(L, index, "__name");  // pushes nothing when absent
    if (type == LUA_TSTRING) return;
    if (type != LUA_TNIL) lua_pop(L, 1);
    lua_pushstring(L, luaL_typename(L, index));
}

}  // namespace

void PushProblem(lua_State* L, int index, Fail fail, const char* expected, const char* rangeName) {
    // The pushes below would shift a relative index such as -1 onto another value.
    index = lua_absindex(L, index);
    switch (fail) {
        case Fail::Fraction:
            lua_pushstring(L, "number has no integer representation");
            return;
        case Fail::NaN:
            lua_pushfstring(L, "%s expected, got NaN", expected);
            return;
        case Fail::Inf:
            lua_pushfstring(L, "%s expected, got %s", expected,
                            lua_tonumber(L, index) > 0 ? "inf" : "-inf");
            return;
        case Fail::Range: {
            // lua_tostring rewrites a number as a string in its slot, so it works on a copy. A 300
            // read as int8 gives "value 300 out of range for int8"; the copy is then removed from
            // under the message.
            lua_pushvalue(L, index);
            const char* value = lua_tostring(L, -1);
            lua_pushfstring(L, "value %s out of range for %s", value,
                            rangeName ? rangeName : expected);
            lua_remove(L, -2);
            return;
        }
        case Fail::Destroyed:
            lua_pushfstring(L, "%s object has been destroyed", expected);
            return;
        case Fail::Element:
            lua_pushfstring(L, "%s expected, got a table whose elements do not convert", expected);
            return;
        case Fail::None:
        case Fail::Type:
            break;
    }
    PushTypeName(L, index);
    lua_pushfstring(L, "%s expected, got %s", expected, lua_tostring(L, -1));
    lua_remove(L, -2);
}

void ThrowTypeError(lua_State* L, int index, Fail fail, const char* expected, const char* what,
                    int number, const char* rangeName) {
    PushProblem(L, index, fail, expected, rangeName);
    std::string text = what;
    // With what "argument" and number 2 the text starts "argument #2: "; a number of 0 leaves the
    // position out.
    if (number > 0) text += " #" + std::to_string(number);
    text += ": ";
    text += lua_tostring(L, -1);
    lua_pop(L, 1);
    throw TypeError(text);
}

}  // namespace Lua::detail
