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
    m_Pages.Clear();
}

Page* Extent::GetPage(int32_t index) const {
    if (index < 0 || index >= m_PageCount) return nullptr;
    const std::unique_ptr<Page>* page = m_Pages.Find(index);
    return page ? page->get() : nullptr;
}

Page& Extent::SetPage(int32_t index, std::unique_ptr<Page> page) {
    if (index < 0 || index >= m_PageCount || m_Pages.ContainsKey(index) || !page) {
        throw std::runtime_error("failed to set page " + std::to_string(index));
    }
    Page& stored = *page;
    m_Pages.Set(index, std::move(page));
    return stored;
}

void Extent::OnDispose() {
    m_Pages.ForEachValue([](const std::unique_ptr<Page>& page) { page->Dispose(); });
    m_Pages.Clear();
}

}  // namespace Framework
