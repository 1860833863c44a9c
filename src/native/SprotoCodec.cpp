/*
 * Converts a Lua table to a sproto message and back by walking the field list of a schema type.
 * Encode runs an Encoder inside a protected call, so a raise on bad input stops at lua_pcall while
 * the output string and the scratch list stay in Encode's frame and are destroyed normally. Decode
 * runs a Decoder directly in the calling Lua function, and its errors pass on to the script. Both
 * classes recurse through structs and arrays with a depth counter and hand values over on the Lua
 * stack: one step pushes a value, and the step that asked for it consumes it.
 */
#include "native/SprotoCodec.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "native/SprotoWire.h"

namespace Native::Sproto {
namespace {

// Serves both as the size of a double's blob and as the width byte in front of an array of
// doubles.
constexpr std::size_t kDoubleWidth = 8;

// The reason comes in two plain parts: the raise is a longjmp, and a string
// built for it would never be freed.
[[noreturn]] void Raise(lua_State* L, const char* op, const Type& type, const Field* field,
                        const char* why, const char* detail) {
    // A field error reads like "sproto.encode Person.age: integer expected, got string"; with a
    // null field the dot and the field name drop out.
    luaL_error(L, "sproto.%s %s%s%s: %s%s", op, type.name.c_str(), field ? "." : "",
               field ? field->name.c_str() : "", why, detail);
    std::abort();  // not reached: lua_error does not return
}

bool FitsInt32(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Table size hints; the counts are bounded by the input already.
int SizeHint(std::size_t count) {
    // Clamped before the cast, because a count above INT_MAX would not survive the conversion to
    // int.
    return static_cast<int>(std::min<std::size_t>(count, INT_MAX));
}

// Runs inside a protected call of its own (field reads may run metamethods,
// which may raise): the frames between that call and a raise hold nothing
// with a destructor, and the encoder's buffers belong to the caller.
class Encoder {
public:
    Encoder(lua_State* L, std::string& out) : L_(L), out_(out) {}

    // The index must be absolute: the stack grows while fields are pushed, so a relative one would
    // soon point at another value.
    void Table(const Type& type, int index, int depth) {
        Struct(type, depth,
               [&](const Field& field) { lua_getfield(L_, index, field.name.c_str()); });
    }

private:
    // `push` puts the value of a field on the stack; nil leaves the field out.
    template <class PushField>
    void Struct(const Type& type, int depth, PushField&& push) {
        // The root has depth 0, so a struct at depth 64 still passes and one at 65 fails.
        if (depth > kMaxDepth) Fail(type, nullptr, "nested too deep (does a table hold itself?)");
        // Every open level keeps values on the Lua stack, and Lua guarantees a C function just 20
        // free slots, so each level reserves its own.
        luaL_checkstack(L_, 8, "sproto.encode");
        StructWriter writer(out_, type.maxWords);
        for (const Field& field : type.fields) {
            push(field);
            // The test is for nil, not for falsehood: a field holding false is written as 0.
            if (!lua_isnil(L_, -1)) Value(writer, type, field, depth);
            lua_pop(L_, 1);
        }
        if (!writer.Finish()) Fail(type, nullptr, "too many field words");
    }

    void Value(StructWriter& writer, const Type& type, const Field& field, int depth) {
        const int index = lua_gettop(L_);
        // Arrays go first because the field's type then describes the elements, not the value
        // itself.
        if (field.array) {
            Blob(writer, type, field, [&] { Array(type, field, index, depth); });
            return;
        }
        switch (field.type) {
            case FieldType::Boolean:
                writer.Inline(field.tag, ToBoolean(type, field, index) ? 1 : 0);
                return;
            case FieldType::Integer: {
                const int64_t value = ToInteger(type, field, index);
                // 32766 still goes into the field word; 32767 and -1 take a 4-byte blob, and
                // 3000000000 takes 8 bytes.
                if (value >= 0 && value <= kMaxInlineValue) {
                    writer.Inline(field.tag, value);
                } else {
                    Blob(writer, type, field, [&] { AppendInteger(value); });
                }
                return;
            }
            case FieldType::String:
                Blob(writer, type, field, [&] { AppendString(type, field, index); });
                return;
            case FieldType::Double:
                Blob(writer, type, field, [&] { AppendDouble(type, field, index); });
                return;
            case FieldType::Struct:
                // Checked before Table runs, since lua_getfield on a number or boolean would raise
                // Lua's own error, without the type and field names.
                CheckTable(type, field, index);
                Blob(writer, type, field, [&] { Table(*field.structType, index, depth + 1); });
                return;
        }
    }

    // The field's value in the data part, written by `write`.
    template <class Write>
    void Blob(StructWriter& writer, const Type& type, const Field& field, Write&& write) {
        // The size is unknown until the value is written, so the mark remembers where the blob
        // began and End closes it afterwards. Nested blobs close in reverse order of opening.
        const std::size_t mark = writer.BeginData(field.tag);
        write();
        End(type, field, mark);
    }

    void Array(const Type& type, const Field& field, int index, int depth) {
        CheckTable(type, field, index);
        if (field.key) {
            Keyed(type, field, index, depth);
            return;
        }
        switch (field.type) {
            case FieldType::Integer:
                IntegerArray(type, field, index);
                return;
            case FieldType::Boolean:
                ForEachElement(index, [&](int element) {
                    out_.push_back(ToBoolean(type, field, element) ? 1 : 0);
                });
                return;
            case FieldType::Double: {
                bool first = true;
                ForEachElement(index, [&](int element) {
                    // The width byte goes out with the first element, so an empty array writes
                    // nothing at all and stays an empty blob.
                    if (first) out_.push_back(static_cast<char>(kDoubleWidth));
                    first = false;
                    AppendDouble(type, field, element);
                });
                return;
            }
            case FieldType::String:
                ForEachElement(index, [&](int element) {
                    // Elements vary in size, so each one is a blob of its own inside the field's
                    // blob.
                    const std::size_t mark = BeginBlob(out_);
                    AppendString(type, field, element);
                    End(type, field, mark);
                });
                return;
            case FieldType::Struct:
                ForEachElement(index, [&](int element) {
                    CheckTable(type, field, element);
                    const std::size_t mark = BeginBlob(out_);
                    Table(*field.structType, element, depth + 1);
                    End(type, field, mark);
                });
                return;
        }
    }

    // An array with a key is a table of elements under any keys; a map's
    // element is made of the key and the value of each entry.
    void Keyed(const Type& type, const Field& field, int index, int depth) {
        // The key under which a struct element sits in the table is not written: {[5] = {id = 7}}
        // keyed by id decodes to an entry under 7. The entries follow lua_next's order, which Lua
        // leaves unspecified.
        const Type& element = *field.structType;
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            const int value = lua_gettop(L_);
            const int key = value - 1;
            const std::size_t mark = BeginBlob(out_);
            if (field.value) {
                // No Lua table stands for a map's element, so Struct is called directly: the key
                // field receives the entry's key and any other field its value. Both are pushed as
                // copies, which matters for a numeric key in a string field: lua_tolstring
                // converts the stack slot in place, and a converted original would confuse
                // lua_next.
                Struct(element, depth + 1,
                       [&](const Field& f) { lua_pushvalue(L_, &f == field.key ? key : value); });
            } else {
                CheckTable(type, field, value);
                Table(element, value, depth + 1);
            }
            End(type, field, mark);
            // Drops the value but keeps the key, from which the next lua_next continues. At the
            // end lua_next pops that key itself, so the stack is level again.
            lua_pop(L_, 1);
        }
    }

    // Integer arrays do not nest, so one scratch list serves them all.
    void IntegerArray(const Type& type, const Field& field, int index) {
        std::vector<int64_t>& values = integers_;
        // Cleared but not freed, so later arrays reuse the capacity.
        values.clear();
        ForEachElement(index,
                       [&](int element) { values.push_back(ToInteger(type, field, element)); });
        if (values.empty()) return;
        // One width serves the whole array, so the values have to be collected before the first is
        // written. {1, 2} becomes 1 + 2 * 4 = 9 bytes, while {1, 5000000000} becomes 1 + 2 * 8 =
        // 17.
        const bool narrow = std::all_of(values.begin(), values.end(), FitsInt32);
        out_.push_back(narrow ? 4 : 8);
        for (int64_t value : values) {
            if (narrow) {
                AppendU32(out_, static_cast<uint32_t>(value));
            } else {
                AppendU64(out_, static_cast<uint64_t>(value));
            }
        }
    }

    // Elements 1, 2, ... up to the first nil, each pushed while `onElement` runs.
    template <class OnElement>
    void ForEachElement(int index, OnElement&& onElement) {
        // A hole ends the array: {1, nil, 3} encodes one element. The callback has to leave the
        // stack as it found it, because the pop after it removes exactly the element.
        for (lua_Integer i = 1;; ++i) {
            if (lua_geti(L_, index, i) == LUA_TNIL) {
                lua_pop(L_, 1);
                return;
            }
            onElement(lua_gettop(L_));
            lua_pop(L_, 1);
        }
    }

    int64_t ToInteger(const Type& type, const Field& field, int index) {
        // A field with a decimal factor accepts fractions, so it must branch off before the
        // integral check below.
        if (field.decimal != 0) return ToDecimal(type, field, index);
        int isInteger = 0;
        // Lua's conversion also takes 3.0 and the string "3"; 3.5 is refused. The message then
        // mentions the missing integrality, as "got number" would not explain the refusal.
        const lua_Integer value = lua_tointegerx(L_, index, &isInteger);
        if (!isInteger) {
            const bool isNumber = lua_type(L_, index) == LUA_TNUMBER;
            Fail(type, &field, "integer expected, got ",
                 isNumber ? "a non-integral number" : Describe(index));
        }
        return value;
    }

    int64_t ToDecimal(const Type& type, const Field& field, int index) {
        int isNumber = 0;
        const lua_Number value = lua_tonumberx(L_, index, &isNumber);
        if (!isNumber) Fail(type, &field, "number expected, got ", Describe(index));
        // With a factor of 100, 1.25 is sent as 125. Rounding rather than truncating absorbs the
        // error of the multiplication, which may land just below the wanted integer.
        const double scaled = std::round(value * static_cast<double>(field.decimal));
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        // The upper bound is exclusive because 2^63 is a double but no int64_t, and casting it
        // would be undefined.
        if (!(scaled >= -0x1p63 && scaled < 0x1p63)) Fail(type, &field, "number out of range");
        return static_cast<int64_t>(scaled);
    }

    bool ToBoolean(const Type& type, const Field& field, int index) {
        // Lua's truthiness is not applied: 0, 1 or a string raises an error instead of being taken
        // as true.
        if (!lua_isboolean(L_, index)) {
            Fail(type, &field, "boolean expected, got ", Describe(index));
        }
        return lua_toboolean(L_, index) != 0;
    }

    void AppendInteger(int64_t value) {
        // The unsigned casts keep the two's complement bits, so -1 becomes four 0xFF bytes and the
        // reader has to extend the sign.
        if (FitsInt32(value)) {
            AppendU32(out_, static_cast<uint32_t>(value));
        } else {
            AppendU64(out_, static_cast<uint64_t>(value));
        }
    }

    void AppendString(const Type& type, const Field& field, int index) {
        // lua_isstring also accepts numbers, which lua_tolstring turns into text in the stack
        // slot. That slot is a pushed copy, so the script's table keeps its number. The explicit
        // length preserves embedded zero bytes.
        if (!lua_isstring(L_, index)) Fail(type, &field, "string expected, got ", Describe(index));
        std::size_t length = 0;
        const char* data = lua_tolstring(L_, index, &length);
        out_.append(data, length);
    }

    void AppendDouble(const Type& type, const Field& field, int index) {
        int isNumber = 0;
        const lua_Number value = lua_tonumberx(L_, index, &isNumber);
        if (!isNumber) Fail(type, &field, "number expected, got ", Describe(index));
        // The bit pattern is copied unchanged, so infinities and negative zero survive the trip.
        AppendU64(out_, std::bit_cast<uint64_t>(static_cast<double>(value)));
    }

    void CheckTable(const Type& type, const Field& field, int index) {
        if (!lua_istable(L_, index)) Fail(type, &field, "table expected, got ", Describe(index));
    }

    void End(const Type& type, const Field& field, std::size_t mark) {
        if (!EndBlob(out_, mark)) Fail(type, &field, "value too large");
    }

    const char* Describe(int index) const { return luaL_typename(L_, index); }

    // Being noreturn, it lets callers use the checked value straight after the test, without an
    // else branch.
    [[noreturn]] void Fail(const Type& type, const Field* field, const char* why,
                           const char* detail = "") {
        Raise(L_, "encode", type, field, why, detail);
    }

    lua_State* L_;
    std::string& out_;
    // A member rather than a local of IntegerArray: a raise from ToInteger halfway through an
    // array would skip a local's destructor and leak its memory.
    std::vector<int64_t> integers_;
};

// Each value method leaves exactly one new value on the stack, which its caller stores in a table.
// After an error the half-built tables are left to Lua's collector.
class Decoder {
public:
    explicit Decoder(lua_State* L) : L_(L) {}

    // Pushes the struct's table; answers the bytes it took.
    std::size_t Struct(const Type& type, std::string_view bytes, int depth) {
        if (depth > kMaxDepth) Fail(type, nullptr, "nested too deep");
        luaL_checkstack(L_, 8, "sproto.decode");
        // The smaller of the two counts is enough, as fields the type lacks are never stored.
        lua_createtable(L_, 0, SizeHint(std::min(type.fields.size(), FieldCount(bytes))));
        const int table = lua_gettop(L_);
        // Fields and message are walked side by side, which relies on both being in ascending tag
        // order. With type tags 0, 2, 5 and wire tags 2, 3, 5, tag 2 skips field 0 and matches, 3
        // stops at field 5 and is dropped, and 5 matches.
        auto next = type.fields.begin();
        const ReadResult result = ReadStruct(bytes, [&](const WireField& wire) {
            while (next != type.fields.end() && next->tag < wire.tag) ++next;
            // A field the type lacks comes from a newer sender's schema.
            if (next == type.fields.end() || next->tag != wire.tag) return;
            Value(type, *next, wire, depth);
            lua_setfield(L_, table, next->name.c_str());
        });
        if (result.error) Fail(type, nullptr, result.error);
        return result.consumed;
    }

private:
    void Value(const Type& type, const Field& field, const WireField& wire, int depth) {
        if (wire.inlineValue) {
            Inline(type, field, *wire.inlineValue);
        } else if (field.array) {
            Array(type, field, wire.data, depth);
        } else {
            Single(type, field, wire.data, depth);
        }
    }

    void Inline(const Type& type, const Field& field, uint32_t value) {
        // Only a single integer or boolean may sit in the field word; for any other field it means
        // that the message does not fit the schema.
        if (!field.array && field.type == FieldType::Integer) {
            PushInteger(field, value);
        } else if (!field.array && field.type == FieldType::Boolean) {
            lua_pushboolean(L_, value != 0);
        } else {
            Fail(type, &field, "unexpected small integer");
        }
    }

    void Single(const Type& type, const Field& field, std::string_view data, int depth) {
        switch (field.type) {
            case FieldType::Integer: {
                // Wrapped as a field without an inline value, so that ReadInteger turns to the
                // data.
                const auto value = ReadInteger({0, std::nullopt, data});
                if (!value) {
                    // A plain array, as Raise jumps past destructors; luaL_error copies the text
                    // into a Lua string before this frame is left.
                    char why[48];
                    std::snprintf(why, sizeof why, "integer of %zu bytes", data.size());
                    Fail(type, &field, why);
                }
                PushInteger(field, *value);
                return;
            }
            case FieldType::Double:
                if (data.size() != kDoubleWidth) Fail(type, &field, "malformed double");
                lua_pushnumber(L_, std::bit_cast<double>(LoadU64(data.data())));
                return;
            case FieldType::String:
                lua_pushlstring(L_, data.data(), data.size());
                return;
            case FieldType::Struct:
                Struct(*field.structType, data, depth + 1);
                return;
            // Booleans travel in the field word, so one found here falls through to the error
            // below.
            case FieldType::Boolean:
                break;
        }
        Fail(type, &field, "boolean in the data part");
    }

    void Array(const Type& type, const Field& field, std::string_view data, int depth) {
        switch (field.type) {
            case FieldType::Integer:
            case FieldType::Double:
                Numbers(type, field, data);
                return;
            case FieldType::Boolean:
                // With one byte per element and no width byte, the blob's size is the element
                // count.
                lua_createtable(L_, SizeHint(data.size()), 0);
                for (std::size_t i = 0; i < data.size(); ++i) {
                    lua_pushboolean(L_, data[i] != 0);
                    lua_rawseti(L_, -2, static_cast<lua_Integer>(i + 1));
                }
                return;
            case FieldType::String:
                Sequence(type, field, data, [&](std::string_view blob) {
                    lua_pushlstring(L_, blob.data(), blob.size());
                });
                return;
            case FieldType::Struct:
                if (field.key) {
                    Keyed(type, field, data, depth);
                } else {
                    Sequence(type, field, data, [&](std::string_view blob) {
                        Struct(*field.structType, blob, depth + 1);
                    });
                }
                return;
        }
    }

    // Integers behind their width byte (4 or 8), doubles behind the byte 8.
    void Numbers(const Type& type, const Field& field, std::string_view data) {
        // The encoder writes an empty array without a width byte, so there is no data[0] to read.
        if (data.empty()) {
            lua_createtable(L_, 0, 0);
            return;
        }
        // Cast through unsigned char because plain char may be signed.
        const std::size_t width = static_cast<unsigned char>(data[0]);
        const bool isDouble = field.type == FieldType::Double;
        const bool knownWidth = width == 8 || (width == 4 && !isDouble);
        // What follows the width byte must divide evenly: 9 bytes of width 4 hold (9 - 1) / 4 = 2
        // integers, while 8 bytes are refused.
        if (!knownWidth || (data.size() - 1) % width != 0) Fail(type, &field, "malformed array");
        const std::size_t count = (data.size() - 1) / width;
        lua_createtable(L_, SizeHint(count), 0);
        for (std::size_t i = 0; i < count; ++i) {
            const char* p = data.data() + 1 + i * width;
            if (isDouble) {
                lua_pushnumber(L_, std::bit_cast<double>(LoadU64(p)));
            } else {
                // The cast to int32_t restores the sign of a narrow element: 0xFFFFFFFF becomes
                // -1, not 4294967295.
                PushInteger(field, width == 4 ? static_cast<int32_t>(LoadU32(p))
                                              : static_cast<int64_t>(LoadU64(p)));
            }
            lua_rawseti(L_, -2, static_cast<lua_Integer>(i + 1));
        }
    }

    std::size_t BlobCount(const Type& type, const Field& field, std::string_view data) {
        // Counting walks the whole sequence first, so a truncated array raises before any element
        // is decoded, and the count sizes the table.
        const auto count = CountBlobs(data);
        if (!count) Fail(type, &field, "truncated array");
        return *count;
    }

    // A sequence of the length-prefixed blobs in `data`, each turned into one
    // value by `push`.
    template <class PushBlob>
    void Sequence(const Type& type, const Field& field, std::string_view data, PushBlob&& push) {
        lua_createtable(L_, SizeHint(BlobCount(type, field, data)), 0);
        // An absolute index, because push leaves a value on top of the table.
        const int table = lua_gettop(L_);
        lua_Integer i = 0;
        ForEachBlob(data, [&](std::string_view blob) {
            push(blob);
            lua_rawseti(L_, table, ++i);
        });
    }

    // Each element goes under its key field; a map's element is reduced to
    // its value field.
    void Keyed(const Type& type, const Field& field, std::string_view data, int depth) {
        lua_createtable(L_, 0, SizeHint(BlobCount(type, field, data)));
        const int table = lua_gettop(L_);
        ForEachBlob(data, [&](std::string_view blob) {
            Struct(*field.structType, blob, depth + 1);
            // The stack now holds the table, the element and its key. A nil key has to be caught
            // here, since lua_rawset would raise on it without naming the field.
            if (lua_getfield(L_, -1, field.key->name.c_str()) == LUA_TNIL) {
                Fail(type, &field, "element without its key ", field.key->name.c_str());
            }
            // Both branches store under the key and leave just the table. A map adds the value
            // above the key, stores the pair and pops the element; otherwise the key is moved
            // below the element, which is itself the value. A repeated key replaces the earlier
            // entry.
            if (field.value) {
                lua_getfield(L_, -2, field.value->name.c_str());
                lua_rawset(L_, table);
                lua_pop(L_, 1);
            } else {
                lua_insert(L_, -2);
                lua_rawset(L_, table);
            }
        });
    }

    void PushInteger(const Field& field, int64_t value) {
        // Undoes the scaling of ToDecimal: 125 with a factor of 100 gives 1.25. The result is a
        // float even when it comes out whole, so 300 gives 3.0.
        if (field.decimal != 0) {
            lua_pushnumber(L_,
                           static_cast<lua_Number>(value) / static_cast<lua_Number>(field.decimal));
        } else {
            lua_pushinteger(L_, value);
        }
    }

    [[noreturn]] void Fail(const Type& type, const Field* field, const char* why,
                           const char* detail = "") {
        Raise(L_, "decode", type, field, why, detail);
    }

    lua_State* L_;
};

}  // namespace

namespace {

// The protected function gets the table as its first argument.
struct EncodeCall {
    // Both pointers refer to objects in Encode's frame, which outlives the protected call.
    Encoder* encoder;
    const Type* type;

    static int Run(lua_State* L) {
        const auto* call = static_cast<const EncodeCall*>(lua_touserdata(L, 2));
        // Drops the light userdata, so the table is alone at index 1 and the encoder's pushes
        // start right above it.
        lua_settop(L, 1);
        // The buffer growing past memory must not unwind through lua_pcall.
        try {
            call->encoder->Table(*call->type, 1, 0);
            return 0;
        } catch (const std::exception& e) {
            lua_pushfstring(L, "sproto.encode: %s", e.what());
        }
        // Raised after the handler has ended, so the exception object is destroyed before the
        // jump.
        return lua_error(L);
    }
};

}  // namespace

bool Encode(lua_State* L, const Type& type, int index, std::string& out) {
    // The three pushes below would shift what a negative index refers to.
    index = lua_absindex(L, index);
    Encoder encoder(L, out);
    EncodeCall call{&encoder, &type};
    lua_pushcfunction(L, &EncodeCall::Run);
    lua_pushvalue(L, index);
    lua_pushlightuserdata(L, &call);
    // A failed call replaces the function and its arguments with the error value, the one the
    // caller finds on top. By then the output may hold part of a message.
    return lua_pcall(L, 2, 0, 0) == LUA_OK;
}

std::size_t Decode(lua_State* L, const Type& type, std::string_view bytes) {
    // The root starts at depth 0, as in encoding, so both directions refuse the same nesting.
    return Decoder(L).Struct(type, bytes, 0);
}

}  // namespace Native::Sproto
