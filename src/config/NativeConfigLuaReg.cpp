#include "config/NativeConfigLuaReg.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/IndexLookup.h"
#include "config/LuaScriptError.h"
#include "config/NCTable.h"
#include "config/NativeConfig.h"
#include "config/PrimaryKeyLookup.h"
#include "config/RowDecoder.h"
#include "core/LuaNative.h"
#include "native/ModuleSupport.h"

namespace {

using Framework::LuaScriptError;
using Framework::NCTable;
using FieldType = Framework::NativeConfigTable::FieldType;

using Native::RaiseScriptError;

// Every function and method of the module: host failures reach the script
// as script errors marked as such.
template <lua_CFunction Body>
constexpr lua_CFunction Guarded = &Native::Guarded<NativeConfigLuaReg::kHostFailurePrefix, Body>;

// Argument `arg` as text (a number converts); a host failure otherwise.
std::string_view TextArgument(lua_State* L, int arg, const char* what) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, arg, &length);
    if (text == nullptr) {
        throw std::invalid_argument(std::string(what) + " must be text, got " +
                                    luaL_typename(L, arg));
    }
    return {text, length};
}

// The registry; made on first use, and kept by the singleton from then on.
Framework::NativeConfig& Registry() {
    if (Framework::NativeConfig* live = Framework::NativeConfig::Live()) return *live;
    return *Singleton<Framework::NativeConfig>::Instance();
}

// The handles' metatable is also kept in the script registry under this
// address, where it is found faster than by its name.
const char kHandleMetatableKey = 0;

// The id carried by the handle in argument 1. A handle of this module is
// recognised by its metatable at once; any other value gets the general
// check, with its usual error.
int32_t HandleId(lua_State* L) {
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kHandleMetatableKey);
        const bool ours = lua_rawequal(L, -1, -2) && lua_rawlen(L, 1) == sizeof(int32_t);
        lua_pop(L, 2);
        if (ours) {
            int32_t id = 0;
            std::memcpy(&id, lua_touserdata(L, 1), sizeof id);
            return id;
        }
    }
    return LuaNative::getcsobj(L, 1);
}

// The table of the handle in argument 1. No share is taken: tables stay
// until the registry is purged, which never happens inside a script call.
NCTable& HandleTable(lua_State* L) {
    const int32_t id = HandleId(L);
    NCTable* table = Registry().TableByID(id);
    if (table == nullptr || table->IsDisposed()) {
        throw std::runtime_error("no open configuration table has id " + std::to_string(id));
    }
    return *table;
}

void PushRowNumber(lua_State* L, bool found, int16_t rowNum) {
    if (found) {
        lua_pushinteger(L, rowNum);
    } else {
        lua_pushnil(L);
    }
}

int PushPrimaryKeyRow(lua_State* L, const NCTable& table) {
    int16_t rowNum = -1;
    const bool found = Framework::PrimaryKeyLookup::GetPrimaryKeyRows(
        *table.PrimaryKeySegment(), NativeConfigLuaReg::keys, 1, rowNum);
    PushRowNumber(L, found, rowNum);
    return 1;
}

// The id of the table registered under the name, opened from the file when
// there is none yet; none when the open reports failure. Its errors pass on.
std::optional<int32_t> OpenedTableID(std::string_view name, std::string_view fileName) {
    const std::string key(name);
    Framework::NativeConfig& registry = Registry();
    std::shared_ptr<NCTable> table = registry.NativeTableByName(key);
    if (!table) table = registry.CreateNativeConfigTable(key, std::string(fileName));
    if (!table) return std::nullopt;
    return table->UniqueID;
}

// ------------------------------------------------------------ module functions

// Like every function here, it calls the script library only while no C++
// object needing destruction is alive: a raised script error may leave by a
// long jump.
int get_table(lua_State* L) {
    const std::string_view name = TextArgument(L, 1, "table name");
    const std::string_view fileName = TextArgument(L, 2, "table file name");
    const std::optional<int32_t> id = OpenedTableID(name, fileName);
    if (!id) {
        lua_pushnil(L);
        return 1;
    }
    LuaNative::pushcsobj(L, NativeConfigLuaReg::kTableMetatable, *id);
    return 1;
}

// Room for more entries than this is a script error rather than an
// allocation of gigabytes up front; a table still grows past it as filled.
constexpr lua_Integer kMaxPresize = lua_Integer{1} << 24;

// A presize argument: a negative one asks for no room. The value is judged
// before any narrowing, so no size wraps to another one.
int PresizeArgument(lua_State* L, int arg) {
    const lua_Integer size = luaL_optinteger(L, arg, 0);
    if (size > kMaxPresize) luaL_argerror(L, arg, "size beyond 16777216");
    return static_cast<int>(std::max<lua_Integer>(size, 0));
}

int createtable(lua_State* L) {
    const int narr = PresizeArgument(L, 1);
    const int nrec = PresizeArgument(L, 2);
    LuaNative::lua_createtable(L, narr, nrec);
    return 1;
}

// setStreamingAssetsPath and CloseAll: tables live until the registry goes.
int NoEffect(lua_State*) {
    return 0;
}

// ------------------------------------------------------------- handle methods

int RowCount(lua_State* L) {
    const NCTable& table = HandleTable(L);
    lua_pushinteger(L, table.DataSegment()->RowCount());
    return 1;
}

int GetRow(lua_State* L) {
    const NCTable& table = HandleTable(L);
    return Framework::RowDecoder::GetRow(L, *table.DataSegment(), Registry().LRUCache);
}

int GetKey_Int(lua_State* L) {
    const NCTable& table = HandleTable(L);
    NativeConfigLuaReg::keys[0].SetInt(luaL_checkinteger(L, 2));
    return PushPrimaryKeyRow(L, table);
}

int GetKey_String(lua_State* L) {
    const NCTable& table = HandleTable(L);
    NativeConfigLuaReg::keys[0].SetString(TextArgument(L, 2, "primary key"));
    return PushPrimaryKeyRow(L, table);
}

// Fills one index key from script argument `arg`; false when the value is
// one that no row of the index can hold.
bool FillIndexKey(lua_State* L, int arg, const Framework::NativeConfigTable::Field& field,
                  Framework::IndexKeyValue& key) {
    if (field.Type == FieldType::INT) {
        // Index keys are 32-bit integers; a wider value is not wrapped onto
        // another key's rows.
        const lua_Integer value = luaL_checkinteger(L, arg);
        if (value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
            return false;
        }
        key.SetInt(static_cast<int32_t>(value));
        return true;
    }
    if (field.Type == FieldType::STRING) {
        key.SetString(TextArgument(L, arg, "index key"));
        return true;
    }
    LuaScriptError::Raise(L, "index field ", field.Name, " type must be int or string");
}

int GetIndex(lua_State* L) {
    const NCTable& table = HandleTable(L);
    const std::string_view indexName = TextArgument(L, 2, "index name");
    const Framework::SegmentIndexes* index = table.IndexesListSegment()->IndexByName(indexName);
    if (index == nullptr) LuaScriptError::Raise(L, "unknown index ", indexName);

    const auto& fields = index->Fields();
    if (fields.size() > NativeConfigLuaReg::indexes.size()) {
        LuaScriptError::Raise(L, "index field count must be less than ",
                              NativeConfigLuaReg::kMaxIndexKeys);
    }
    // The keys and the rows live in shared scratch space; a finalizer that
    // runs while this call converts a key or makes the result table and asks
    // an index itself overwrites them, and the lookup is made again.
    for (;;) {
        const uint64_t call = ++NativeConfigLuaReg::indexCalls;
        bool holdable = true;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int arg = static_cast<int>(i) + 3;
            holdable =
                FillIndexKey(L, arg, fields[i], NativeConfigLuaReg::indexes[i]) && holdable;
        }
        if (NativeConfigLuaReg::indexCalls != call) continue;
        if (!holdable) {
            lua_pushnil(L);
            return 1;
        }
        const std::span keys = std::span(NativeConfigLuaReg::indexes).first(fields.size());
        if (const int pushed = NativeConfigLuaReg::PushIndexRows(L, *index, keys)) return pushed;
    }
}

constexpr LuaNative::lua_Reg kModuleFunctions[] = {
    {"get_table", Guarded<&get_table>},
    {"setStreamingAssetsPath", Guarded<&NoEffect>},
    {"createtable", Guarded<&createtable>},
    {"CloseAll", Guarded<&NoEffect>},
};

constexpr LuaNative::lua_Reg kTableMethods[] = {
    {"RowCount", Guarded<&RowCount>},           {"GetRow", Guarded<&GetRow>},
    {"CacheAll", Guarded<&NoEffect>},           {"GetKey_Int", Guarded<&GetKey_Int>},
    {"GetKey_String", Guarded<&GetKey_String>}, {"GetIndex", Guarded<&GetIndex>},
};

}  // namespace

int NativeConfigLuaReg::LuaOpen_Config(lua_State* L) {
    CreateNativeTableMetaTable(L);
    LuaNative::lua_createtable(L, 0, static_cast<int>(std::size(kModuleFunctions)));
    LuaNative::luaL_setfuncs(L, kModuleFunctions, 0);
    return 1;
}

int NativeConfigLuaReg::PushIndexRows(lua_State* L, const Framework::SegmentIndexes& index,
                                      std::span<const Framework::IndexKeyValue> keys) {
    const auto rows = Framework::IndexLookup::GetRows(index, keys);
    if (!rows) RaiseScriptError(L, "invalid file format");
    if (rows->empty()) {
        lua_pushnil(L);
        return 1;
    }
    const auto count = static_cast<int>(rows->size());
    const uint64_t calls = indexCalls;
    // The allocation may run finalizers, and one that asks an index refills
    // the shared rows and keys: the caller asks again. Filling the table
    // allocates nothing more.
    LuaNative::lua_createtable(L, count, 0);
    if (indexCalls != calls) {
        lua_pop(L, 1);
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        lua_pushinteger(L, (*rows)[static_cast<size_t>(i)]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

void NativeConfigLuaReg::CreateNativeTableMetaTable(lua_State* L) {
    LuaNative::luaL_newmetatable(L, kTableMetatable);
    lua_pushvalue(L, -1);
    LuaNative::lua_setfield(L, -2, "__index");
    LuaNative::luaL_setfuncs(L, kTableMethods, 0);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kHandleMetatableKey);
}
