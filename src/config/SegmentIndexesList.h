#pragma once
// The table's secondary indexes in file order.
#include <memory>
#include <string_view>
#include <vector>

#include "config/SegmentIndexes.h"
#include "core/Disposable.h"

namespace Framework {

class NCTable;

class SegmentIndexesList : public Disposable {
public:
    explicit SegmentIndexesList(NCTable* table) : m_Table(table) {}

    // The first index whose name equals the given one exactly; null when none.
    SegmentIndexes* IndexByName(std::string_view name) const;

    NCTable* m_Table;
    std::vector<std::unique_ptr<SegmentIndexes>> m_IndexesList;

protected:
    void OnDispose() override;
};

}  // namespace Framework
