#pragma once
// The scripts' door to the configuration tables: the built-in module
// "luaconfig" and the methods of its table handles.
//
//     local luaconfig = require "luaconfig"
//     local hero = luaconfig.get_table("hero", "Config/hero.bytes")
//     local rows = {}
//     local row = hero:GetRow(rows, hero:GetKey_Int(1001))   -- also rows[n]
//     local archers = hero:GetIndex("by_kind", 2)              -- row numbers or nil
//
// A handle carries only the table's id; the registry resolves it on every
// call, so a table outlives every handle of it. An error raised by host code
// during a call reaches the script as an error whose message starts with
// kHostFailurePrefix; the module's own script errors carry no prefix.
#include <array>

#include <lua.hpp>

#include "config/KeyStruct.h"

class NativeConfigLuaReg {
public:
    NativeConfigLuaReg() = delete;

    static constexpr const char* kTableMetatable = "luaconfig.nativetable";
    static constexpr const char* kHostFailurePrefix = "[luaconfig] host failure: ";
    // Indexes of more key fields cannot be searched from scripts.
    static constexpr int kMaxIndexKeys = 3;

    // Opener of "luaconfig": pushes the module table and answers 1.
    static int LuaOpen_Config(lua_State* L);
    // Registers the handles' metatable, with the methods, in the registry.
    static void CreateNativeTableMetaTable(lua_State* L);

    // Scratch keys that every lookup fills in place, so a lookup allocates
    // nothing. Safe to share: a lookup runs no script code before it is done.
    static inline std::array<Framework::KeyStruct, kMaxIndexKeys> keys{};
    static inline std::array<Framework::IndexKeyValue, kMaxIndexKeys> indexes{};
};
