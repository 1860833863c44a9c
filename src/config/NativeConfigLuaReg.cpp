#include "config/NativeConfigLuaReg.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "config/IndexLookup.h"
#include "config/NCTable.h"
#include "config/NativeConfig.h"
#include "config/PrimaryKeyLookup.h"
#include "config/RowDecoder.h"
#include "core/LuaNative.h"

namespace {

using Framework::NCTable;
using FieldType = Framework::NativeConfigTable::FieldType;

// Host code reports failures as C++ exceptions, which must reach the script
// as script errors. Lua's own errors travel as another exception type and
// pass through untouched.
template <lua_CFunction Body>
int Guarded(lua_State* L) {
    std::string failure;
    try {
        return Body(L);
    } catch (const std::exception& e) {
        failure = std::string(NativeConfigLuaReg::kHostFailurePrefix) + e.what();
    }
    lua_pushlstring(L, failure.data(), failure.size());
    return lua_error(L);
}

[[noreturn]] void RaiseScriptError(lua_State* L, const std::string& message) {
    lua_pushlstring(L, message.data(), message.size());
    lua_error(L);
    std::terminate();  // lua_error does not return
}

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

std::shared_ptr<Framework::NativeConfig> Registry() {
    return Singleton<Framework::NativeConfig>::Instance();
}

// The table of the handle in argument 1. The share keeps it alive for the
// whole call.
std::shared_ptr<NCTable> HandleTable(lua_State* L, const Framework::NativeConfig& registry) {
    const int32_t id = LuaNative::getcsobj(L, 1);
    std::shared_ptr<NCTable> table = registry.NativeTableByID(id);
    if (!table || table->IsDisposed()) {
        throw std::runtime_error("no open configuration table has id " + std::to_string(id));
    }
    return table;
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

// ------------------------------------------------------------ module functions

int get_table(lua_State* L) {
    const std::string name(TextArgument(L, 1, "table name"));
    const std::string fileName(TextArgument(L, 2, "table file name"));
    const auto registry = Registry();
    std::shared_ptr<NCTable> table = registry->NativeTableByName(name);
    if (!table) table = registry->CreateNativeConfigTable(name, fileName);
    if (!table) {
        lua_pushnil(L);
        return 1;
    }
    LuaNative::pushcsobj(L, NativeConfigLuaReg::kTableMetatable, table->UniqueID);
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
    const auto table = HandleTable(L, *Registry());
    lua_pushinteger(L, table->DataSegment()->RowCount());
    return 1;
}

int GetRow(lua_State* L) {
    const auto registry = Registry();
    const auto table = HandleTable(L, *registry);
    return Framework::RowDecoder::GetRow(L, *table->DataSegment(), registry->LRUCache);
}

int GetKey_Int(lua_State* L) {
    const auto table = HandleTable(L, *Registry());
    NativeConfigLuaReg::keys[0].SetInt(luaL_checkinteger(L, 2));
    return PushPrimaryKeyRow(L, *table);
}

int GetKey_String(lua_State* L) {
    const auto table = HandleTable(L, *Registry());
    NativeConfigLuaReg::keys[0].SetString(TextArgument(L, 2, "primary key"));
    return PushPrimaryKeyRow(L, *table);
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
    RaiseScriptError(L, "index field " + field.Name + " type must be int or string");
}

int GetIndex(lua_State* L) {
    const auto table = HandleTable(L, *Registry());
    const std::string_view indexName = TextArgument(L, 2, "index name");
    const Framework::SegmentIndexes* index = table->IndexesListSegment()->IndexByName(indexName);
    if (index == nullptr) RaiseScriptError(L, "unknown index " + std::string(indexName));

    const auto& fields = index->Fields();
    if (fields.size() > NativeConfigLuaReg::indexes.size()) {
        RaiseScriptError(L, "index field count must be less than " +
                                std::to_string(NativeConfigLuaReg::kMaxIndexKeys));
    }
    bool holdable = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int arg = static_cast<int>(i) + 3;
        holdable = FillIndexKey(L, arg, fields[i], NativeConfigLuaReg::indexes[i]) && holdable;
    }
    if (!holdable) {
        lua_pushnil(L);
        return 1;
    }
    const std::span keys = std::span(NativeConfigLuaReg::indexes).first(fields.size());
    return Framework::IndexLookup::GetRows(*index, keys, L);
}

constexpr LuaNative::lua_Reg kModuleFunctions[] = {
    {"get_table", &Guarded<&get_table>},
    {"setStreamingAssetsPath", &Guarded<&NoEffect>},
    {"createtable", &Guarded<&createtable>},
    {"CloseAll", &Guarded<&NoEffect>},
};

constexpr LuaNative::lua_Reg kTableMethods[] = {
    {"RowCount", &Guarded<&RowCount>},           {"GetRow", &Guarded<&GetRow>},
    {"CacheAll", &Guarded<&NoEffect>},           {"GetKey_Int", &Guarded<&GetKey_Int>},
    {"GetKey_String", &Guarded<&GetKey_String>}, {"GetIndex", &Guarded<&GetIndex>},
};

}  // namespace

int NativeConfigLuaReg::LuaOpen_Config(lua_State* L) {
    CreateNativeTableMetaTable(L);
    LuaNative::lua_createtable(L, 0, static_cast<int>(std::size(kModuleFunctions)));
    LuaNative::luaL_setfuncs(L, kModuleFunctions, 0);
    return 1;
}

void NativeConfigLuaReg::CreateNativeTableMetaTable(lua_State* L) {
    LuaNative::luaL_newmetatable(L, kTableMetatable);
    lua_pushvalue(L, -1);
    LuaNative::lua_setfield(L, -2, "__index");
    LuaNative::luaL_setfuncs(L, kTableMethods, 0);
    lua_pop(L, 1);
}
