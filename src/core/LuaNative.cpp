/*
 * Forwards script-library calls to the native layer or the Lua C API, adding argument checks where
 * a bad count or pointer would corrupt memory or the Lua stack. Several methods bear the name of
 * the Lua function they wrap, so the leading :: on those inner calls is essential: without it the
 * name would resolve to the method itself.
 */
#include "core/LuaNative.h"

#include <stdexcept>

LuaNative::NativeState LuaNative::InitNativeState(lua_State* L) {
    return Native::InitNativeState(L);
}

void LuaNative::OnApplicationQuit(NativeState state) {
    Native::OnApplicationQuit(state);
}

void LuaNative::InitHostDelegate(LogDelegate callback) {
    Native::InitHostDelegate(callback);
}

int32_t LuaNative::DecodeBytes(const char* fileName, uint8_t* buffer, int32_t length) {
    return Native::DecodeBytes(fileName, buffer, length);
}

int32_t LuaNative::NativeJNIReadAllBytes(const char* fileName, uint8_t* buffer, int32_t offset,
                                         int32_t count) {
    return Native::ReadPackageFile(fileName, buffer, offset, count);
}

int LuaNative::luaopen_sharearray(lua_State* L) {
    return Native::luaopen_sharearray(L);
}

int LuaNative::luaopen_tableaccess(lua_State* L) {
    return Native::luaopen_tableaccess(L);
}

int LuaNative::lua_setfield(lua_State* L, int index, const char* key) {
    ::lua_setfield(L, index, key);
    return 0;
}

void LuaNative::lua_createtable(lua_State* L, int arraySize, int hashSize) {
    ::lua_createtable(L, arraySize, hashSize);
}

int LuaNative::luaL_newmetatable(lua_State* L, const char* typeName) {
    return ::luaL_newmetatable(L, typeName);
}

// With offset 2 and length 3, bytes 2, 3 and 4 are pushed. The buffer's size is not known here, so
// the caller must keep offset + length within it. A null buffer is accepted for length 0 and
// pushes an empty string.
void LuaNative::pushlstring_ex(lua_State* L, const uint8_t* buffer, int32_t offset,
                               int32_t length) {
    // A negative count would become a huge size_t read past the buffer.
    if (offset < 0 || length < 0)
        throw std::out_of_range("pushlstring_ex: negative offset or length");
    if (buffer == nullptr && length > 0) throw std::invalid_argument("pushlstring_ex: no buffer");
    const char* start = buffer == nullptr ? "" : reinterpret_cast<const char*>(buffer) + offset;
    lua_pushlstring(L, start, static_cast<std::size_t>(length));
}

void LuaNative::pushcsobj(lua_State* L, const char* typeName, int32_t key) {
    Native::pushcsobj(L, typeName, key);
}

int32_t LuaNative::getcsobj(lua_State* L, int index) {
    return Native::getcsobj(L, index);
}

// All records are checked before the stack is touched, so a bad one throws with the table
// unchanged and the shared values still in place.
void LuaNative::luaL_setfuncs(lua_State* L, std::span<const lua_Reg> functions, int nup) {
    if (nup < 0) throw std::invalid_argument("luaL_setfuncs: negative upvalue count");
    if (lua_gettop(L) < nup + 1)
        throw std::invalid_argument("luaL_setfuncs: no table below the upvalues");
    for (const lua_Reg& reg : functions) {
        if (reg.name == nullptr || reg.func == nullptr) {
            throw std::invalid_argument("luaL_setfuncs: record without name or function");
        }
    }
    if (!lua_checkstack(L, nup)) throw std::runtime_error("luaL_setfuncs: too many upvalues");
    for (const lua_Reg& reg : functions) {
        // The index stays at -nup because each push shifts the stack by one. With nup = 2 and the
        // stack t, a, b, the first pass copies a and the second copies b.
        for (int i = 0; i < nup; ++i) lua_pushvalue(L, -nup);
        // The closure consumes the copies, leaving t, a, b, f in that example; -(nup + 2) = -4 is
        // then the table.
        lua_pushcclosure(L, reg.func, nup);
        ::lua_setfield(L, -(nup + 2), reg.name);
    }
    lua_pop(L, nup);
}

int LuaNative::LoadLuaShareArray(lua_State* L) {
    return luaopen_sharearray(L);
}

int LuaNative::LoadLuaTableAccess(lua_State* L) {
    return luaopen_tableaccess(L);
}

void LuaNative::LogMessageFromNative(int32_t /*level*/, const char* /*text*/) {}
