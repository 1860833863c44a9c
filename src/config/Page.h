#pragma once
// One page of up to 16 rows. Its head comes from the header block; its data
// is copied from the file image into a buffer of the shared page cache when
// a row of it is first read, and read again from the image after the cache
// has evicted it.
#include <cstdint>
#include <memory>

#include "config/LRUCache.h"
#include "config/NCTBinaryReader.h"
#include "core/Disposable.h"

namespace Framework {

class NativeAsset;

// The bytes of one row: a reader whose window is exactly the row, and a share
// of the page buffer under it, so the bytes stay valid even if the page is
// evicted while the row is still being decoded.
struct PageRow {
    NCTBinaryReader reader;
    LRUCache::SharedBuffer pin;

    void Clear() {
        reader.Clear();
        pin.reset();
    }
};

class Page : public Disposable {
public:
    static constexpr int32_t HeaderLength = 16;

    ~Page() override;

    // Reads id, data offset, data size and row count; raises
    // InvalidNativeConfigFormat when one is missing or breaks its rule.
    void LoadHeader(NCTBinaryReader& reader);
    // True when the page holds a node whose buffer is alive.
    bool IsLoaded() const { return m_DataBuff && m_DataBuff->IsAlive(); }
    // Copies the page data from the file image into a node of the cache (which
    // may evict the least recently used page of any table). Page data outside
    // the image raises InvalidNativeConfigFormat before anything is rented.
    bool LoadData(NativeAsset& asset, const std::shared_ptr<LRUCache>& cache);
    // The row in slot `slot` of a loaded page; false (row cleared) when the
    // page has no such slot or holds no data. Marks the page most recently
    // used. Row offsets that run backwards raise the reader's
    // "invalid parameter, ..." error.
    bool GetRow(int32_t slot, PageRow& row);
    // Gives the node back to the cache and forgets it.
    void UnloadData();

    int32_t m_ID = 0;
    int32_t m_OffsetAddr = 0;  // file offset of the page data
    int32_t m_RowCount = 0;
    int32_t m_Size = 0;  // page data size in bytes
    LRUCache::Node m_DataBuff;
    int32_t Index = 0;

protected:
    void OnDispose() override;

private:
    // The cache the node came from; the page does not keep it alive.
    std::weak_ptr<LRUCache> m_Cache;
};

}  // namespace Framework
