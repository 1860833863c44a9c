#include "config/RowDecoder.h"

#include <limits>
#include <optional>
#include <string>

#include "config/KeyBlock.h"
#include "config/LuaScriptError.h"
#include "config/NCTable.h"
#include "config/NativeConfigTable.h"
#include "config/Page.h"
#include "config/RowAccess.h"
#include "core/LuaNative.h"
#include "native/ModuleSupport.h"

namespace Framework {

namespace {

using FieldType = NativeConfigTable::FieldType;
using Field = NativeConfigTable::Field;

// Decodes the fields of one row onto the script stack. Every failure is a
// script error naming the field by its 1-based position and its name.
class FieldDecoder {
public:
    FieldDecoder(lua_State* L, NCTBinaryReader& reader) : L_(L), reader_(reader) {}

    // Pushes the value of the field at 1-based position k.
    void Push(const Field& field, int32_t k) {
        switch (field.Type) {
            case FieldType::INT:
                CheckIntSize(field);
                if (!PushInt(field.Size)) Fail(field, k, "read int error");
                return;
            case FieldType::FLOAT:
                if (!PushFloat()) Fail(field, k, "read float error");
                return;
            case FieldType::STRING:
            case FieldType::TEXT:
                if (!PushString()) Fail(field, k, "read string error");
                return;
            case FieldType::BOOL:
                if (!PushBool()) Fail(field, k, "read bool error");
                return;
            case FieldType::INT_ARRAY:
                return PushArray(field, k, "read array item int error", [&] {
                    CheckIntSize(field);
                    return PushInt(field.Size);
                });
            case FieldType::FLOAT_ARRAY:
                return PushArray(field, k, "read array item float error",
                                 [&] { return PushFloat(); });
            case FieldType::STRING_ARRAY:
            case FieldType::TEXT_ARRAY:
                return PushArray(field, k, "read string error", [&] { return PushString(); });
            case FieldType::BOOL_ARRAY:
                return PushArray(field, k, "read bool error", [&] { return PushBool(); });
            case FieldType::BIG_INT:
                return PushArray(field, k, "read array item int error", [&] { return PushInt(8); });
            default:
                Fail(field, k, "unknown field type");
        }
    }

private:
    void CheckIntSize(const Field& field) {
        if (field.Size == 1 || field.Size == 2 || field.Size == 4 || field.Size == 8) return;
        LuaScriptError::Raise(L_, "invalid field ", field.Name, " size = ", field.Size);
    }

    [[noreturn]] void Fail(const Field& field, int32_t k, const char* what) {
        LuaScriptError::Raise(L_, "[", k, "] field ", field.Name, " ", what);
    }

    bool PushInt(int32_t size) {
        bool badSize = false;
        const std::optional<int64_t> value = KeyBlock::ReadIntKey(reader_, size, badSize);
        if (!value) return false;
        lua_pushinteger(L_, static_cast<lua_Integer>(*value));
        return true;
    }

    bool PushFloat() {
        float value = 0;
        if (!reader_.ReadFloat(value)) return false;
        lua_pushnumber(L_, static_cast<lua_Number>(value));
        return true;
    }

    bool PushBool() {
        bool value = false;
        if (!reader_.ReadBool(value)) return false;
        lua_pushboolean(L_, value ? 1 : 0);
        return true;
    }

    // The raw bytes, not decoded: the scripts get exactly what the file holds.
    bool PushString() {
        int32_t length = 0;
        if (!reader_.ReadInt(length) || length < 0 || length > reader_.Available()) return false;
        const int32_t start = reader_.Position();
        reader_.SkipBytes(length);
        lua_pushlstring(L_, reinterpret_cast<const char*>(reader_.Buffer().data()) + start,
                        static_cast<size_t>(length));
        return true;
    }

    template <class PushItem>
    void PushArray(const Field& field, int32_t k, const char* itemError, PushItem pushItem) {
        int16_t count = 0;
        if (!reader_.ReadShort(count)) Fail(field, k, "read array count error");
        LuaNative::lua_createtable(L_, count < 1 ? 0 : count, 0);
        for (int32_t j = 1; j <= count; ++j) {
            if (!pushItem()) Fail(field, k, itemError);
            lua_rawseti(L_, -2, j);
        }
    }

    lua_State* L_;
    NCTBinaryReader& reader_;
};

}  // namespace

int RowDecoder::GetRow(lua_State* L, SegmentData& segment, const std::shared_ptr<LRUCache>& cache) {
    luaL_checktype(L, 2, LUA_TTABLE);
    const lua_Integer requested = luaL_checkinteger(L, 3);
    // A row number beyond 32 bits would wrap onto a real row.
    const bool fits = requested >= std::numeric_limits<int32_t>::min() &&
                      requested <= std::numeric_limits<int32_t>::max();

    // The row's bytes are the table's file image, which stays while script
    // code (a finalizer run by an allocation) reads other rows and evicts
    // pages meanwhile.
    PageRow row;
    if (!fits || !RowAccess::GetRow(segment, static_cast<int32_t>(requested), cache, row)) {
        LuaScriptError::Raise(L, "failed to get row ", requested);
    }

    const Fields& fields = *segment.m_Table->Fields();
    // The row and array tables, an item, and the pieces of an error message.
    luaL_checkstack(L, 10, "decoding a row");
    LuaNative::lua_createtable(L, fields.Count(), 0);
    FieldDecoder decoder(L, row.reader);
    int32_t k = 0;
    for (const Field& field : fields.All()) {
        decoder.Push(field, ++k);
        lua_rawseti(L, -2, k);
    }

    lua_pushvalue(L, -1);
    lua_rawseti(L, 2, requested);
    return 1;
}

}  // namespace Framework
