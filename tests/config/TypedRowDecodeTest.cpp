// The typed table Framework::NativeConfigTable over images made byte by
// byte: what its row decoder refuses, its unsigned array counts, its
// one-key index lookups and the shares its rows are held by.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/NativeConfigDataRow.h"
#include "config/NativeConfigTable.h"
#include "config/TableImageBuilder.h"
#include "config/TypedTableFixture.h"

namespace {

using namespace TypedTables;
using Framework::FieldValue;
using Framework::NativeConfigTable;
using TableImage::Builder;
using TableImage::FieldType;

class TypedRowDecodeTest : public TypedTableTest {
protected:
    // The image as "Config/<name>.bytes", opened as a typed table.
    std::shared_ptr<NativeConfigTable> Open(const std::string& name,
                                            const std::vector<uint8_t>& image) {
        // The file must be in the package before the table is opened by its path. A failed open is
        // recorded without ending the test, so the caller still gets a table.
        Install(name, image);
        auto table = std::make_shared<NativeConfigTable>();
        EXPECT_TRUE(table->Open(name, "Config/" + name + ".bytes"));
        return table;
    }
};

// A refused row must come back as null, log one fixed message and leave no pooled array behind.
// Each case gets an image of its own, named after the case.
TEST_F(TypedRowDecodeTest, ARowThatCannotBeDecodedIsNoRowAndIsLogged) {
    // The counts are read as the object is constructed, so this is a snapshot to compare with
    // later.
    const PoolCounts before;
    TableImage::Bytes cut;  // a BOOL_ARRAY of 3, one item short
    // Eight bytes: the id, a count of 3, and two items where three are announced.
    cut.Put<int32_t>(1).Put<uint16_t>(3).Put<uint8_t>(1).Put<uint8_t>(0);
    struct Case {
        const char* name;
        std::vector<TableImage::Field> fields;
        std::vector<TableImage::Value> values;
        std::vector<uint8_t> raw;
    };
    // For the odd integer sizes the builder writes 8 data bytes, so the row is not short and the
    // size itself has to be refused; the array case has no items at all and must fail just the
    // same. In cut_text a length of 50 is followed by only 9 bytes.
    const Case cases[] = {
        // Sizes the format does not have, whatever follows them.
        {"int_size_3",
         {{"id", FieldType::INT, 4}, {"odd", FieldType::INT, 3}},
         {int64_t{1}, int64_t{2}},
         {}},
        {"int_array_size_3",
         {{"id", FieldType::INT, 4}, {"odd", FieldType::INT_ARRAY, 3}},
         {int64_t{1}, std::vector<int64_t>{}},
         {}},
        {"int_size_0",
         {{"id", FieldType::INT, 4}, {"odd", FieldType::INT, 0}},
         {int64_t{1}, int64_t{2}},
         {}},
        // Types without a decoding.
        {"type_7",
         {{"id", FieldType::INT, 4}, {"odd", static_cast<FieldType>(7)}},
         {int64_t{1}, int64_t{0}},
         {}},
        {"type_0",
         {{"id", FieldType::INT, 4}, {"odd", FieldType::UNKNOWN}},
         {int64_t{1}, int64_t{0}},
         {}},
        // Values that run past the row.
        {"cut_array", {{"id", FieldType::INT, 4}, {"flags", FieldType::BOOL_ARRAY}}, {}, cut.data},
        {"cut_text",
         {{"id", FieldType::INT, 4}, {"text", FieldType::STRING}},
         {},
         TableImage::Bytes().Put<int32_t>(1).Put<int32_t>(50).Str("short").data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder builder(c.fields);
        // Cases without raw bytes are encoded from their values; the cut ones bring finished
        // bytes, which Row could not produce.
        if (c.raw.empty()) {
            builder.Row(c.values);
        } else {
            builder.RawRow(c.raw);
        }
        const auto table = Open(c.name, builder.Name(c.name).Build());
        // Drops what opening the table may have logged, so the message below can only come from
        // GetRow.
        log.Clear();
        EXPECT_EQ(table->GetRow(1), nullptr);
        EXPECT_TRUE(Logged(log, "invalid file format"));
        // Arrays rented before the decoder gave up must have been returned.
        EXPECT_EQ(PoolCounts(), before);
    }
}

TEST_F(TypedRowDecodeTest, ArrayCountsAreUnsignedSixteenBit) {
    // 40000 items: a signed count would read -25536.
    TableImage::Bytes row;
    row.Put<uint16_t>(40000);
    // Every third item is true, starting with item 0, so the last two differ: 39999 is divisible
    // by 3, and 39998 leaves 2. Reading both checks that the far end was decoded and not merely
    // counted.
    for (int i = 0; i < 40000; ++i) row.Put<uint8_t>(i % 3 == 0 ? 1 : 0);
    const auto table = Open(
        "wide", Builder({{"flags", FieldType::BOOL_ARRAY}}).RawRow(row.data).Name("wide").Build());
    // The row is 40002 bytes long, yet fits the page format because its own slot offset is 0.
    const auto decoded = table->GetRow(1);
    ASSERT_NE(decoded, nullptr);
    const FieldValue& flags = *decoded->Value(table->FieldByName("flags"));
    EXPECT_EQ(flags.arraySize, 40000);
    ASSERT_EQ(flags.Items<bool>().size(), 40000u);
    EXPECT_TRUE(flags.Items<bool>()[39999]);
    EXPECT_FALSE(flags.Items<bool>()[39998]);
}

TEST_F(TypedRowDecodeTest, IndexesAreSearchedByOneKeyOnly) {
    Builder builder({{"kind", FieldType::INT, 1}, {"name", FieldType::STRING}});
    // Rows 1 and 3 share kind 1, so by_kind has one entry with two rows and one entry with a
    // single row.
    builder.Row({int64_t{1}, std::string("a")}).Row({int64_t{2}, std::string("b")});
    builder.Row({int64_t{1}, std::string("c")});
    const auto table = Open("kinds", builder.Name("kinds")
                                         .AddIndex({"by_kind", {"kind"}, std::nullopt})
                                         .AddIndex({"by_kind_name", {"kind", "name"}, std::nullopt})
                                         .Build());
    std::vector<NativeConfigTable::Row> rows;
    ASSERT_TRUE(table->GetIndexesRows("by_kind", LuaNative::IndexKeyValue(int64_t{1}), rows));
    ASSERT_EQ(rows.size(), 2u);
    // Compares the rows as handles, not by content: the index lookup and GetRow must give the same
    // row object.
    EXPECT_EQ(rows[0], table->GetRow(1));
    EXPECT_EQ(rows[1], table->GetRow(3));

    // An index of two key fields would be asked with a second key never given.
    log.Clear();
    EXPECT_FALSE(table->GetIndexesRows("by_kind_name", LuaNative::IndexKeyValue(int64_t{1}), rows));
    EXPECT_TRUE(Logged(log,
                       "index by_kind_name has 2 key fields; only one-key indexes are "
                       "searched by one key"));

    log.Clear();
    EXPECT_FALSE(table->GetIndexesRows("by_kin", LuaNative::IndexKeyValue(int64_t{1}), rows));
    EXPECT_TRUE(Logged(log, "unknown indexes by_kin"));
    // Index names are exact.
    EXPECT_FALSE(table->GetIndexesRows("BY_KIND", LuaNative::IndexKeyValue(int64_t{1}), rows));
    EXPECT_TRUE(Logged(log, "unknown indexes BY_KIND"));

    // A table without a primary key answers no row for any key.
    EXPECT_EQ(table->GetPrimaryKeyRow(LuaNative::KeyStruct(int64_t{1})), nullptr);
}

// Follows the array counts while rows are held by the table's cache, by the test, and finally by
// nobody.
TEST_F(TypedRowDecodeTest, ARowGoesBackToThePoolsWhenItsLastHolderLetsGo) {
    const PoolCounts before;
    Builder builder({{"id", FieldType::INT, 4},
                     {"costs", FieldType::INT_ARRAY, 2},
                     {"serials", FieldType::BIG_INT},
                     {"weights", FieldType::FLOAT_ARRAY},
                     {"flags", FieldType::BOOL_ARRAY},
                     {"names", FieldType::STRING_ARRAY}});
    for (int64_t id = 1; id <= 20; ++id) {
        // The shift pushes the serial past 32 bits, so reading it back also proves the 64-bit
        // width.
        builder.Row({id, std::vector<int64_t>{id, -id}, std::vector<int64_t>{id << 40},
                     std::vector<double>{0.5}, std::vector<bool>{true},
                     std::vector<std::string>{"n" + std::to_string(id)}});
    }
    const auto table = Open("units", builder.Name("units").PrimaryKey("id").Build());

    // Row 17 is the first row of the second page, since pages hold 16 rows.
    NativeConfigTable::Row kept = table->GetPrimaryKeyRow(LuaNative::KeyStruct(int64_t{17}));
    ASSERT_NE(kept, nullptr);
    for (int32_t r = 1; r <= 20; ++r) ASSERT_NE(table->GetRow(r), nullptr);
    // Five array fields in 20 rows make 100 arrays; the plain id rents none. Row 17 was already
    // fetched through its key, so GetRow(17) must return that same row or the total would be 105.
    EXPECT_EQ(PoolCounts().Total(), before.Total() + 20 * 5);

    table->ClearCaches();
    // The cache lets go of 19 rows, and the five arrays of the row held by the test stay rented
    // and readable.
    EXPECT_EQ(PoolCounts().Total(), before.Total() + 5);  // the kept row's
    EXPECT_EQ(kept->Value(table->FieldByName("serials"))->Items<int64_t>()[0], int64_t{17} << 40);
    EXPECT_EQ(kept->Value(table->FieldByName("names"))->Items<std::string>()[0], "n17");
    EXPECT_EQ(kept->Table(), table);

    // Disposing the table keeps the row too.
    table->Dispose();
    EXPECT_FALSE(table->IsValid());
    EXPECT_EQ(table->GetRow(1), nullptr);
    // A lookup by field name needs the table's fields, which Dispose dropped; the row's values can
    // still be reached by position.
    EXPECT_EQ(kept->Value(table->FieldByName("id")), nullptr);  // no fields any more
    EXPECT_EQ(kept->FieldValues()[0].value.nValue, 17);
    kept.reset();
    // With the last holder gone, each pool must be back at its own starting count, not just the
    // sum.
    EXPECT_EQ(PoolCounts(), before);
}

}  // namespace
