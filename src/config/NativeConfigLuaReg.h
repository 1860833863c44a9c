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
#include <span>

#include <lua.hpp>

#include "config/KeyStruct.h"

namespace Framework {
class SegmentIndexes;
}

class NativeConfigLuaReg {
public:
    NativeConfigLuaReg() = delete;

    static constexpr const char* kTableMetatable = "luaconfig.nativetable";
    static constexpr char kHostFailurePrefix[] = "[luaconfig] host failure: ";
    // Indexes of more key fields cannot be searched from scripts.
    static constexpr int kMaxIndexKeys = 3;

    // Opener of "luaconfig": pushes the module table and answers 1.
    static int LuaOpen_Config(lua_State* L);
    // Registers the handles' metatable, with the methods, in the registry.
    static void CreateNativeTableMetaTable(lua_State* L);
    // The scripts' index lookup: pushes a table of the row numbers (1..n), or
    // nil when there are none, and answers 1; a failed lookup raises the
    // script error "invalid file format". Answers 0 with nothing pushed when
    // an index lookup ran inside it (see indexCalls): the rows are stale.
    static int PushIndexRows(lua_State* L, const Framework::SegmentIndexes& index,
                             std::span<const Framework::IndexKeyValue> keys);

    // Scratch keys that every lookup fills in place, so a lookup allocates
    // nothing. A primary-key lookup runs no script code before it is done; an
    // index lookup can (a finalizer run by an allocation), so GetIndex counts
    // its calls in indexCalls and asks again when one ran inside it.
    static inline std::array<Framework::KeyStruct, kMaxIndexKeys> keys{};
    static inline std::array<Framework::IndexKeyValue, kMaxIndexKeys> indexes{};
    static inline uint64_t indexCalls = 0;
};
