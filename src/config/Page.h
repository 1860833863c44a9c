#pragma once
// One page of up to 16 rows. Its head comes from the header block; its data
// stays where it is in the table's file image, and a node of the shared page
// cache stands for it while it is loaded: the first read of one of its rows
// loads it, and after the cache has evicted it the next read loads it again.
#include <cstdint>
#include <memory>

#include "config/LRUCache.h"
#include "config/NCTBinaryReader.h"
#include "core/Disposable.h"

namespace Framework {

class NativeAsset;

// The bytes of one row: a reader whose window is exactly the row. The bytes
// are the table's file image, valid as long as the table is open, so an
// eviction of the page while the row is still being decoded takes nothing
// away.
struct PageRow {
    NCTBinaryReader reader;

    void Clear() { reader.Clear(); }
};

class Page : public Disposable {
public:
    static constexpr int32_t HeaderLength = 16;

    ~Page() override;

    // Reads id, data offset, data size and row count; raises
    // InvalidNativeConfigFormat when one is missing or breaks its rule.
    void LoadHeader(NCTBinaryReader& reader);
    // True when the page holds a node that is alive.
    bool IsLoaded() const { return m_DataBuff && m_DataBuff->IsAlive(); }
    // Takes a node of the cache for the page's bytes in the file image (which
    // may evict the least recently used page of any table). Page data outside
    // the image raises InvalidNativeConfigFormat before anything is taken.
    bool LoadData(NativeAsset& asset, const std::shared_ptr<LRUCache>& cache);
    // The row in slot `slot` of a loaded page; false (row cleared) when the
    // page has no such slot or holds no data. Marks the page most recently
    // used in its cache (`cache`, when that is the one it was loaded from).
    // Row offsets that run backwards raise the reader's
    // "invalid parameter, ..." error.
    bool GetRow(int32_t slot, PageRow& row, LRUCache& cache);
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
    // The cache the node came from; the page does not keep it alive. The
    // raw pointer only tells the cache apart, it is never followed.
    std::weak_ptr<LRUCache> m_Cache;
    const LRUCache* m_CacheIdentity = nullptr;
};

}  // namespace Framework
