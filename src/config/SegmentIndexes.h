#pragma once
// One secondary index's header: its name, key fields in key order and its
// bucket table and keys table (file offsets).
#include <cstdint>
#include <string>
#include <vector>

#include "config/NativeConfigTable.h"
#include "core/Disposable.h"

namespace Framework {

class NCTable;

class SegmentIndexes : public Disposable {
public:
    explicit SegmentIndexes(NCTable* table) : m_Table(table) {}

    const std::string& Name() const { return m_Name; }
    // Copies of the key fields, in key order.
    const std::vector<NativeConfigTable::Field>& Fields() const { return m_Fields; }

    NCTable* m_Table;
    int32_t m_Size = 0;        // not interpreted
    int32_t m_OffsetAddr = 0;  // not interpreted
    std::string m_Name;
    int32_t m_BuccketLength = 0;
    int32_t m_BuccketOffsetAddr = 0;
    int32_t m_KeysTableOffsetAddr = 0;
    std::vector<NativeConfigTable::Field> m_Fields;

protected:
    void OnDispose() override { m_Fields.clear(); }
};

}  // namespace Framework
