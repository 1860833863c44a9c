/*
 * Decodes a row's bytes into one value slot per field, in field order. SetRowBytes opens a reader
 * over just that row and calls Decode for each field; Decode picks the format by field type and
 * hands arrays to ReadArray, which uses the ReadItem overload for the item type. Values have no
 * offsets of their own, so one that cannot be decoded fails the whole row. Slots are reused
 * between decodes, and m_FieldCount tells how many are in use.
 */
#include "config/NativeConfigDataRow.h"

#include <optional>
#include <string>

#include "config/Fields.h"
#include "config/KeyBlock.h"
#include "config/NCTBinaryReader.h"
#include "core/Log.h"

namespace Framework {

namespace {

using FieldType = NativeConfigTable::FieldType;
using Field = NativeConfigTable::Field;

bool IsIntSize(int32_t size) {
    return size == 1 || size == 2 || size == 4 || size == 8;
}

// One value of the field's integer width, sign-extended.
bool ReadSized(NCTBinaryReader& reader, int32_t size, int64_t& out) {
    bool badSize = false;
    // The badSize flag is not looked at: callers pass 8 or a size that IsIntSize accepted, and a
    // missing value already means failure.
    const std::optional<int64_t> value = KeyBlock::ReadIntKey(reader, size, badSize);
    out = value.value_or(0);
    return value.has_value();
}

bool ReadItem(NCTBinaryReader& reader, int32_t size, int32_t& out) {
    int64_t wide = 0;
    const bool ok = ReadSized(reader, size, wide);
    out = static_cast<int32_t>(wide);  // sizes 1, 2 and 4 fit
    return ok;
}
bool ReadItem(NCTBinaryReader& reader, int32_t size, int64_t& out) {
    return ReadSized(reader, size, out);
}
bool ReadItem(NCTBinaryReader& reader, int32_t, float& out) {
    return reader.ReadFloat(out);
}
bool ReadItem(NCTBinaryReader& reader, int32_t, bool& out) {
    return reader.ReadBool(out);
}
bool ReadItem(NCTBinaryReader& reader, int32_t, std::string& out) {
    return reader.ReadString(out);
}

// A uint16 count, then that many items into an array rented from the pool
// of T; a count of 0 rents nothing.
template <class T>
bool ReadArray(NCTBinaryReader& reader, int32_t size, FieldValue& value) {
    uint16_t count = 0;
    if (!reader.ReadUShort(count)) return false;
    if (count == 0) return true;
    PooledArray<T> items = TypedArrayPool<T>::Shared().Rent(count);
    // Taken before the move, which leaves items empty; the array itself stays where it is.
    T* const out = items.items.get();
    // The value owns the array before any item is read, so when an item fails, the Clear in
    // SetRowBytes gives it back to the pool. With item size 2, the bytes 02 00 05 00 FF FF give a
    // count of 2 and the items 5 and -1.
    value.array = std::move(items);
    value.arraySize = count;
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadItem(reader, size, out[i])) return false;
    }
    return true;
}

bool Decode(NCTBinaryReader& reader, const Field& field, FieldValue& value) {
    switch (field.Type) {
        case FieldType::INT: {
            if (!IsIntSize(field.Size)) return false;
            int64_t wide = 0;
            if (!ReadSized(reader, field.Size, wide)) return false;
            // The width decides which union member is set: 8 bytes fill n64Value, smaller sizes
            // nValue. Whoever reads the value must choose by the same field size.
            if (field.Size == 8) {
                value.value.n64Value = wide;
            } else {
                value.value.nValue = static_cast<int32_t>(wide);
            }
            return true;
        }
        case FieldType::FLOAT:
            return reader.ReadFloat(value.value.fValue);
        case FieldType::STRING:
        case FieldType::TEXT:
            return reader.ReadString(value.sValue);
        case FieldType::BOOL:
            return reader.ReadBool(value.value.bValue);
        case FieldType::INT_ARRAY:
            if (!IsIntSize(field.Size)) return false;
            return field.Size == 8 ? ReadArray<int64_t>(reader, 8, value)
                                   : ReadArray<int32_t>(reader, field.Size, value);
        // Despite its name this type is read as a counted array of 8-byte integers, and the
        // field's own size is ignored.
        case FieldType::BIG_INT:
            return ReadArray<int64_t>(reader, 8, value);
        case FieldType::FLOAT_ARRAY:
            return ReadArray<float>(reader, 0, value);
        case FieldType::BOOL_ARRAY:
            return ReadArray<bool>(reader, 0, value);
        case FieldType::STRING_ARRAY:
        case FieldType::TEXT_ARRAY:
            return ReadArray<std::string>(reader, 0, value);
        default:
            // The length of an unknown type is unknown too, so the fields after it could not be
            // found.
            return false;
    }
}

}  // namespace

NativeConfigDataRow::~NativeConfigDataRow() {
    Dispose();
}

bool NativeConfigDataRow::SetRowBytes(const NativeConfigTable& table,
                                      std::span<const uint8_t> buffer, int32_t start,
                                      int32_t length) {
    Clear();
    // A weak link, because the table's row cache holds rows: a share here would keep table and row
    // alive through each other.
    m_NativeConfigTable = table.weak_from_this();
    const Fields* fields = table.Fields();
    if (fields == nullptr) return false;

    NCTBinaryReader reader;
    // The window ends with the row, so a bad string length cannot run into the next row. Bytes
    // left over after the last field are not an error.
    reader.Open(buffer, start, length);
    const std::vector<Field>& all = fields->All();
    if (m_FieldValues.size() < all.size()) m_FieldValues.resize(all.size());
    // Set before the loop, so that the Clear after a failure also covers the slot being filled.
    m_FieldCount = all.size();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!Decode(reader, all[i], m_FieldValues[i])) {
            Clear();
            Common::Log::Error("invalid file format");
            return false;
        }
    }
    return true;
}

const FieldValue* NativeConfigDataRow::Value(const NativeConfigTable::Field* field) const {
    // Tested against m_FieldCount, not the vector's size, which may include slots of an earlier,
    // wider decode. After a three-field row, index 3 answers null even if ten slots exist. Only
    // the position counts, so the field should come from the table that decoded the row.
    if (field == nullptr || field->Index < 0 ||
        static_cast<std::size_t>(field->Index) >= m_FieldCount) {
        return nullptr;
    }
    return &m_FieldValues[static_cast<std::size_t>(field->Index)];
}

void NativeConfigDataRow::Clear() {
    // Slots past m_FieldCount were cleared by an earlier call, so stopping there is enough.
    for (std::size_t i = 0; i < m_FieldCount; ++i) m_FieldValues[i].Clear();
    m_FieldCount = 0;
    m_NativeConfigTable.reset();
}

}  // namespace Framework
