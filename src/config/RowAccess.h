#pragma once
// Row number -> the row's bytes. Row r (from 1) lives in extent (r-1) div
// 1024, page ((r-1) mod 1024) div 16, slot (r-1) mod 16; extents and pages
// are built from their heads in the header block on first use, and the page
// data goes through the shared page cache.
//
//     Framework::PageRow row;
//     if (Framework::RowAccess::GetRow(*table->DataSegment(), 42, cache, row))
//         row.reader.ReadInt(id);
#include <cstdint>
#include <memory>

#include "config/LRUCache.h"
#include "config/Page.h"
#include "config/SegmentData.h"

namespace Framework {

class Extent;

class RowAccess {
public:
    RowAccess() = delete;

    // False (row cleared) when the row does not exist: below 1, beyond the
    // extents, beyond its extent's pages or its page's rows. A malformed
    // extent or page head, or page data outside the file, raises
    // InvalidNativeConfigFormat.
    static bool GetRow(SegmentData& segment, int32_t row, const std::shared_ptr<LRUCache>& cache,
                       PageRow& out);

private:
    static Extent* BuildExtent(SegmentData& segment, int32_t index);
    static Page* BuildPage(SegmentData& segment, Extent& extent, int32_t index);
};

}  // namespace Framework
