#pragma once
// One row of a typed table, decoded whole: a value per field, in field
// order. Every value is copied out of the row's bytes, so a row stays
// readable after its page has left the page cache and after its table was
// closed.
//
//     auto row = table.GetRow(7);
//     if (const auto* id = row->Value(table.FieldByName("id"))) use(id->value.nValue);
//
// Rows are shared: the table's row cache holds one share, every caller that
// keeps the row another. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "config/FieldValue.h"
#include "config/NativeConfigTable.h"
#include "core/Disposable.h"

namespace Framework {

class NativeConfigDataRow : public Disposable {
public:
    using FieldValue = Framework::FieldValue;
    using FieldValueUnion = Framework::FieldValueUnion;

    NativeConfigDataRow() = default;
    ~NativeConfigDataRow() override;
    NativeConfigDataRow(const NativeConfigDataRow&) = delete;
    NativeConfigDataRow& operator=(const NativeConfigDataRow&) = delete;

    // Decodes the row's `length` bytes at `start` of `buffer` with the
    // table's fields. False, after logging "invalid file format", when a
    // value runs past the row, a field's type cannot be decoded or an INT or
    // INT_ARRAY field's size is not 1, 2, 4 or 8; the row then holds nothing.
    bool SetRowBytes(const NativeConfigTable& table, std::span<const uint8_t> buffer, int32_t start,
                     int32_t length);

    std::span<const FieldValue> FieldValues() const {
        return std::span<const FieldValue>(m_FieldValues).first(m_FieldCount);
    }
    // The value of the field (by its position); null for none or a position
    // this row does not have.
    const FieldValue* Value(const NativeConfigTable::Field* field) const;
    const FieldValue* Value(const std::optional<NativeConfigTable::Field>& field) const {
        return Value(field ? &*field : nullptr);
    }
    // The table that decoded the row, while it is still there.
    std::shared_ptr<const NativeConfigTable> Table() const { return m_NativeConfigTable.lock(); }

    // Gives every array back to its pool and forgets the values, keeping the
    // storage for the next decode.
    void Clear();

protected:
    void OnDispose() override { Clear(); }

private:
    // Values beyond m_FieldCount are left from an earlier decode, cleared,
    // their text storage kept for the next one.
    std::vector<FieldValue> m_FieldValues;
    std::size_t m_FieldCount = 0;
    std::weak_ptr<const NativeConfigTable> m_NativeConfigTable;
};

}  // namespace Framework
