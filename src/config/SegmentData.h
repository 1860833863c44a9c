#pragma once
// The data segment's header: row count and where the extent table starts in
// the header block. Extents and pages are built from their heads only when a
// row is first read, and are kept in m_Extents until the table goes.
#include <cstdint>
#include <memory>
#include <vector>

#include "config/Extent.h"
#include "core/Disposable.h"

namespace Framework {

class NCTable;

class SegmentData : public Disposable {
public:
    explicit SegmentData(NCTable* table) : m_Table(table) {}

    int32_t RowCount() const { return m_RowCount; }

    NCTable* m_Table;
    // Extents built so far, by extent index (null where none is built yet;
    // it only grows as far as the highest extent built). Disposing the
    // segment disposes them, and their pages give their nodes back to the
    // page cache.
    std::vector<std::unique_ptr<Extent>> m_Extents;
    int32_t m_OffsetAddr = 0;  // not interpreted
    int32_t m_RowCount = 0;
    int32_t m_Size = 0;  // not interpreted
    int32_t m_ExtentsCount = 0;
    // Header position of the extent table.
    int32_t m_ExtentsOffsetAddr = 0;

protected:
    void OnDispose() override;
};

}  // namespace Framework
