/*
 * Turns a 1-based row number into a reader over that row's bytes. GetRow splits the number into an
 * extent, a page within it and a slot within the page; BuildExtent and BuildPage parse the
 * matching heads from the header block on first use. Built heads stay with the segment for later
 * calls, while page data is loaded again whenever the page no longer holds it. A row past the
 * extent or page count gives false with the output cleared.
 */
#include "config/RowAccess.h"

#include <limits>

#include "config/Extent.h"
#include "config/InvalidNativeConfigFormat.h"
#include "config/NCTable.h"
#include "config/NativeConfigTable.h"

namespace Framework {

namespace {

// A reader over [position, position + size) of the header block. Positions
// come from the file, so they are computed wide and refused past int32.
NCTBinaryReader HeaderWindow(const NCTable& table, int64_t position, int32_t size) {
    if (position > std::numeric_limits<int32_t>::max()) throw InvalidNativeConfigFormat();
    NCTBinaryReader reader;
    reader.Open(table.HeaderBuffer(), static_cast<int32_t>(position), size);
    return reader;
}

int64_t ExtentPosition(const SegmentData& segment, int32_t extentIndex) {
    return int64_t{segment.m_ExtentsOffsetAddr} +
           int64_t{extentIndex} * NCTFormat::kExtentRecordSize;
}

}  // namespace

bool RowAccess::GetRow(SegmentData& segment, int32_t row, const std::shared_ptr<LRUCache>& cache,
                       PageRow& out) {
    out.Clear();
    if (row < 1 || segment.IsDisposed()) return false;
    // Zero-based from here: with 16 rows to a page, row 16 falls in slot 15 and row 17 in slot 0
    // of the next page.
    const int32_t i = row - 1;
    const int32_t extentIndex = i / NCTFormat::kRowsPerExtent;
    if (extentIndex >= segment.m_ExtentsCount) return false;

    Extent* extent = BuildExtent(segment, extentIndex);
    const int32_t pageIndex = (i % NCTFormat::kRowsPerExtent) / NCTFormat::kRowsPerPage;
    // Can be tested only now, as the page count belongs to the extent obtained above.
    if (pageIndex >= extent->m_PageCount) return false;

    Page* page = BuildPage(segment, *extent, pageIndex);
    // A page whose data the cache has evicted also counts as not loaded, so it is loaded again
    // here.
    if (!page->IsLoaded()) page->LoadData(*segment.m_Table->NativeAsset(), cache);
    return page->GetRow(i % NCTFormat::kRowsPerPage, out, *cache);
}

Extent* RowAccess::BuildExtent(SegmentData& segment, int32_t index) {
    const auto slot = static_cast<size_t>(index);
    if (slot < segment.m_Extents.size() && segment.m_Extents[slot]) {
        return segment.m_Extents[slot].get();
    }
    NCTBinaryReader head = HeaderWindow(*segment.m_Table, ExtentPosition(segment, index),
                                        NCTFormat::kExtentRecordSize);
    auto extent = std::make_unique<Extent>();
    extent->Index = index;
    extent->LoadHeader(head);
    // Grown only once the head has been read, so never past the extents the
    // header block holds.
    if (segment.m_Extents.size() <= slot) segment.m_Extents.resize(slot + 1);
    // Each extent is its own heap object, so pointers returned earlier survive a later resize of
    // the vector.
    segment.m_Extents[slot] = std::move(extent);
    return segment.m_Extents[slot].get();
}

Page* RowAccess::BuildPage(SegmentData& segment, Extent& extent, int32_t index) {
    if (Page* page = extent.GetPage(index)) return page;
    // Page heads follow the extent's head in order, 16 bytes each: page index 2 starts 32 bytes
    // after it.
    const int64_t position = ExtentPosition(segment, extent.Index) + Extent::HeaderLength +
                             int64_t{index} * Page::HeaderLength;
    NCTBinaryReader head = HeaderWindow(*segment.m_Table, position, Page::HeaderLength);
    auto page = std::make_unique<Page>();
    page->Index = index;
    // Runs before SetPage, so a page whose head raises is not kept and the next call reads it
    // again.
    page->LoadHeader(head);
    return &extent.SetPage(index, std::move(page));
}

}  // namespace Framework
