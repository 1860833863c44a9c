#include "config/Page.h"

#include <cstring>
#include <span>

#include "config/InvalidNativeConfigFormat.h"
#include "config/NCTable.h"
#include "config/NativeAsset.h"
#include "config/NativeConfigProfiler.h"
#include "config/NativeConfigTable.h"

namespace Framework {

namespace {

NativeConfigProfiler::TableProfilerInfo* ProfilerRecordOf(const NativeAsset* asset) {
    return asset && asset->Table ? asset->Table->ProfilerRecord() : nullptr;
}

// A page node's OnDisposed: the owner's table gives its cache share back. It
// captures nothing, so setting it allocates nothing.
void ReturnCacheShare(LRUCache::CacheNode& node) {
    NativeConfigProfiler::TableReturnCache(
        ProfilerRecordOf(static_cast<const NativeAsset*>(node.OwnerData)), node.BufferLength());
}

uint16_t ReadU16(const uint8_t* at) {
    uint16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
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
    if (m_OffsetAddr < 0 || m_Size < 0 || int64_t{m_OffsetAddr} + m_Size > asset.Size()) {
        throw InvalidNativeConfigFormat();
    }

    const std::span<const uint8_t> bytes =
        asset.Image().subspan(static_cast<size_t>(m_OffsetAddr), static_cast<size_t>(m_Size));
    NativeConfigProfiler::TableProfilerInfo* record = ProfilerRecordOf(&asset);
    NativeConfigProfiler::SampleDiskIO(record, m_Size);
    LRUCache::Node node = cache->Get(bytes, &asset);
    NativeConfigProfiler::TableGetCache(record, node->BufferLength());
    node->OnDisposed = &ReturnCacheShare;
    m_DataBuff = std::move(node);
    m_Cache = cache;
    m_CacheIdentity = cache.get();
    return true;
}

bool Page::GetRow(int32_t slot, PageRow& row, LRUCache& cache) {
    row.Clear();
    if (slot < 0 || slot >= m_RowCount || !IsLoaded()) return false;

    // Only the page's own bytes: a row must not reach into whatever lies
    // behind the page data. The row offset table (16 uint16) always fits,
    // a page's data being at least that long.
    const uint8_t* data = m_DataBuff->Buffer();
    const int32_t start = ReadU16(data + 2 * slot);
    const bool last = slot == m_RowCount - 1;
    const int32_t end =
        last ? m_Size - NCTFormat::kRowOffsetTableSize : ReadU16(data + 2 * slot + 2);

    row.reader.Open(std::span(data, static_cast<size_t>(m_Size)),
                    NCTFormat::kRowOffsetTableSize + start, end - start);
    if (&cache == m_CacheIdentity && !m_Cache.expired()) {
        cache.Access(*m_DataBuff);
    } else if (const auto own = m_Cache.lock()) {
        own->Access(*m_DataBuff);
    }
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
    m_CacheIdentity = nullptr;
}

void Page::OnDispose() {
    UnloadData();
}

}  // namespace Framework
