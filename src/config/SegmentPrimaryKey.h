#pragma once
// The primary key's header: its bucket table and keys table (file offsets)
// and the key field, if the table has a primary key.
#include <cstdint>
#include <optional>

#include "config/NativeConfigTable.h"
#include "core/Disposable.h"

namespace Framework {

class NCTable;

class SegmentPrimaryKey : public Disposable {
public:
    explicit SegmentPrimaryKey(NCTable* table) : m_Table(table) {}

    int32_t m_OffsetAddr = 0;  // not interpreted
    int32_t m_BuccketLength = 0;
    int32_t m_BuccketOffsetAddr = 0;
    int32_t m_KeysTableOffsetAddr = 0;
    int32_t m_Size = 0;  // not interpreted
    // A copy of the key field; none when the table has no primary key.
    std::optional<NativeConfigTable::Field> m_PrimaryKeyField;
    NCTable* m_Table;

protected:
    void OnDispose() override { m_PrimaryKeyField.reset(); }
};

}  // namespace Framework
