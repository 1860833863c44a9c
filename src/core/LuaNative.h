#pragma once
// The host's facade to the native script library: each entry forwards to one
// native call; luaL_setfuncs and the module-opener callbacks are host code.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <lua.hpp>

#include "native/NativeLibrary.h"

class LuaNative {
public:
    LuaNative() = delete;

    using NativeState = Native::StateHandle;

    struct lua_Reg {
        const char* name;
        lua_CFunction func;
    };

    enum class LogLevel : int32_t { Debug = 0, Warnning = 1, Error = 2 };
    // Receives the library's own log lines; level is a LogLevel value.
    using LogDelegate = Native::LogCallback;

    // Primary key of a configuration-table row.
    struct KeyStruct {
        int32_t fieldType = 0;
        int64_t keyInt = 0;
        std::optional<std::string> keyString;

        KeyStruct() = default;
        explicit KeyStruct(int64_t value) : fieldType(1), keyInt(value) {}
        explicit KeyStruct(std::optional<std::string> value)
            : fieldType(3), keyString(std::move(value)) {}
    };

    // Secondary-index key of a configuration-table row.
    struct IndexKeyValue {
        int32_t fieldType = 0;
        int64_t keyInt = 0;
        std::optional<std::string> keyString;

        IndexKeyValue() = default;
        explicit IndexKeyValue(int64_t value) : fieldType(1), keyInt(value) {}
        explicit IndexKeyValue(std::optional<std::string> value)
            : fieldType(3), keyString(std::move(value)) {}
    };

    static NativeState InitNativeState(lua_State* L);
    static void OnApplicationQuit(NativeState state);
    static void InitHostDelegate(LogDelegate callback);
    // Decodes the first `length` bytes of a compiled script in place.
    static int32_t DecodeBytes(const char* fileName, uint8_t* buffer, int32_t length);
    // Package file read: without a buffer the file's length; with one, fills
    // buffer[offset, offset+count) and answers the count; negative on failure.
    static int32_t NativeJNIReadAllBytes(const char* fileName, uint8_t* buffer, int32_t offset,
                                         int32_t count);

    static int luaopen_sharearray(lua_State* L);
    static int luaopen_tableaccess(lua_State* L);

    // t[key] = top value (popped) for the table at `index`.
    static int lua_setfield(lua_State* L, int index, const char* key);
    static void lua_createtable(lua_State* L, int arraySize, int hashSize);
    static int luaL_newmetatable(lua_State* L, const char* typeName);
    // Pushes buffer[offset, offset+length) as one string.
    static void pushlstring_ex(lua_State* L, const uint8_t* buffer, int32_t offset, int32_t length);
    static void pushcsobj(lua_State* L, const char* typeName, int32_t key);
    static int32_t getcsobj(lua_State* L, int index);

    // Stores each function, closed over `nup` shared values taken from the top
    // of the stack, in the table just below those values, then pops the shared
    // values like Lua's own luaL_setfuncs.
    static void luaL_setfuncs(lua_State* L, std::span<const lua_Reg> functions, int nup);

    static int LoadLuaShareArray(lua_State* L);
    static int LoadLuaTableAccess(lua_State* L);
    // The native library's log lines are not wanted in the host's log.
    static void LogMessageFromNative(int32_t level, const char* text);
};
