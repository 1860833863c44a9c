#include "config/Page.h"

#include <cstring>
#include <span>
#include <string>

#include "config/InvalidNativeConfigFormat.h"
#include "config/NCTable.h"
#include "config/NativeAsset.h"
#include "config/NativeConfigProfiler.h"
#include "config/NativeConfigTable.h"

namespace Framework {

namespace {

const std::string& TableNameOf(const NativeAsset& asset) {
    static const std::string kNoTable;
    return asset.Table ? asset.Table->Name() : kNoTable;
}

}  // namespace

Page::~Page() {
    Dispose();
}

void Page::LoadHeader(NCTBinaryReader& reader) {
    const bool read = reader.ReadInt(m_ID) && reader.ReadInt(m_OffsetAddr) &&
                      reader.ReadInt(m_Size) && reader.ReadInt(m_RowCount);
    if (!read || m_ID <= 0 || m_OffsetAddr < 0 || m_Size < NCTFormat::kMinPageDataSize ||
        m_RowCount < 1 || m_RowCount > NCTFormat::kRowsPerPage) {
        throw InvalidNativeConfigFormat();
    }
}

bool Page::LoadData(NativeAsset& asset, const std::shared_ptr<LRUCache>& cache) {
    if (m_DataBuff) {
        if (m_DataBuff->IsAlive()) return true;
        UnloadData();  // evicted: its node object goes back to the pool
    }
    // Checked before renting, so a small corrupt file cannot ask for a huge
    // buffer.
    if (int64_t{m_OffsetAddr} + m_Size > asset.Size()) throw InvalidNativeConfigFormat();

    const std::string& tableName = TableNameOf(asset);
    NativeConfigProfiler::SampleDiskIO(tableName, m_Size);
    LRUCache::Node node = cache->Get(m_Size, &asset);
    const std::span<const uint8_t> image =
        asset.Image().subspan(static_cast<size_t>(m_OffsetAddr), static_cast<size_t>(m_Size));
    std::memcpy(node->Data(), image.data(), image.size());

    NativeConfigProfiler::TableGetCache(tableName, node->BufferLength());
    node->OnDisposed = [tableName](LRUCache::CacheNode& disposed) {
        NativeConfigProfiler::TableReturnCache(tableName, disposed.BufferLength());
    };
    m_DataBuff = std::move(node);
    m_Cache = cache;
    return true;
}

bool Page::GetRow(int32_t slot, PageRow& row) {
    row.Clear();
    if (slot < 0 || slot >= m_RowCount || !IsLoaded()) return false;

    // Only the page's own bytes: the rented buffer may be longer, and a row
    // must not reach into whatever lies behind the page data.
    const std::span<const uint8_t> data(m_DataBuff->Buffer(), static_cast<size_t>(m_Size));
    NCTBinaryReader offsets;
    offsets.Open(data, 2 * slot, NCTFormat::kRowOffsetTableSize - 2 * slot);
    uint16_t start = 0;
    uint16_t next = 0;
    offsets.ReadUShort(start);
    const bool last = slot == m_RowCount - 1;
    if (!last) offsets.ReadUShort(next);
    const int32_t end = last ? m_Size - NCTFormat::kRowOffsetTableSize : next;

    row.reader.Open(data, NCTFormat::kRowOffsetTableSize + start, end - start);
    row.pin = m_DataBuff->Pin();
    if (const auto cache = m_Cache.lock()) cache->Access(*m_DataBuff);
    return true;
}

void Page::UnloadData() {
    if (!m_DataBuff) return;
    if (const auto cache = m_Cache.lock()) {
        cache->Return(m_DataBuff);
    } else {
        m_DataBuff->Dispose();
    }
    m_DataBuff.reset();
    m_Cache.reset();
}

void Page::OnDispose() {
    UnloadData();
}

}  // namespace Framework
