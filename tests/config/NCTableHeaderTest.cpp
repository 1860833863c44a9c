/*
 * Checks how a table file is opened and its header parsed, mostly on images built in memory. A
 * Header value describes a well-formed header block, Block() turns it into bytes, and File() puts
 * the block's length in front and padding behind. A test changes one part or cuts the block short,
 * then either inspects the opened table or compares the error message. The later tests cover the
 * statistics kept by the profiler, the file image with its pooled buffer, and opening by name
 * through the file system. The statistics are shared by all tables and outlive them, so the
 * fixtures dispose of the profiler after each test.
 */
#include "config/NCTable.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/NativeConfigProfiler.h"
#include "config/NativeConfigTable.h"
#include "core/SharedBytePool.h"
#include "engine/EngineFixture.h"
#include "files/FileSystemFixture.h"

namespace {

using Framework::NCTable;
using FieldType = Framework::NativeConfigTable::FieldType;

// Little-endian bytes, item by item.
class Bytes {
public:
    // Copies the value's bytes as they lie in memory, so the output is little-endian on a
    // little-endian host: Put<int32_t>(7) appends 07 00 00 00. The type of the argument sets the
    // width, which is why callers cast or name the type. The end is kept as an index because
    // resize may move the storage.
    template <class T>
    Bytes& Put(T value) {
        const size_t at = data.size();
        data.resize(at + sizeof(T));
        std::memcpy(data.data() + at, &value, sizeof(T));
        return *this;
    }
    Bytes& Ints(std::initializer_list<int32_t> values) {
        for (const int32_t v : values) Put(v);
        return *this;
    }
    // A string is an int32 byte count followed by the bytes, with no terminator: "id" takes 4 + 2
    // = 6 bytes.
    Bytes& Str(const std::string& text) {
        Put(static_cast<int32_t>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Zeros(size_t n) {
        data.resize(data.size() + n, 0);
        return *this;
    }

    std::vector<uint8_t> data;
};

// The type is a plain int32 so that tests can write codes the enum does not name. Each record
// takes 4 + name length + 4 + 1 bytes.
struct FieldRecord {
    std::string name;
    int32_t type;
    int8_t size;
};

// The fields are given by name; the parser has to find each one in the table's field list.
struct IndexRecord {
    std::string name;
    std::vector<std::string> fields;
};

// The parts of a header block; each test changes what it is about.
struct Header {
    int32_t version = 7;
    std::string name = "hero";
    std::vector<FieldRecord> fields = {{"id", 1, 4}, {"name", 3, 0}, {"rank", 1, 2}};
    int32_t rowCount = 20;
    int32_t extentCount = 1;
    int32_t lastPageCount = 2;
    int32_t lastPageHeads = -1;     // page heads written for the last extent; -1: as announced
    std::string primaryKey = "ID";  // letter case differs from the field's on purpose
    std::vector<IndexRecord> indexes = {{"by_name", {"name"}}, {"by_rank_name", {"rank", "name"}}};

    // Stops after `items` of the seven items (lead, version, name, fields,
    // data segment, primary key, index list) when asked to.
    std::vector<uint8_t> Block(int items = 7) const {
        Bytes h;
        // The order of this array is the order of the items in the file. The lambdas all append to
        // the same h, so stopping early gives a clean prefix of the block. The number of items
        // must stay within 0 to 7, as the loop below does not check it.
        const std::function<void()> parts[] = {
            [&] { h.Zeros(7); },
            [&] { h.Put(version); },
            [&] { h.Str(name); },
            [&] { WriteFields(h); },
            [&] { WriteDataSegment(h); },
            [&] { h.Ints({26, 1000, 3, 1100, 1118}).Str(primaryKey); },
            [&] { WriteIndexes(h); },
        };
        for (int i = 0; i < items; ++i) parts[i]();
        return h.data;
    }

    void WriteFields(Bytes& h) const {
        h.Put(static_cast<int32_t>(fields.size()));
        for (const FieldRecord& f : fields) h.Str(f.name).Put(f.type).Put(f.size);
    }
    // Writes four ints, then one record per extent: three ints and 16 bytes for each page head.
    // With the defaults that is 16 + 12 + 2 * 16 = 60 bytes.
    void WriteDataSegment(Bytes& h) const {
        h.Ints({64, 300, rowCount, extentCount});
        for (int32_t e = 0; e < extentCount; ++e) {
            const bool last = e == extentCount - 1;
            // Extents before the last are written with all 64 pages, 12 + 64 * 16 = 1036 bytes
            // each, so a parser can step over them by a fixed size.
            const int32_t pages = last ? lastPageCount : 64;
            // The announced page count and the heads really written can differ here, which lets a
            // test claim more heads than follow.
            const int32_t heads = last && lastPageHeads >= 0 ? lastPageHeads : pages;
            h.Ints({e + 1, 0, pages});
            for (int32_t p = 0; p < heads; ++p) h.Ints({p + 1, 300 + 64 * p, 64, 16});
        }
    }
    void WriteIndexes(Bytes& h) const {
        h.Put(static_cast<int32_t>(indexes.size()));
        for (const IndexRecord& index : indexes) {
            h.Ints({10, 1200}).Str(index.name).Put(static_cast<int32_t>(index.fields.size()));
            for (const std::string& f : index.fields) h.Str(f);
            h.Ints({5, 1200, 1230});
        }
    }
};

// H, the header block, then `tail` bytes standing for pages and keys.
std::vector<uint8_t> File(const std::vector<uint8_t>& block, size_t tail = 64) {
    Bytes file;
    // The length counts only the block, not its own 4 bytes or the tail. The default block has 249
    // bytes, so the header ends at 253 and the file with its 64 tail bytes is 317 long.
    file.Put(static_cast<int32_t>(block.size()));
    file.data.insert(file.data.end(), block.begin(), block.end());
    file.Zeros(tail);
    return file.data;
}

// Works on its own copy and overwrites only the first 4 bytes, so the image must hold at least
// those. The rest stays as it was, leaving the length at odds with the data.
std::vector<uint8_t> WithLength(std::vector<uint8_t> file, int32_t headerLength) {
    std::memcpy(file.data(), &headerLength, 4);
    return file;
}

// The image has to be supplied before LoadHeader can parse it. Errors pass through to the test, so
// this is for images expected to be valid.
std::shared_ptr<NCTable> Open(const std::vector<uint8_t>& image) {
    auto table = std::make_shared<NCTable>();
    table->OpenBytes(image);
    table->LoadHeader();
    return table;
}

// "ok", or the message the open raised. A table that fails is disposed the
// way the registry does it.
std::string Outcome(const std::vector<uint8_t>& image) {
    // Declared outside the try block so that the handler can still reach the table and dispose of
    // it.
    auto table = std::make_shared<NCTable>();
    try {
        table->OpenBytes(image);
        table->LoadHeader();
        return "ok";
    } catch (const std::exception& e) {
        table->Dispose();
        return e.what();
    }
}

class NCTableHeaderTest : public ::testing::Test {
protected:
    void TearDown() override { Framework::NativeConfigProfiler::Dispose(); }
};

TEST_F(NCTableHeaderTest, ReadsEveryItemOfTheHeader) {
    const Header header;
    const auto image = File(header.Block());
    const auto table = Open(image);

    EXPECT_EQ(table->Version(), 7);
    EXPECT_EQ(table->Name(), "hero");
    ASSERT_EQ(table->Fields()->Count(), 3);
    const auto& rank = (*table->Fields())[2];
    EXPECT_EQ(rank.Name, "rank");
    EXPECT_EQ(rank.Type, FieldType::INT);
    EXPECT_EQ(rank.Size, 2);
    EXPECT_EQ(rank.Index, 2);

    const auto& data = *table->DataSegment();
    EXPECT_EQ(data.m_Size, 64);
    EXPECT_EQ(data.m_OffsetAddr, 300);
    EXPECT_EQ(data.RowCount(), 20);
    EXPECT_EQ(data.m_ExtentsCount, 1);
    // 7 lead bytes, version, "hero", 3 fields, then the segment's 4 ints.
    const int32_t fieldsLength = 4 + (4 + 2 + 5) + (4 + 4 + 5) + (4 + 4 + 5);
    // 7 + 4 + 8 + 41 + 16 = 76. The offset counts from the start of the header block, so the 4
    // length bytes in front of it are not included.
    EXPECT_EQ(data.m_ExtentsOffsetAddr, 7 + 4 + (4 + 4) + fieldsLength + 16);
    EXPECT_EQ(data.m_Table, table.get());

    const auto& key = *table->PrimaryKeySegment();
    EXPECT_EQ(key.m_Size, 26);
    EXPECT_EQ(key.m_OffsetAddr, 1000);
    EXPECT_EQ(key.m_BuccketLength, 3);
    EXPECT_EQ(key.m_BuccketOffsetAddr, 1100);
    EXPECT_EQ(key.m_KeysTableOffsetAddr, 1118);
    ASSERT_TRUE(key.m_PrimaryKeyField.has_value());
    // The header stores "ID", but the result is the field record itself, with the name as the
    // field list spells it.
    EXPECT_EQ(key.m_PrimaryKeyField->Name, "id");
    EXPECT_EQ(key.m_PrimaryKeyField->Index, 0);

    const auto& indexes = *table->IndexesListSegment();
    ASSERT_EQ(indexes.m_IndexesList.size(), 2u);
    const auto* byRankName = indexes.IndexByName("by_rank_name");
    ASSERT_NE(byRankName, nullptr);
    ASSERT_EQ(byRankName->Fields().size(), 2u);
    EXPECT_EQ(byRankName->Fields()[0].Name, "rank");
    EXPECT_EQ(byRankName->Fields()[1].Name, "name");
    EXPECT_EQ(byRankName->m_Size, 10);
    EXPECT_EQ(byRankName->m_OffsetAddr, 1200);
    EXPECT_EQ(byRankName->m_BuccketLength, 5);
    EXPECT_EQ(byRankName->m_BuccketOffsetAddr, 1200);
    EXPECT_EQ(byRankName->m_KeysTableOffsetAddr, 1230);

    // The buffer holds the block alone, without the length in front, so offsets into the header
    // can be used on it directly.
    EXPECT_EQ(table->HeaderBuffer().size(), header.Block().size());
}

TEST_F(NCTableHeaderTest, FieldNamesIgnoreCaseAndIndexNamesDoNot) {
    const auto table = Open(File(Header().Block()));
    ASSERT_NE(table->FieldByName("NAME"), nullptr);
    EXPECT_EQ(table->FieldByName("NAME")->Index, 1);
    // A prefix of "name" is not enough; the whole name has to match.
    EXPECT_EQ(table->FieldByName("nam"), nullptr);
    EXPECT_NE(table->IndexesListSegment()->IndexByName("by_name"), nullptr);
    EXPECT_EQ(table->IndexesListSegment()->IndexByName("BY_NAME"), nullptr);
}

TEST_F(NCTableHeaderTest, AnEmptyTableOpens) {
    Header header;
    header.fields = {};
    header.rowCount = 0;
    header.extentCount = 0;
    // An empty key name means the table has no primary key, so the field stays unset instead of
    // raising the "is not exists" error.
    header.primaryKey = "";
    header.indexes = {};
    // With no tail the file ends exactly where the header does, which is still a valid file.
    const auto table = Open(File(header.Block(), 0));
    EXPECT_EQ(table->Fields()->Count(), 0);
    EXPECT_EQ(table->DataSegment()->m_ExtentsCount, 0);
    EXPECT_FALSE(table->PrimaryKeySegment()->m_PrimaryKeyField.has_value());
    EXPECT_TRUE(table->IndexesListSegment()->m_IndexesList.empty());
}

TEST_F(NCTableHeaderTest, SkipsFullExtentRecordsAndOnlyTheLastOnesPageHeads) {
    Header header;
    header.extentCount = 3;
    header.lastPageCount = 5;
    const auto table = Open(File(header.Block()));
    const int32_t extentTable = table->DataSegment()->m_ExtentsOffsetAddr;
    // Two full records of 1036 bytes, then 12 + 16 * 5; the primary key
    // segment follows and parsed, so the skip was exact.
    const auto& h = table->HeaderBuffer();
    int32_t pageCount = 0;
    // The page count is the third int of an extent record, hence + 8. With the extents starting at
    // 76 this reads at 76 + 2072 + 8 = 2156.
    std::memcpy(&pageCount, h.data() + extentTable + 2 * 1036 + 8, 4);
    EXPECT_EQ(pageCount, 5);
    EXPECT_EQ(table->PrimaryKeySegment()->m_BuccketLength, 3);
}

TEST_F(NCTableHeaderTest, KeepsEveryTypeCodeAndSizeAsStored) {
    Header header;
    // The fields below are named f0, f1 and so on, so the default key and index fields would not
    // be found and the open would fail.
    header.primaryKey = "";
    header.indexes = {};
    header.fields = {};
    const std::vector<int32_t> codes = {
        -1, 0,  1,  2,  3,  4,   5,
        6,  7,  8,  9,  10, 11,  12,
        13, 14, 15, 16, 17, 255, std::numeric_limits<int32_t>::max()};
    for (size_t i = 0; i < codes.size(); ++i) {
        // The sizes run from -3 upwards, so the first three fields show whether the stored byte is
        // widened with its sign.
        header.fields.push_back({"f" + std::to_string(i), codes[i], static_cast<int8_t>(i - 3)});
    }
    const auto table = Open(File(header.Block()));
    ASSERT_EQ(table->Fields()->Count(), static_cast<int32_t>(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i) {
        const auto& field = (*table->Fields())[static_cast<int32_t>(i)];
        EXPECT_EQ(static_cast<int32_t>(field.Type), codes[i]);
        EXPECT_EQ(field.Size, static_cast<int32_t>(i) - 3) << "the size byte is signed";
        EXPECT_EQ(field.Index, static_cast<int32_t>(i));
    }
    // The first index past the end and -1 must both throw, so valid indexes run from 0 to Count()
    // - 1.
    EXPECT_THROW((*table->Fields())[static_cast<int32_t>(codes.size())], std::out_of_range);
    EXPECT_THROW((*table->Fields())[-1], std::out_of_range);
}

TEST(NativeConfigTableFieldType, NamesEveryCode) {
    // Codes without a name are given as their number in decimal, as with 6, 10, 17 and -1. Code 0
    // has a name but is still not decodable.
    const std::vector<std::pair<int32_t, std::string>> names = {
        {0, "UNKNOWN"},
        {1, "INT"},
        {2, "FLOAT"},
        {3, "STRING"},
        {4, "BOOL"},
        {5, "TEXT"},
        {6, "6"},
        {10, "10"},
        {11, "INT_ARRAY"},
        {12, "FLOAT_ARRAY"},
        {13, "STRING_ARRAY"},
        {14, "BOOL_ARRAY"},
        {15, "TEXT_ARRAY"},
        {16, "BIG_INT"},
        {17, "17"},
        {-1, "-1"},
    };
    for (const auto& [code, name] : names) {
        const auto type = static_cast<FieldType>(code);
        EXPECT_EQ(Framework::NativeConfigTable::FieldTypeName(type), name);
        // Derives the expectation from the name: one that ends in a digit is just a number and so
        // an unnamed code. That leaves 1 to 5 and 11 to 16 as decodable.
        const bool decodable = name != "UNKNOWN" && !std::isdigit(name.back()) && name[0] != '-';
        EXPECT_EQ(Framework::NativeConfigTable::IsDecodable(type), decodable) << code;
    }
}

// ------------------------------------------------------------ the error table

struct Malformed {
    // One row of the table: a label for the failure output, a function that builds the image when
    // its turn comes, and the exact message expected.
    std::string what;
    std::function<std::vector<uint8_t>()> image;
    std::string message;
};

Header Changed(const std::function<void(Header&)>& change) {
    Header header;
    change(header);
    return header;
}

// The length in front is that of the shortened block and there is no tail, so header and file end
// at the same byte. The optional extra bytes form the damaged start of the next item.
std::vector<uint8_t> CutAfter(int items, const std::function<void(Bytes&)>& extra = {}) {
    Bytes block;
    block.data = Header().Block(items);
    if (extra) extra(block);
    return File(block.data, 0);
}

TEST_F(NCTableHeaderTest, MalformedHeadersFailWithTheirMessage) {
    const std::string invalid = "Invalid File Format";
    const std::vector<Malformed> cases = {
        {"empty file", [] { return std::vector<uint8_t>{}; },
         "failed to seek and read. except 4 but 0"},
        {"3-byte file",
         [] {
             // Three bytes are too few for the length itself. The message reports 0 bytes, not 3,
             // because a read gives either everything asked for or nothing.
             return std::vector<uint8_t>{8, 0, 0};
         },
         "failed to seek and read. except 4 but 0"},
        {"H = 0", [] { return WithLength(File(Header().Block()), 0); }, invalid},
        {"negative H", [] { return WithLength(File(Header().Block()), -1); }, invalid},
        {"H beyond the file",
         [] {
             const auto file = File(Header().Block(), 0);
             // The file is 253 bytes and the length becomes 250; after its own 4 bytes the block
             // would end at 254, one byte too far.
             return WithLength(file, static_cast<int32_t>(file.size()) - 3);
         },
         invalid},
        {"H of int32 max", [] { return WithLength(File(Header().Block()), INT32_MAX); }, invalid},
        {"lead bytes cut", [] { return File(std::vector<uint8_t>(6, 0), 0); }, invalid},
        {"version cut", [] { return CutAfter(1, [](Bytes& b) { b.Put<int16_t>(7); }); }, invalid},
        {"name longer than the header",
         [] { return CutAfter(2, [](Bytes& b) { b.Put<int32_t>(100).Zeros(10); }); }, invalid},
        {"negative name length",
         [] { return CutAfter(2, [](Bytes& b) { b.Put<int32_t>(-1).Zeros(64); }); }, invalid},
        {"field count missing", [] { return CutAfter(3); }, invalid},
        {"field record without its size byte",
         [] { return CutAfter(3, [](Bytes& b) { b.Put<int32_t>(1).Str("id").Put<int32_t>(1); }); },
         invalid},
        {"field count of int32 max",
         [] { return CutAfter(3, [](Bytes& b) { b.Put<int32_t>(INT32_MAX).Str("id"); }); },
         invalid},
        {"data segment cut", [] { return CutAfter(4, [](Bytes& b) {
                                      // Three of the segment's four ints; the extent count is
                                      // missing.
                                      b.Ints({64, 300, 20});
                                  }); },
         invalid},
        {"second extent record missing",
         [] {
             return CutAfter(4, [](Bytes& b) {
                 // Two extents are announced. The first is complete with 12 + 64 * 16 bytes, so
                 // the failure comes from reading the record of the last one.
                 b.Ints({64, 300, 20, 2, 1, 0, 64}).Zeros(64 * 16);
             });
         },
         invalid},
        {"last extent announces more page heads than the header holds",
         [] {
             return File(Changed([](Header& h) {
                             h.lastPageCount = 64;
                             // The 62 missing heads would take 992 bytes, while only 129 bytes of
                             // header follow. The 4096 tail bytes would cover the gap, so the file
                             // is long enough and it is the end of the header that must stop the
                             // parser.
                             h.lastPageHeads = 2;
                         }).Block(),
                         4096);
         },
         invalid},
        {"negative page count of the last extent",
         [] { return File(Changed([](Header& h) { h.lastPageCount = -1; }).Block()); }, invalid},
        {"extent count of int32 max",
         [] { return CutAfter(4, [](Bytes& b) {
                  // Stepping over INT32_MAX - 1 full extents of 1036 bytes gives a distance that
                  // does not fit in int32, and it must not wrap round to a position inside the
                  // header.
                  b.Ints({64, 300, 20, INT32_MAX, 1, 0, 1});
              }); },
         invalid},
        {"primary key segment cut",
         [] { return CutAfter(5, [](Bytes& b) {
                  // Four of the segment's five ints.
                  b.Ints({26, 1000, 3, 1100});
              }); }, invalid},
        {"primary key name cut",
         [] {
             // All five ints are there, but the name announces 9 bytes and only 2 follow.
             return CutAfter(5, [](Bytes& b) { b.Ints({26, 1000, 3, 1100, 1118, 9}).Zeros(2); });
         },
         invalid},
        {"primary key field not in the field list",
         [] { return File(Changed([](Header& h) { h.primaryKey = "level"; }).Block()); },
         "primary field level is not exists"},
        {"index count missing", [] { return CutAfter(6); }, invalid},
        {"index count beyond the indexes present",
         [] { return CutAfter(6, [](Bytes& b) { b.Put<int32_t>(INT32_MAX); }); }, invalid},
        {"index key field not in the field list",
         [] {
             return File(Changed([](Header& h) {
                             // "rank" exists and "title" does not, so the error has to name the
                             // field that failed and not merely the first of the index.
                             h.indexes[1].fields = {"rank", "title"};
                         }).Block());
         },
         "indexes field title is not exists"},
        {"index record cut after its key fields",
         [] {
             return CutAfter(6, [](Bytes& b) {
                 b.Put<int32_t>(1).Ints({10, 1200}).Str("by_name").Put<int32_t>(1).Str("name");
                 // Two of the three ints that close an index record.
                 b.Ints({5, 1200});
             });
         },
         invalid},
    };
    // All rows are tried even if one fails; the label tells which one it was.
    for (const Malformed& c : cases) {
        EXPECT_EQ(Outcome(c.image()), c.message) << c.what;
    }
}

// ------------------------------------------------------------- truncation

TEST_F(NCTableHeaderTest, AFileCutAtAnyLengthBeforeTheHeaderEndsFails) {
    const auto file = File(Header().Block(), 100);
    const size_t headerEnd = 4 + Header().Block().size();
    // Runs from an empty file to the full 353 bytes. Below 4 the length cannot be read, from 4 to
    // 252 the block is incomplete, and from 253 on the open succeeds, as loading the header needs
    // none of the tail.
    for (size_t length = 0; length <= file.size(); ++length) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(length));
        const std::string expected = length < 4 ? "failed to seek and read. except 4 but 0"
                                     : length < headerEnd ? "Invalid File Format"
                                                          : "ok";
        ASSERT_EQ(Outcome(cut), expected) << "length " << length;
    }
}

TEST_F(NCTableHeaderTest, AHeaderBlockShorterThanItsItemsFailsAtEveryLength) {
    // The bytes stay; only H shrinks, so every read must respect the window.
    const auto file = File(Header().Block(), 100);
    const auto full = static_cast<int32_t>(Header().Block().size());
    // Lengths 0 to 248 must fail and 249 must pass, although the file holds all the bytes each
    // time.
    for (int32_t length = 0; length < full; ++length) {
        ASSERT_EQ(Outcome(WithLength(file, length)), "Invalid File Format") << "H = " << length;
    }
    EXPECT_EQ(Outcome(WithLength(file, full)), "ok");
}

// ------------------------------------------------------ lifetime and statistics

TEST_F(NCTableHeaderTest, OpeningRecordsStatisticsAndDisposingClosesThem) {
    const auto block = Header().Block();
    auto table = Open(File(block));
    // Held as a reference and read again after Dispose below, so the test relies on Infos giving
    // the live map and not a copy.
    const auto& infos = Framework::NativeConfigProfiler::Infos();
    ASSERT_EQ(infos.count("hero"), 1u);
    const auto& info = infos.at("hero");
    EXPECT_EQ(info.Name, "hero");
    EXPECT_EQ(info.headerSize, static_cast<int32_t>(block.size()));
    // The buffer may be larger than the header it holds, so only a lower bound is checked.
    EXPECT_GE(info.headerBufBytesLength, info.headerSize);
    EXPECT_TRUE(info.isOpening);
    EXPECT_EQ(info.DiskIOTimes, 1);
    // The total equals the header size of 249, so the 4 length bytes are not counted in it.
    EXPECT_EQ(info.DiskIOTotalBytes, info.headerSize);

    table->Dispose();
    EXPECT_FALSE(infos.at("hero").isOpening);
    EXPECT_TRUE(table->IsDisposed());
    // The table object is still alive through the shared pointer, but its parts are gone; code
    // that holds a table has to expect null from these getters after Dispose.
    EXPECT_EQ(table->NativeAsset(), nullptr);
    EXPECT_EQ(table->Fields(), nullptr);
    EXPECT_TRUE(table->HeaderBuffer().empty());
    table->Dispose();  // once only
}

TEST_F(NCTableHeaderTest, AFailedOpenLeavesNoTableOpenInTheStatistics) {
    // The name comes before the primary key in the header, so the table is already listed as
    // "hero" when the key lookup fails. Outcome then disposes of the table, and that must close
    // the entry.
    Outcome(File(Changed([](Header& h) { h.primaryKey = "level"; }).Block()));
    EXPECT_FALSE(Framework::NativeConfigProfiler::Infos().at("hero").isOpening);
}

TEST_F(NCTableHeaderTest, ATableOpensOnce) {
    auto table = Open(File(Header().Block()));
    // A second open is refused with logic_error, a misuse of the object, even though the image
    // itself is valid.
    EXPECT_THROW(table->OpenBytes(File(Header().Block())), std::logic_error);
}

// ------------------------------------------------------------ the file image

TEST(NativeAssetTest, SeeksAndReadsOnlyInsideTheImage) {
    const std::vector<uint8_t> bytes = {1, 0, 0, 0, 2, 0, 0, 0, 9};
    Framework::NativeAsset asset(bytes);
    std::vector<uint8_t> out(8, 0xEE);
    struct Case {
        int32_t offset, count, expected;
    };
    // The image has 9 bytes: 5 + 4 ends exactly at its end and is read, 6 + 4 passes it and gives
    // 0. In the last case the image does hold 9 bytes, but the destination has room for only 8.
    for (const Case c : {Case{0, 4, 4}, Case{5, 4, 4}, Case{6, 4, 0}, Case{9, 0, 0}, Case{9, 1, 0},
                         Case{10, 0, 0}, Case{-1, 1, 0}, Case{0, -1, 0}, Case{0, 9, 0}}) {
        EXPECT_EQ(asset.SeekAndReadBytes(c.offset, out, c.count), c.expected)
            << c.offset << "," << c.count;
    }
    EXPECT_EQ(asset.SeekAndReadInt(4), 2);
    // The read moved the asset's own reader to 4 and then past the int, so its position is changed
    // by each such call.
    EXPECT_EQ(asset.reader.Position(), 8);
    try {
        asset.SeekAndReadInt(6);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "failed to seek and read. except 4 but 0");
    }

    Framework::NCTBinaryReader window;
    // The window covers bytes 4 to 8, that is 02 00 00 00 09: one int and a single byte. From 5
    // the same size would end at 10 of 9 bytes and is refused.
    ASSERT_TRUE(asset.WindowAt(4, 5, window));
    int32_t value = 0;
    EXPECT_TRUE(window.ReadInt(value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(window.ReadInt(value)) << "one byte is left in the window";
    EXPECT_FALSE(asset.WindowAt(5, 5, window));
    EXPECT_FALSE(asset.WindowAt(-1, 2, window));
}

TEST(NativeAssetTest, GivesItsBufferBackWhenDisposed) {
    SharedBytePool::Shared();
    const std::vector<uint8_t> bytes(3000, 7);
    auto asset = std::make_unique<Framework::NativeAsset>(bytes);
    // Measured while the asset still holds its buffer, so the growth checked below comes from
    // Dispose handing it back.
    const size_t kept = SharedBytePool::Shared().KeptBytes();
    asset->Dispose();
    EXPECT_GT(SharedBytePool::Shared().KeptBytes(), kept);
    EXPECT_EQ(asset->Size(), 0);
    EXPECT_EQ(asset->SeekAndReadBytes(0, std::span<uint8_t>(), 0), 0);
}

// ------------------------------------------------------ through the file system

class NCTableOpenFileTest : public EngineTest {
protected:
    // The profiler is cleared first, then the engine fixture takes down what it set up.
    void TearDown() override {
        Framework::NativeConfigProfiler::Dispose();
        EngineTest::TearDown();
    }
    // The string serves only as a byte container; built from a range, it keeps the zero bytes that
    // fill most of an image.
    static std::string Content(const std::vector<uint8_t>& image) {
        return std::string(image.begin(), image.end());
    }
    // Like Outcome, but loads by name, and adds the table's name on success to show that the right
    // content was read.
    static std::string OpenFileOutcome(const std::string& name) {
        auto table = std::make_shared<NCTable>();
        try {
            table->OpenFile(name);
            table->LoadHeader();
            return "ok " + table->Name();
        } catch (const std::exception& e) {
            table->Dispose();
            return e.what();
        }
    }

    FileSystemFixture files;
};

TEST_F(NCTableOpenFileTest, ReadsATableTheCatalogueLists) {
    const auto image = File(Header().Block());
    files.Write(files.package(), "Config/hero.bytes", Content(image));
    files.WriteCatalogue(files.package(), {{.name = "Config/hero.bytes",
                                            .size = static_cast<int32_t>(image.size())}});
    // The file and the catalogue have to be on disk before this call, since the file system is
    // expected to know the listed files once it is initialized.
    ASSERT_TRUE(Singleton<Framework::FileSystem>::Instance()->Initialize());
    EXPECT_EQ(OpenFileOutcome("Config/hero.bytes"), "ok hero");
}

TEST_F(NCTableOpenFileTest, ReadsATableFoundWithoutACatalogue) {
    // No catalogue is written and Initialize is not called, so the file must be found by its name
    // alone.
    files.Write(files.package(), "Config/hero.bytes", Content(File(Header().Block())));
    EXPECT_EQ(OpenFileOutcome("Config/hero.bytes"), "ok hero");
}

TEST_F(NCTableOpenFileTest, OnlyTheBytesReadCountWhenTheCatalogueRecordsMore) {
    const auto image = File(Header().Block());
    files.Write(files.package(), "Config/hero.bytes", Content(image));
    files.WriteCatalogue(files.package(), {{.name = "Config/hero.bytes",
                                            .size = static_cast<int32_t>(image.size()) + 500}});
    ASSERT_TRUE(Singleton<Framework::FileSystem>::Instance()->Initialize());
    Framework::NativeAsset asset("Config/hero.bytes");
    // The file holds 317 bytes and the catalogue says 817. The asset must report 317, otherwise
    // offsets behind the real data would count as part of the image.
    EXPECT_EQ(asset.Size(), static_cast<int32_t>(image.size()));
}

TEST_F(NCTableOpenFileTest, AMissingFileRaisesTheFileSystemsError) {
    // An empty catalogue still lets the file system initialize; the error is raised only when the
    // table is opened and carries the requested name.
    files.WriteCatalogue(files.package(), {});
    ASSERT_TRUE(Singleton<Framework::FileSystem>::Instance()->Initialize());
    EXPECT_EQ(OpenFileOutcome("Config/none.bytes"),
              "failed to read file Config/none.bytes: not found in file database");
}

}  // namespace
