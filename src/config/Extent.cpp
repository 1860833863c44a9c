/*
 * Checks an extent's header and owns the pages built for it. GetPage answers null for a page not
 * built yet, and the caller can then build it and hand it to SetPage, which takes ownership. Both
 * go through Holds, so they agree on the valid range.
 */
#include "config/Extent.h"

#include <stdexcept>
#include <string>

#include "config/InvalidNativeConfigFormat.h"
#include "config/NativeConfigTable.h"

namespace Framework {

void Extent::LoadHeader(NCTBinaryReader& reader) {
    const bool read =
        reader.ReadInt(m_ID) && reader.ReadInt(m_OffsetAddr) && reader.ReadInt(m_PageCount);
    if (!read || m_ID <= 0 || m_OffsetAddr < 0 || m_PageCount < 1 ||
        m_PageCount > NCTFormat::kPagesPerExtent) {
        throw InvalidNativeConfigFormat();
    }
    m_Pages = {};
}

bool Extent::Holds(int32_t index) const {
    // The second limit guards the array itself, since m_PageCount is public.
    return index >= 0 && index < m_PageCount && index < NCTFormat::kPagesPerExtent;
}

Page* Extent::GetPage(int32_t index) const {
    if (!Holds(index)) return nullptr;
    return m_Pages[static_cast<size_t>(index)].get();
}

Page& Extent::SetPage(int32_t index, std::unique_ptr<Page> page) {
    if (!Holds(index) || m_Pages[static_cast<size_t>(index)] || !page) {
        throw std::runtime_error("failed to set page " + std::to_string(index));
    }
    // Taken before the move, which leaves page null.
    Page& stored = *page;
    m_Pages[static_cast<size_t>(index)] = std::move(page);
    return stored;
}

void Extent::OnDispose() {
    for (const std::unique_ptr<Page>& page : m_Pages) {
        if (page) page->Dispose();
    }
    m_Pages = {};
}

}  // namespace Framework
