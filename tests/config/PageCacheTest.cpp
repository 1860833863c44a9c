// The shared page cache, row addressing over extents and pages, and the
// decoding of a row into a script table.
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/Extent.h"
#include "config/InvalidNativeConfigFormat.h"
#include "config/LRUCache.h"
#include "config/NCTable.h"
#include "config/NativeConfigProfiler.h"
#include "config/Page.h"
#include "config/RowAccess.h"
#include "config/RowDecoder.h"
#include "config/TableImageBuilder.h"
#include "core/SharedBytePool.h"
#include "native/ModuleSupport.h"

namespace {

using Framework::LRUCache;
using Framework::PageRow;
using Framework::RowAccess;
using TableImage::Builder;
using TableImage::FieldType;
using TableImage::Value;

// Counted in nodes, one per page, not in bytes. The eviction tests are sized to pass this limit by
// exactly one page: 65 pages of one table, or 40 and 25 pages of two.
constexpr int32_t kCapacity = 64;

// Bytes for cache nodes to stand for.
std::span<const uint8_t> Bytes(size_t count) {
    // Static, because the returned spans must stay valid after the call. Each call gives a view
    // from the same first byte, and count must not exceed 4096, since first() past the end is
    // undefined.
    static const std::vector<uint8_t> bytes(4096, 0x5A);
    return std::span(bytes).first(count);
}

// ---- the cache on its own ---------------------------------------------------

TEST(LRUCacheTest, EvictsTheLeastRecentlyUsedNodeBeyondCapacity) {
    LRUCache cache(kCapacity);
    std::vector<LRUCache::Node> nodes;
    std::vector<int> disposed;
    // The bound is inclusive, so 65 nodes are requested and the last Get evicts node 0. Each
    // callback is set right after its Get and is therefore in place before its node can be pushed
    // out.
    for (int i = 0; i <= kCapacity; ++i) {
        nodes.push_back(cache.Get(Bytes(40), nullptr));
        nodes.back()->OnDisposed = [&disposed, i](LRUCache::CacheNode&) { disposed.push_back(i); };
    }
    EXPECT_EQ(cache.Count(), kCapacity);
    EXPECT_FALSE(nodes[0]->IsAlive());
    EXPECT_EQ(disposed, std::vector<int>{0});

    // After the first eviction node 1 is the oldest. Touching it moves node 2 into that place, so
    // the next Get takes node 2, and the disposal list reads 0, 2.
    cache.Access(*nodes[1]);
    nodes.push_back(cache.Get(Bytes(40), nullptr));
    EXPECT_TRUE(nodes[1]->IsAlive()) << "a touched node must survive the next eviction";
    EXPECT_FALSE(nodes[2]->IsAlive());
    EXPECT_EQ(disposed, (std::vector<int>{0, 2}));
    EXPECT_EQ(cache.Count(), kCapacity);
}

TEST(LRUCacheTest, AnEvictedNodeIsRecycledOnlyAfterItsPageReturnsIt) {
    LRUCache cache(2);
    const LRUCache::Node first = cache.Get(Bytes(32), nullptr);
    cache.Get(Bytes(32), nullptr);
    cache.Get(Bytes(32), nullptr);  // evicts `first`, which its page still holds
    ASSERT_FALSE(first->IsAlive());

    // This Get pushes out the second node as well. Two evicted nodes now exist but neither has
    // been returned, so the cache has to make a new one.
    const LRUCache::Node fresh = cache.Get(Bytes(32), nullptr);
    EXPECT_NE(fresh, first) << "a node still referred to by its page must not be handed out";

    // Returning a node that was already evicted is the page's promise that it no longer uses the
    // handle. `first` is the one node returned so far, which is why the next Get must yield
    // exactly that one.
    cache.Return(first);
    const LRUCache::Node recycled = cache.Get(Bytes(32), nullptr);
    EXPECT_EQ(recycled, first);
    EXPECT_TRUE(recycled->IsAlive());
    EXPECT_EQ(recycled->OnDisposed, nullptr) << "a recycled node carries no old callback";
}

TEST(LRUCacheTest, ReturnDisposesOnceAndUnlinks) {
    LRUCache cache(4);
    const LRUCache::Node node = cache.Get(Bytes(100), nullptr);
    int calls = 0;
    // The callback has to run before the node drops its view: inside it the length is still at
    // least 100, while after Return the node reports size 0.
    node->OnDisposed = [&calls](LRUCache::CacheNode& n) {
        ++calls;
        EXPECT_GE(n.BufferLength(), 100) << "the callback still sees the buffer";
    };
    EXPECT_GE(node->BufferLength(), 100);
    cache.Return(node);
    // Returning null must pass quietly and must not run the callback a second time, so calls stays
    // at 1.
    cache.Return(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_FALSE(node->IsAlive());
    EXPECT_EQ(node->Size(), 0);
}

TEST(LRUCacheTest, ANodeIsAViewOnItsBytesCountedAsAPooledBuffer) {
    LRUCache cache(1);
    const std::span<const uint8_t> bytes = Bytes(100);
    const LRUCache::Node node = cache.Get(bytes, nullptr);
    EXPECT_EQ(node->Buffer(), bytes.data()) << "nothing is copied";
    EXPECT_EQ(node->Size(), 100);
    // The length is what a pooled buffer for 100 bytes would have, rounded up to 128, although the
    // node merely views the caller's bytes. Size() keeps the exact 100.
    EXPECT_EQ(node->BufferLength(), 128);

    // With a capacity of one, a second Get is enough to evict the node.
    cache.Get(Bytes(64), nullptr);  // evicts
    ASSERT_FALSE(node->IsAlive());
    EXPECT_EQ(node->Buffer(), nullptr);
    EXPECT_EQ(node->BufferLength(), 0);
    EXPECT_EQ(bytes[99], 0x5A) << "an eviction leaves the bytes alone";
}

TEST(LRUCacheTest, PooledLengthIsWhatTheSharedPoolHandsOut) {
    // Many of the sizes lie on or right beside a power of two, such as 16 and 17 or 4096 and 4097,
    // where a rounding mistake would show. The pool itself is the reference, so PooledLength must
    // change together with it.
    for (int32_t size : {1, 15, 16, 17, 32, 33, 100, 1000, 4096, 4097, 65535, 1 << 20}) {
        SharedBytePool::Buffer buffer = SharedBytePool::Shared().Rent(static_cast<size_t>(size));
        EXPECT_EQ(LRUCache::PooledLength(size), static_cast<int32_t>(buffer.size()))
            << "size " << size;
        SharedBytePool::Shared().Return(std::move(buffer));
    }
    EXPECT_EQ(LRUCache::PooledLength(0), 0);
}

TEST(LRUCacheTest, DisposeGivesEveryBufferUp) {
    LRUCache cache(8);
    std::vector<LRUCache::Node> nodes;
    int disposed = 0;
    for (int i = 0; i < 5; ++i) {
        nodes.push_back(cache.Get(Bytes(32), nullptr));
        nodes.back()->OnDisposed = [&disposed](LRUCache::CacheNode&) { ++disposed; };
    }
    // Five nodes stay below the capacity of eight, so nothing was evicted earlier and all five
    // callbacks counted here come from Dispose.
    cache.Dispose();
    EXPECT_EQ(disposed, 5);
    EXPECT_EQ(cache.Count(), 0);
    for (const auto& node : nodes) EXPECT_FALSE(node->IsAlive());
}

// ---- rows over extents and pages --------------------------------------------

// A table whose single INT field holds the row's own number.
std::vector<uint8_t> NumberedTable(int32_t rows, const std::string& name = "numbers") {
    Builder builder({{"n", FieldType::INT, 4}});
    builder.Name(name);
    // Row numbers start at 1 and row r stores r, so a lookup that lands on a wrong row shows up as
    // a wrong value.
    for (int32_t r = 1; r <= rows; ++r) builder.Row({int64_t{r}});
    return builder.Build();
}

int32_t ReadNumber(PageRow& row) {
    int32_t value = 0;
    // Reading moves the row's reader on by 4 bytes. A second call on the same PageRow would
    // continue behind the number instead of repeating it.
    EXPECT_TRUE(row.reader.ReadInt(value));
    return value;
}

class RowAccessTest : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so Count and LoadCount start from an empty
    // cache every time.
    std::shared_ptr<LRUCache> cache = std::make_shared<LRUCache>(kCapacity);

    int32_t Number(Framework::NCTable& table, int32_t rowNumber) {
        PageRow row;
        // The -1 for a missing row can't be mistaken for content, because stored numbers start at
        // 1. Several tests ignore the result and call this just to load or touch a page.
        if (!RowAccess::GetRow(*table.DataSegment(), rowNumber, cache, row)) return -1;
        return ReadNumber(row);
    }
};

TEST_F(RowAccessTest, RowsAreAddressedAcrossExtentsAndPages) {
    // 1100 rows fill extent 0 with 64 pages of 16 rows and leave 76 for extent 1: four full pages
    // and a fifth with 12. Row 1100 is index 75 there, so page 4, slot 11.
    const auto table = TableImage::Open(NumberedTable(1100));
    for (int32_t r : {1, 16, 17, 1023, 1024, 1025, 1040, 1041, 1100}) {
        EXPECT_EQ(Number(*table, r), r) << "row " << r;
    }
    // Row 1024 is the last slot of the last page of extent 0; 1025 opens extent 1.
    auto& extents = table->DataSegment()->m_Extents;
    ASSERT_EQ(extents.size(), 2u);
    const auto* first = static_cast<Framework::Extent*>(extents.at(0).get());
    EXPECT_NE(first->GetPage(63), nullptr);
    EXPECT_EQ(first->GetPage(63)->m_RowCount, 16);
    const auto* second = static_cast<Framework::Extent*>(extents.at(1).get());
    EXPECT_EQ(second->m_PageCount, 5);
    EXPECT_EQ(second->GetPage(4)->m_RowCount, 12);
}

TEST_F(RowAccessTest, RowsThatDoNotExistAreNotFound) {
    const auto table = TableImage::Open(NumberedTable(100));
    // The 100 rows end with 4 rows on the seventh page. Rows 101 and 112 thus fall into unused
    // slots of a page that exists, 1025 needs a second extent, and INT32_MIN would overflow if 1
    // were subtracted from it unchecked.
    for (int32_t r : {0, -1, 101, 112, 1025, 40000, INT32_MIN, INT32_MAX}) {
        PageRow row;
        EXPECT_FALSE(RowAccess::GetRow(*table->DataSegment(), r, cache, row)) << "row " << r;
        // A failed lookup must leave the row with nothing to read.
        EXPECT_EQ(row.reader.Available(), 0);
    }
}

TEST_F(RowAccessTest, EachRowWindowEndsWhereTheNextRowStarts) {
    Builder builder({{"s", FieldType::STRING, 0}});
    // Row i + 1 holds i * 3 letters, so no two windows are equally long. With the 4-byte length in
    // front, row 1 has 4 bytes available although its text is empty, and row 20 has 4 + 57 = 61.
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i)
        texts.push_back(std::string(static_cast<size_t>(i * 3), static_cast<char>('a' + i)));
    for (const auto& text : texts) builder.Row({text});
    const auto table = TableImage::Open(builder.Build());

    for (int i = 0; i < 20; ++i) {
        PageRow row;
        ASSERT_TRUE(RowAccess::GetRow(*table->DataSegment(), i + 1, cache, row));
        // Rows 16 and 20 are the last of their pages: their window runs to the page end.
        EXPECT_EQ(row.reader.Available(), 4 + static_cast<int32_t>(texts[i].size()))
            << "row " << i + 1;
        std::string value;
        EXPECT_TRUE(row.reader.ReadString(value));
        EXPECT_EQ(value, texts[i]);
    }
}

TEST_F(RowAccessTest, SixtyFivePagesEvictTheLeastRecentlyTouchedOne) {
    const auto table = TableImage::Open(NumberedTable(65 * 16));
    // Page 0 starts at row 1, page 1 at row 17. Page 64 starts at row 1025 and so already belongs
    // to the second extent.
    auto page = [&](int32_t p) { return p * 16 + 1; };  // first row of page p

    for (int32_t p = 0; p < kCapacity; ++p) ASSERT_EQ(Number(*table, page(p)), page(p));
    EXPECT_EQ(cache->LoadCount(), 64);
    EXPECT_EQ(Number(*table, page(0) + 5), page(0) + 5);  // touching any row protects the page
    EXPECT_EQ(cache->LoadCount(), 64);

    // The cache is full and page 1 is the oldest since page 0 was touched again, so this load
    // costs page 1 its place.
    EXPECT_EQ(Number(*table, page(64)), page(64));
    EXPECT_EQ(cache->Count(), kCapacity);
    EXPECT_EQ(cache->LoadCount(), 65);

    EXPECT_EQ(Number(*table, page(0)), page(0));
    EXPECT_EQ(cache->LoadCount(), 65) << "page 0 was touched after page 1 and must be cached";
    EXPECT_EQ(Number(*table, page(1) + 3), page(1) + 3);
    EXPECT_EQ(cache->LoadCount(), 66) << "page 1 was evicted and is read again from the image";
}

TEST_F(RowAccessTest, TablesShareOneCache) {
    const auto a = TableImage::Open(NumberedTable(40 * 16, "a"));
    const auto b = TableImage::Open(NumberedTable(25 * 16, "b"));
    for (int32_t p = 0; p < 40; ++p) Number(*a, p * 16 + 1);
    for (int32_t p = 0; p < 25; ++p) Number(*b, p * 16 + 1);
    EXPECT_EQ(cache->Count(), kCapacity);

    // a's first page went; b's pages and a's others stay.
    const int64_t loads = cache->LoadCount();
    // Both reads must be hits. Row 17 lies on a's second page, the next one to go, so an eviction
    // too many would show up here as an extra load.
    Number(*b, 1);
    Number(*a, 17);
    EXPECT_EQ(cache->LoadCount(), loads);
    Number(*a, 1);
    EXPECT_EQ(cache->LoadCount(), loads + 1);
}

TEST_F(RowAccessTest, ARowHeldWhileItsPageIsEvictedStaysReadable) {
    const auto table = TableImage::Open(NumberedTable(65 * 16));
    PageRow held;
    ASSERT_TRUE(RowAccess::GetRow(*table->DataSegment(), 5, cache, held));
    // Row 5 sits on page 0. The loop loads 64 further pages, exactly enough to push page 0 out.
    for (int32_t p = 1; p <= kCapacity; ++p) Number(*table, p * 16 + 1);

    const auto* extent =
        static_cast<Framework::Extent*>(table->DataSegment()->m_Extents.at(0).get());
    ASSERT_FALSE(extent->GetPage(0)->IsLoaded());
    // The reader looks into the table's own image and not into memory owned by the cache node, so
    // losing the node takes no bytes away from it. The table has to stay open for this.
    EXPECT_EQ(ReadNumber(held), 5);
}

TEST_F(RowAccessTest, DisposingATableGivesItsPagesBackToTheCache) {
    const auto kept = TableImage::Open(NumberedTable(3 * 16, "kept"));
    const auto dropped = TableImage::Open(NumberedTable(5 * 16, "dropped"));
    for (int32_t p = 0; p < 3; ++p) Number(*kept, p * 16 + 1);
    for (int32_t p = 0; p < 5; ++p) Number(*dropped, p * 16 + 1);
    ASSERT_EQ(cache->Count(), 8);
    // The profiler's records are shared by the whole process and keyed by table name. That is why
    // tests that check them give their tables names of their own.
    const auto& infos = Framework::NativeConfigProfiler::Infos();
    ASSERT_TRUE(infos.contains("dropped"));
    EXPECT_EQ(infos.at("dropped").CacheCount, 5);

    dropped->Dispose();
    EXPECT_EQ(cache->Count(), 3);
    // The record outlives the table: disposal brings its cache figures back to zero but leaves the
    // entry in place, so the reference taken above still works.
    EXPECT_EQ(infos.at("dropped").CacheCount, 0);
    EXPECT_EQ(infos.at("dropped").CacheTotalBytes, 0);
    EXPECT_EQ(Number(*kept, 17), 17);
}

TEST_F(RowAccessTest, RowsAreReadInPlaceInTheFileImage) {
    const auto table = TableImage::Open(NumberedTable(40));
    const std::span<const uint8_t> image = table->NativeAsset()->Image();
    for (int32_t r : {1, 16, 17, 40}) {
        PageRow row;
        ASSERT_TRUE(RowAccess::GetRow(*table->DataSegment(), r, cache, row));
        // The address has to be taken before ReadNumber, which moves Position forward.
        const uint8_t* at = row.reader.Buffer().data() + row.reader.Position();
        EXPECT_TRUE(at >= image.data() && at + 4 <= image.data() + image.size())
            << "row " << r << " was copied out of the image";
        EXPECT_EQ(ReadNumber(row), r);
    }
}

TEST_F(RowAccessTest, TheStatisticsCountEachLoadedPageAsAPooledBufferOfItsSize) {
    // Twenty full pages and one with 3 rows: the short last page keeps the sums below from being a
    // single page size times 21.
    const auto table = TableImage::Open(NumberedTable(20 * 16 + 3, "counted"));
    const auto& info = Framework::NativeConfigProfiler::Infos().at("counted");
    // Opening the table may already have counted reads, so the disk figures are compared as
    // differences. The cache figures are compared as they stand, because no page of this table has
    // been cached yet.
    const int32_t readsBefore = info.DiskIOTimes;
    const int32_t bytesBefore = info.DiskIOTotalBytes;
    int32_t pageBytes = 0;
    int32_t pooledBytes = 0;
    for (int32_t p = 0; p < 21; ++p) {
        Number(*table, p * 16 + 1);
        const auto* extent =
            static_cast<Framework::Extent*>(table->DataSegment()->m_Extents.at(0).get());
        const int32_t size = extent->GetPage(p)->m_Size;
        pageBytes += size;
        // Rented just to learn how long the pool's buffer for this size is, and handed straight
        // back.
        SharedBytePool::Buffer buffer = SharedBytePool::Shared().Rent(static_cast<size_t>(size));
        pooledBytes += static_cast<int32_t>(buffer.size());
        SharedBytePool::Shared().Return(std::move(buffer));
    }
    EXPECT_EQ(info.DiskIOTimes - readsBefore, 21);
    EXPECT_EQ(info.DiskIOTotalBytes - bytesBefore, pageBytes);
    EXPECT_EQ(info.CacheCount, 21);
    EXPECT_EQ(info.CacheTotalBytes, pooledBytes);
}

TEST_F(RowAccessTest, StatisticsGoToTheRecordThatHoldsTheTablesNameNow) {
    const auto table = TableImage::Open(NumberedTable(3 * 16, "renewed"));
    Number(*table, 1);
    // Drops the records while the table stays open. The table must cope with having no record and
    // must not keep counting into the old one.
    Framework::NativeConfigProfiler::Dispose();
    Number(*table, 17);  // no record: counted nowhere
    EXPECT_FALSE(Framework::NativeConfigProfiler::Infos().contains("renewed"));

    // Opening a second table of the same name creates the new record; none of its rows are read.
    const auto again = TableImage::Open(NumberedTable(3 * 16, "renewed"));
    const auto& info = Framework::NativeConfigProfiler::Infos().at("renewed");
    const int32_t reads = info.DiskIOTimes;
    // Row 33 lies on the third page, which has not been loaded yet, so this is a real read.
    // CacheCount is 1 and not 3, because the two pages loaded earlier were never counted in the
    // new record.
    Number(*table, 33);  // the first table's page, counted under its name's new record
    EXPECT_EQ(info.DiskIOTimes, reads + 1);
    EXPECT_EQ(info.CacheCount, 1);
}

// ---- malformed extents and pages --------------------------------------------

struct HeadPatch {
    const char* what;
    int32_t at;  // byte offset inside the extent record
    int32_t value;
};

// Googletest finds this overload by argument lookup and uses it to print the parameter; without it
// a failure would show the struct's raw bytes.
void PrintTo(const HeadPatch& p, std::ostream* os) {
    *os << p.what;
}

class MalformedHeadTest : public RowAccessTest, public ::testing::WithParamInterface<HeadPatch> {};

TEST_P(MalformedHeadTest, RaisesInvalidFormat) {
    std::vector<uint8_t> image = NumberedTable(20);
    // The intact image is opened once just to learn where the extent table starts, so the test
    // need not repeat the builder's layout.
    const int32_t extentTable = TableImage::Open(image)->DataSegment()->m_ExtentsOffsetAddr;
    // The extent table's offset counts from 4 bytes into the image, hence the + 4. Offset 28 is
    // the second page's head, 12 bytes of extent head plus one 16-byte page head, and row 17 is
    // the first row that needs that page.
    std::memcpy(image.data() + 4 + extentTable + GetParam().at, &GetParam().value, 4);
    PageRow row;
    // A page count past the header block already fails the open.
    EXPECT_THROW(RowAccess::GetRow(*TableImage::Open(image)->DataSegment(), 17, cache, row),
                 Framework::InvalidNativeConfigFormat)
        << GetParam().what;
    // The heads must be checked before the cache is asked for a node; otherwise a refused page
    // would take up a place.
    EXPECT_EQ(cache->Count(), 0) << "nothing is rented for a malformed page";
}

// Extent head: id, offset, page count; second page head at 12 + 16: id, data
// offset, data size, row count.
INSTANTIATE_TEST_SUITE_P(
    Heads, MalformedHeadTest,
    ::testing::Values(HeadPatch{"extent id 0", 0, 0}, HeadPatch{"extent offset -1", 4, -1},
                      HeadPatch{"page count 65", 8, 65}, HeadPatch{"page count 0", 8, 0},
                      HeadPatch{"page id 0", 28, 0}, HeadPatch{"data offset -1", 32, -1},
                      HeadPatch{"data size 31", 36, 31}, HeadPatch{"row count 0", 40, 0},
                      HeadPatch{"row count 17", 40, 17},
                      HeadPatch{"data past the file", 32, 1 << 20},
                      HeadPatch{"data size past the file", 36, 0x7FFFFFF0}),
    [](const auto& info) { return TableImage::CaseName(info.param.what); });

TEST_F(RowAccessTest, AnExtentCountBeyondTheHeaderIsAFormatError) {
    const auto table = TableImage::Open(NumberedTable(20));
    // An extent that the header block does not hold, near and far (its
    // position then no longer fits 32 bits).
    table->DataSegment()->m_ExtentsCount = INT32_MAX;
    // With the count raised, the lookup's limit on extents no longer stops these rows. They ask
    // for extents 1500000 and 2097151, so it is the check against the header block that has to
    // refuse them.
    for (int32_t row : {1500000 * 1024 + 1, INT32_MAX}) {
        PageRow out;
        EXPECT_THROW(RowAccess::GetRow(*table->DataSegment(), row, cache, out),
                     Framework::InvalidNativeConfigFormat)
            << "row " << row;
    }
}

TEST_F(RowAccessTest, RowOffsetsRunningBackwardsAreRefused) {
    std::vector<uint8_t> image = NumberedTable(3);
    const auto probe = TableImage::Open(image);
    PageRow row;
    ASSERT_TRUE(RowAccess::GetRow(*probe->DataSegment(), 1, cache, row));
    const auto* extent =
        static_cast<Framework::Extent*>(probe->DataSegment()->m_Extents.at(0).get());
    // Reading row 1 brought the page in, and its head now tells where the data lies. This offset
    // counts from the first byte of the image, without the + 4 that the extent table needs.
    const int32_t pageData = extent->GetPage(0)->m_OffsetAddr;

    const uint16_t backwards = 2;  // row 3 now starts before row 2 does
    // Row starts are 2-byte entries at the front of the page data, so row 3's entry is at byte 4.
    std::memcpy(image.data() + pageData + 2 * 2, &backwards, 2);
    const auto table = TableImage::Open(image);
    // Row 2 is the one to ask for: its end is taken from row 3's start, which would give it a
    // negative length. The error is std::invalid_argument here, not the format error raised for
    // damaged page heads.
    EXPECT_THROW(RowAccess::GetRow(*table->DataSegment(), 2, cache, row), std::invalid_argument);
}

TEST_F(RowAccessTest, ARowWindowNeverReachesPastItsPageData) {
    std::vector<uint8_t> image = NumberedTable(2);
    const auto probe = TableImage::Open(image);
    PageRow row;
    ASSERT_TRUE(RowAccess::GetRow(*probe->DataSegment(), 1, cache, row));
    const auto* page =
        static_cast<Framework::Extent*>(probe->DataSegment()->m_Extents.at(0).get())->GetPage(0);
    // Row 1 claims to run far past the page's 40 bytes, into whatever the
    // pooled buffer holds behind them.
    const uint16_t far = 60000;
    // Byte 2 holds the start of row 2, which is also the end of row 1.
    std::memcpy(image.data() + page->m_OffsetAddr + 2, &far, 2);
    const auto table = TableImage::Open(image);
    // An end that lies too far out is cut back to the page's end and is not an error. Row 1's
    // window then covers both rows, 8 bytes, so two reads succeed and the third fails.
    ASSERT_TRUE(RowAccess::GetRow(*table->DataSegment(), 1, cache, row));
    EXPECT_EQ(ReadNumber(row), 1);
    int32_t beyond = 0;
    EXPECT_TRUE(row.reader.ReadInt(beyond));  // row 2's bytes: still page data
    EXPECT_FALSE(row.reader.ReadInt(beyond)) << "read past the page data";
}

// ---- decoding into a script table ---------------------------------------------

struct LuaState {
    lua_State* L = luaL_newstate();
    ~LuaState() { lua_close(L); }
};

struct DecodeContext {
    // Not owned: the segment belongs to the NCTable, so the table must outlive any call made with
    // this context.
    Framework::SegmentData* segment;
    std::shared_ptr<LRUCache> cache;
};

int DecodeRow(lua_State* L) {
    // The context travels as a light userdata in the closure's first upvalue. Lua stores the bare
    // pointer and does not keep the object behind it alive.
    auto* context = static_cast<DecodeContext*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Framework::RowDecoder::GetRow(L, *context->segment, context->cache);
}

// What the script module does around the decoder: host failures become
// script errors with a prefix.
constexpr char kHostPrefix[] = "host: ";
// The prefix is a template argument, and a string literal can't be one, hence the named array
// above.
constexpr lua_CFunction DecodeThunk = &Native::Guarded<kHostPrefix, &DecodeRow>;

class RowDecoderTest : public ::testing::Test {
protected:
    LuaState lua;
    std::shared_ptr<LRUCache> cache = std::make_shared<LRUCache>(kCapacity);
    std::shared_ptr<Framework::NCTable> table;
    // Copies the cache pointer, so it must be declared after `cache`: members are initialised in
    // order of declaration. The segment stays null until Use is called, which has to come before
    // Decode.
    DecodeContext context{nullptr, cache};

    void Use(const std::vector<uint8_t>& image) {
        table = TableImage::Open(image);
        context.segment = table->DataSegment();
    }

    // Calls GetRow(handle, cache, row) with a fresh cache table; on success
    // leaves the row table and the cache table on the stack (row on top).
    std::string Decode(lua_Integer row) {
        lua_settop(lua.L, 0);
        lua_newtable(lua.L);  // the script's cache table, stack slot 1
        lua_pushlightuserdata(lua.L, &context);
        lua_pushcclosure(lua.L, DecodeThunk, 1);
        // The handle argument is nil throughout; the context in the upvalue tells the decoder
        // which table to read.
        lua_pushnil(lua.L);
        // A second reference to the cache table goes in as the argument. The call consumes that
        // one, and slot 1 still holds the table for the test to inspect.
        lua_pushvalue(lua.L, 1);
        lua_pushinteger(lua.L, row);
        if (lua_pcall(lua.L, 3, 1, 0) == LUA_OK) return {};
        // The text is copied before the stack is cleared, because Lua may free a string once
        // nothing refers to it.
        std::string message = lua_tostring(lua.L, -1);
        lua_settop(lua.L, 0);
        return message;
    }
};

TEST_F(RowDecoderTest, EveryTypeDecodesFieldForField) {
    Builder builder({{"i8", FieldType::INT, 1},
                     {"i16", FieldType::INT, 2},
                     {"i32", FieldType::INT, 4},
                     {"i64", FieldType::INT, 8},
                     {"f", FieldType::FLOAT, 0},
                     {"s", FieldType::STRING, 0},
                     {"b", FieldType::BOOL, 0},
                     {"t", FieldType::TEXT, 0},
                     {"ia", FieldType::INT_ARRAY, 2},
                     {"fa", FieldType::FLOAT_ARRAY, 0},
                     {"sa", FieldType::STRING_ARRAY, 0},
                     {"ba", FieldType::BOOL_ARRAY, 0},
                     {"ta", FieldType::TEXT_ARRAY, 0},
                     {"big", FieldType::BIG_INT, 0},
                     {"empty", FieldType::INT_ARRAY, 8}});
    // The length is given because a std::string built from the bare literal would end at the zero
    // byte.
    const std::string binary("\xff\x00z\xc3\xa9", 5);  // raw bytes, a zero inside
    // This row holds the lower bound of each integer width and the next row the upper one, so a
    // wrong width or lost sign shows. The field called "empty" is empty just in this row; the next
    // stores one item in it.
    builder.Row({int64_t{-128}, int64_t{-32768}, int64_t{INT32_MIN}, int64_t{INT64_MIN}, 1.5,
                 std::string(""), true, binary, std::vector<int64_t>{-1, 0, 32767},
                 std::vector<double>{0.25, -2.0}, std::vector<std::string>{"x", ""},
                 std::vector<bool>{true, false, true}, std::vector<std::string>{binary},
                 std::vector<int64_t>{INT64_MAX, -7}, std::vector<int64_t>{}});
    builder.Row({int64_t{127}, int64_t{32767}, int64_t{INT32_MAX}, int64_t{INT64_MAX}, -0.125,
                 std::string("hello"), false, std::string("text"), std::vector<int64_t>{},
                 std::vector<double>{}, std::vector<std::string>{}, std::vector<bool>{},
                 std::vector<std::string>{}, std::vector<int64_t>{}, std::vector<int64_t>{1}});
    Use(builder.Build());

    ASSERT_EQ(Decode(1), "");
    lua_State* L = lua.L;
    ASSERT_TRUE(lua_istable(L, -1));
    EXPECT_EQ(lua_rawlen(L, -1), 15u);
    // These helpers read field k of the table on top of the stack and pop what they pushed, so the
    // table is on top again afterwards. That is what lets them work both on the row and, inside
    // inArray, on a nested array.
    auto integerAt = [L](int k) {
        lua_rawgeti(L, -1, k);
        // Checks the integer subtype, which a float such as 1.0 would fail. This matters for the
        // 64-bit bounds, which a float can't all hold exactly.
        EXPECT_TRUE(lua_isinteger(L, -1)) << "field " << k;
        const lua_Integer value = lua_tointeger(L, -1);
        lua_pop(L, 1);
        return value;
    };
    auto stringAt = [L](int k) {
        lua_rawgeti(L, -1, k);
        // The type is compared directly because lua_isstring also accepts numbers. Taking the
        // length from lua_tolstring keeps bytes behind an embedded zero.
        EXPECT_EQ(lua_type(L, -1), LUA_TSTRING) << "field " << k;
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        std::string value(text ? text : "", length);
        lua_pop(L, 1);
        return value;
    };
    auto numberAt = [L](int k) {
        lua_rawgeti(L, -1, k);
        EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER) << "field " << k;
        const lua_Number value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    };
    auto boolAt = [L](int k) {
        lua_rawgeti(L, -1, k);
        // lua_toboolean turns any value but nil and false into true, so the type has to be checked
        // first.
        EXPECT_EQ(lua_type(L, -1), LUA_TBOOLEAN) << "field " << k;
        const bool value = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return value;
    };
    // Enters the array at field k for `check`, which sees it on top.
    auto inArray = [L](int k, size_t length, auto check) {
        lua_rawgeti(L, -1, k);
        ASSERT_TRUE(lua_istable(L, -1)) << "field " << k;
        EXPECT_EQ(lua_rawlen(L, -1), length) << "field " << k;
        check();
        lua_pop(L, 1);
    };

    EXPECT_EQ(integerAt(1), -128);
    EXPECT_EQ(integerAt(2), -32768);
    EXPECT_EQ(integerAt(3), INT32_MIN);
    EXPECT_EQ(integerAt(4), INT64_MIN);
    EXPECT_EQ(numberAt(5), 1.5);
    EXPECT_EQ(stringAt(6), "");
    EXPECT_TRUE(boolAt(7));
    EXPECT_EQ(stringAt(8), binary);
    inArray(9, 3, [&] {
        EXPECT_EQ(integerAt(1), -1);
        EXPECT_EQ(integerAt(2), 0);
        EXPECT_EQ(integerAt(3), 32767);
    });
    inArray(10, 2, [&] {
        EXPECT_EQ(numberAt(1), 0.25);
        EXPECT_EQ(numberAt(2), -2.0);
    });
    inArray(11, 2, [&] {
        EXPECT_EQ(stringAt(1), "x");
        EXPECT_EQ(stringAt(2), "");
    });
    inArray(12, 3, [&] {
        EXPECT_TRUE(boolAt(1));
        EXPECT_FALSE(boolAt(2));
        EXPECT_TRUE(boolAt(3));
    });
    inArray(13, 1, [&] { EXPECT_EQ(stringAt(1), binary); });
    inArray(14, 2, [&] {
        EXPECT_EQ(integerAt(1), INT64_MAX);
        EXPECT_EQ(integerAt(2), -7);
    });
    inArray(15, 0, [] {});

    // The row is also cached under its number in the table passed in.
    lua_rawgeti(L, 1, 1);
    // Raw equality of tables means identity: the cache must hold the very table that was returned,
    // not an equal copy.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 1);

    // Decode clears the stack and uses a new cache table, so the helpers now see row 2.
    ASSERT_EQ(Decode(2), "");
    EXPECT_EQ(integerAt(1), 127);
    EXPECT_EQ(integerAt(4), INT64_MAX);
    EXPECT_EQ(numberAt(5), -0.125);
    EXPECT_EQ(stringAt(6), "hello");
    EXPECT_FALSE(boolAt(7));
    inArray(9, 0, [] {});
    inArray(15, 1, [&] { EXPECT_EQ(integerAt(1), 1); });
}

TEST_F(RowDecoderTest, RowsThatDoNotExistAreScriptErrors) {
    Use(NumberedTable(100));
    // The last value is 4294967296, which becomes 0 if cut to 32 bits. The message must still show
    // the number that was asked for.
    for (lua_Integer row : {lua_Integer{0}, lua_Integer{-1}, lua_Integer{101}, lua_Integer{40000},
                            lua_Integer{1} << 32}) {
        // There is no "host: " in front: a missing row is reported as a script error by the
        // decoder, not as a host failure.
        EXPECT_EQ(Decode(row), "failed to get row " + std::to_string(row));
    }
    EXPECT_EQ(Decode(100), "");
}

struct BadRow {
    const char* what;
    TableImage::Field field;
    // The raw bytes of the second field, written to the page as given.
    std::vector<uint8_t> bytes;
    const char* message;  // empty: decodes
};

// Takes the bytes in the order they are stored, low byte first, so {2, 0} at the start of an array
// is a count of 2.
std::vector<uint8_t> Le(std::initializer_list<int> bytes) {
    std::vector<uint8_t> out;
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
    return out;
}

void PrintTo(const BadRow& b, std::ostream* os) {
    *os << b.what;
}

class BadRowTest : public RowDecoderTest, public ::testing::WithParamInterface<BadRow> {};

TEST_P(BadRowTest, FailsWithTheFieldsMessage) {
    const BadRow& bad = GetParam();
    // One good field first, so the messages name position 2.
    Builder builder({{"ok", FieldType::BOOL, 0}, bad.field});
    // The single byte is the value of the leading BOOL field.
    std::vector<uint8_t> row{1};
    row.insert(row.end(), bad.bytes.begin(), bad.bytes.end());
    // RawRow stores the bytes without fitting them to the field types, which allows a row shorter
    // than its fields demand. As the sole row its window ends with the page data, so there is
    // nothing behind it to read.
    builder.RawRow(row);
    Use(builder.Build());
    EXPECT_EQ(Decode(1), bad.message) << bad.what;
}

// Array counts take 2 bytes and string lengths 4. In "int item cut short" the count is 2, the
// first item is complete and one byte of the second remains. An item size of 3 is refused when an
// item is read, so an array without items decodes, and a count of 0xffff is -1 and gives an empty
// array.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadRowTest,
    ::testing::Values(
        BadRow{"int cut short", {"n", FieldType::INT, 4}, Le({1, 2}), "[2] field n read int error"},
        BadRow{
            "int of size 3", {"n", FieldType::INT, 3}, Le({1, 2, 3}), "invalid field n size = 3"},
        BadRow{
            "float cut short", {"f", FieldType::FLOAT, 0}, Le({0}), "[2] field f read float error"},
        BadRow{"bool missing", {"b", FieldType::BOOL, 0}, {}, "[2] field b read bool error"},
        BadRow{"string longer than the row",
               {"s", FieldType::STRING, 0},
               Le({9, 0, 0, 0, 'a'}),
               "[2] field s read string error"},
        BadRow{"negative string length",
               {"s", FieldType::TEXT, 0},
               Le({0xff, 0xff, 0xff, 0xff}),
               "[2] field s read string error"},
        BadRow{"array count cut short",
               {"a", FieldType::INT_ARRAY, 4},
               Le({1}),
               "[2] field a read array count error"},
        BadRow{"int item cut short",
               {"a", FieldType::INT_ARRAY, 2},
               Le({2, 0, 1, 0, 5}),
               "[2] field a read array item int error"},
        BadRow{"int items of size 3",
               {"a", FieldType::INT_ARRAY, 3},
               Le({1, 0, 1, 2, 3}),
               "invalid field a size = 3"},
        BadRow{"no items of size 3", {"a", FieldType::INT_ARRAY, 3}, Le({0, 0}), ""},
        BadRow{"negative count is empty", {"a", FieldType::FLOAT_ARRAY, 0}, Le({0xff, 0xff}), ""},
        BadRow{"float item cut short",
               {"a", FieldType::FLOAT_ARRAY, 0},
               Le({1, 0, 0, 0}),
               "[2] field a read array item float error"},
        BadRow{"string item cut short",
               {"a", FieldType::STRING_ARRAY, 0},
               Le({1, 0, 3, 0, 0, 0}),
               "[2] field a read string error"},
        BadRow{"bool item missing",
               {"a", FieldType::BOOL_ARRAY, 0},
               Le({2, 0, 1}),
               "[2] field a read bool error"},
        BadRow{"big int item cut short",
               {"a", FieldType::BIG_INT, 0},
               Le({1, 0, 1, 2, 3, 4}),
               "[2] field a read array item int error"},
        BadRow{"type code 7",
               {"u", static_cast<FieldType>(7), 0},
               Le({0}),
               "[2] field u unknown field type"},
        BadRow{"type code 99",
               {"u", static_cast<FieldType>(99), 0},
               Le({0}),
               "[2] field u unknown field type"}),
    [](const auto& info) { return TableImage::CaseName(info.param.what); });

TEST_F(RowDecoderTest, MalformedPageDataIsAHostFailure) {
    std::vector<uint8_t> image = NumberedTable(20);
    const int32_t extentTable = TableImage::Open(image)->DataSegment()->m_ExtentsOffsetAddr;
    const int32_t zero = 0;
    std::memcpy(image.data() + 4 + extentTable + 12 + 16, &zero, 4);  // second page's id
    Use(image);
    // The format exception thrown under the decoder reaches the script as an error with the
    // prefix, because the call goes through Guarded.
    EXPECT_EQ(Decode(17), "host: Invalid File Format");
    // The damage concerns the page that was asked for; rows on the intact first page still decode.
    EXPECT_EQ(Decode(1), "");
}

TEST_F(RowDecoderTest, TheCacheArgumentMustBeATable) {
    Use(NumberedTable(1));
    // The call is built by hand because Decode always passes a real cache table.
    lua_pushlightuserdata(lua.L, &context);
    lua_pushcclosure(lua.L, DecodeThunk, 1);
    lua_pushnil(lua.L);
    // This nil stands in the place of the cache table.
    lua_pushnil(lua.L);
    lua_pushinteger(lua.L, 1);
    ASSERT_NE(lua_pcall(lua.L, 3, 1, 0), LUA_OK);
    // Just a part of the text is compared, since Lua puts its own wording about the bad argument
    // around it.
    EXPECT_NE(std::string(lua_tostring(lua.L, -1)).find("table expected"), std::string::npos);
}

}  // namespace
