#pragma once
// Entries of the native script library that the host calls directly (through
// the LuaNative facade in core). Everything here is plain functions over the
// Lua C API so the facade stays a thin forwarder.
#include <cstdint>
#include <string>

#include <lua.hpp>

namespace Native {

// Pointer-sized handle of the library's per-state bookkeeping; 0 is "none".
using StateHandle = std::intptr_t;

// Host log callback: level 0 debug, 1 warning, 2 error.
using LogCallback = void (*)(int32_t level, const char* text);

// Makes the native state for a script state (or for none, at boot).
StateHandle InitNativeState(lua_State* L);
// Tells the library the application quits; the handle is forgotten.
void OnApplicationQuit(StateHandle state);
// Installs the callback through which the library reports its own log lines.
void InitHostDelegate(LogCallback callback);
// The script state a live handle was made for; null for none, for an unknown
// handle and after OnApplicationQuit.
lua_State* ScriptStateOf(StateHandle state);
// Reports one of the library's own lines through the installed callback; lines
// are dropped while none is installed.
void LogFromNative(int32_t level, const char* text);

// Script encoding: the script's source text is encoded in place, keeping its
// length. The key comes from a setting; without a key, decoding fails.
void SetScriptKey(const std::string& key);
bool HasScriptKey();
// Decodes the first `length` bytes of `buffer` in place. Answers 0 on success,
// negative when no key is set or the arguments are bad.
int32_t DecodeBytes(const char* fileName, uint8_t* buffer, int32_t length);
// The inverse, used by the package builder.
int32_t EncodeBytes(const char* fileName, uint8_t* buffer, int32_t length);

// Package files: the folder is handed over once at start-up; reads are
// thread-safe. Without a buffer the answer is the file's length; with one,
// fills buffer[offset, offset+count) and answers the count read. Negative when
// the file cannot be read or the name leaves the package folder.
void SetPackageRoot(const std::string& folder);
std::string GetPackageRoot();
int32_t ReadPackageFile(const char* name, uint8_t* buffer, int32_t offset, int32_t count);

// Built-in module openers (lua_CFunction shape).
int luaopen_crypt(lua_State* L);
int luaopen_sproto_core(lua_State* L);
int luaopen_xxtea(lua_State* L);
int luaopen_sharearray(lua_State* L);
int luaopen_tableaccess(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_lpeg(lua_State* L);

// Values that carry a 32-bit key and a named registry metatable.
void pushcsobj(lua_State* L, const char* typeName, int32_t key);
int32_t getcsobj(lua_State* L, int index);

}  // namespace Native
