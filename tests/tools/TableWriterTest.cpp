/*
 * Checks that tables made by TableWriter can be served by the Framework readers, and that input
 * they couldn't serve is refused with an exact message. A description comes from JSON or is filled
 * in by code, Write turns it into a byte image, Open loads that image, and RowReader brings back
 * rows, primary keys and index hits in the writer's own value types for comparison. Rows count
 * from 1 on the reading side and from 0 in the description. The refusal tests compare error texts,
 * and the last test covers the command that writes the table to disk.
 */
#include "TableWriter.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TableCommand.h"
#include "config/IndexLookup.h"
#include "config/KeyStruct.h"
#include "config/LRUCache.h"
#include "config/NCTable.h"
#include "config/NativeConfigProfiler.h"
#include "config/PrimaryKeyLookup.h"
#include "config/RowAccess.h"
#include "files/ScratchDir.h"

namespace {

using Framework::NCTable;
using Tools::TableDescription;
using Tools::TableValue;
using Tools::TableWriter;
using FieldType = Framework::NativeConfigTable::FieldType;

// The header must be loaded before the fields, the segments or the name are asked for, so tests
// get a table only after both steps.
std::shared_ptr<NCTable> Open(const std::vector<uint8_t>& image) {
    auto table = std::make_shared<NCTable>();
    table->OpenBytes(image);
    table->LoadHeader();
    return table;
}

// Reads a row's values back with the bounded reader, by the file's own field
// list, into the writer's value form.
class RowReader {
public:
    explicit RowReader(NCTable& table) : table_(table) {}
    // A destructor's body runs before its members are destroyed, so cache_ is still alive while
    // the table is disposed. Tests declare the table before the reader, which makes the reader go
    // first, and the table is of no use for reading afterwards.
    ~RowReader() { table_.Dispose(); }  // pages go back before the cache

    // Takes a row number that starts at 1. A missing row is recorded as a failure and gives an
    // empty list, so a caller that walks the values should compare the size first.
    std::vector<TableValue> Row(int32_t row) {
        Framework::PageRow page;
        if (!Framework::RowAccess::GetRow(*table_.DataSegment(), row, cache_, page)) {
            ADD_FAILURE() << "no row " << row;
            return {};
        }
        std::vector<TableValue> values;
        for (const auto& field : table_.Fields()->All())
            values.push_back(Value(page.reader, field));
        // Reading every field must use up the row exactly. Bytes left over mean that writer and
        // reader disagree on a field's width or on an item count, even if the values happened to
        // match.
        EXPECT_EQ(page.reader.Available(), 0) << "row " << row << " has bytes left";
        return values;
    }

    // Turns the lookup's success flag and out parameter into an optional, so an absent key
    // compares equal to nullopt. The row comes back in 16 signed bits, which is why a table with
    // keys can't go beyond row 32767.
    std::optional<int32_t> PrimaryKey(Framework::KeyStruct key) {
        int16_t row = -1;
        const Framework::KeyStruct keys[] = {std::move(key)};
        if (!Framework::PrimaryKeyLookup::GetPrimaryKeyRows(*table_.PrimaryKeySegment(), keys, 1,
                                                            row)) {
            return std::nullopt;
        }
        return row;
    }

    std::vector<int16_t> Index(const std::string& name,
                               const std::vector<Framework::IndexKeyValue>& keys) {
        std::vector<int16_t> rows;
        const auto* index = table_.IndexesListSegment()->IndexByName(name);
        EXPECT_NE(index, nullptr) << name;
        // The check above only records the failure, so this return keeps the null index from being
        // dereferenced below.
        if (!index) return rows;
        // The lookup must report success even for a key no row has. Such a key shows as an empty
        // list, which is what the tests for absent keys look at.
        EXPECT_TRUE(Framework::IndexLookup::GetRows(*index, keys, rows)) << name;
        return rows;
    }

private:
    // Reads one value with the reader's member, failing the test when it is
    // cut short.
    template <class T>
    static T Read(Framework::NCTBinaryReader& r, bool (Framework::NCTBinaryReader::*read)(T&)) {
        // Starts from a zero value, so something defined is returned even when the read fails.
        T value{};
        EXPECT_TRUE((r.*read)(value)) << "a value is cut short";
        return value;
    }
    static int64_t Int(Framework::NCTBinaryReader& r, int32_t size) {
        using R = Framework::NCTBinaryReader;
        // T is deduced from the chosen member's parameter, and the result is then widened to 64
        // bits. The sign has to survive that: a one-byte -128 must come back as -128, not 128.
        // Sizes other than 1, 2 and 4 are read as eight bytes.
        switch (size) {
            case 1:
                return Read(r, &R::ReadByte);
            case 2:
                return Read(r, &R::ReadShort);
            case 4:
                return Read(r, &R::ReadInt);
            default:
                return Read(r, &R::ReadInt64);
        }
    }
    static double Float(Framework::NCTBinaryReader& r) {
        return Read(r, &Framework::NCTBinaryReader::ReadFloat);
    }
    static std::string Text(Framework::NCTBinaryReader& r) {
        return Read(r, &Framework::NCTBinaryReader::ReadString);
    }
    static bool Bool(Framework::NCTBinaryReader& r) {
        return Read(r, &Framework::NCTBinaryReader::ReadBool);
    }
    template <class T, class F>
    static std::vector<T> Array(Framework::NCTBinaryReader& r, F item) {
        // An array is a 16-bit signed count followed by its items, hence the limit of 32767 items
        // that the refusals test. An empty array is just the count 0.
        const int16_t count = Read(r, &Framework::NCTBinaryReader::ReadShort);
        std::vector<T> items;
        for (int16_t i = 0; i < count; ++i) items.push_back(item(r));
        return items;
    }
    // Each case returns the exact type that the writer's value holds, because values of different
    // alternatives never compare equal. Integers of every width therefore become int64_t and
    // floats become double.
    static TableValue Value(Framework::NCTBinaryReader& r,
                            const Framework::NativeConfigTable::Field& f) {
        switch (f.Type) {
            case FieldType::INT:
                return Int(r, f.Size);
            case FieldType::FLOAT:
                return Float(r);
            case FieldType::STRING:
            case FieldType::TEXT:
                return Text(r);
            case FieldType::BOOL:
                return Bool(r);
            case FieldType::INT_ARRAY:
                // The field's size is the width of one item here, not of the whole array. BIG_INT
                // below ignores the size and reads eight bytes per item.
                return Array<int64_t>(r, [&](auto& x) { return Int(x, f.Size); });
            case FieldType::BIG_INT:
                return Array<int64_t>(r, [](auto& x) { return Int(x, 8); });
            case FieldType::FLOAT_ARRAY:
                return Array<double>(r, Float);
            case FieldType::STRING_ARRAY:
            case FieldType::TEXT_ARRAY:
                return Array<std::string>(r, Text);
            case FieldType::BOOL_ARRAY:
                return Array<bool>(r, Bool);
            default:
                // A type with no case fails the test. The false after it only satisfies the return
                // type, and the reader stays where it was, so later fields of the row would be
                // misread.
                ADD_FAILURE() << "type " << static_cast<int32_t>(f.Type);
                return false;
        }
    }

    NCTable& table_;
    // One cache serves all rows read through this reader.
    std::shared_ptr<Framework::LRUCache> cache_ = std::make_shared<Framework::LRUCache>(64);
};

Framework::KeyStruct IntKey(int64_t v) {
    Framework::KeyStruct k;
    k.SetInt(v);
    return k;
}
Framework::KeyStruct TextKey(std::string_view v) {
    Framework::KeyStruct k;
    k.SetString(v);
    return k;
}
Framework::IndexKeyValue IntIx(int64_t v) {
    Framework::IndexKeyValue k;
    k.SetInt(v);
    return k;
}
Framework::IndexKeyValue TextIx(std::string_view v) {
    Framework::IndexKeyValue k;
    k.SetString(v);
    return k;
}

// Floats are stored as singles.
TableValue AsStored(const TableValue& v) {
    // Narrowing and widening again gives the value a reader can return. For example -0.1 comes
    // back as about -0.1000000015, so comparing it with the parsed double would fail, while 1.5
    // and 3.25 are exact in both.
    if (const auto* d = std::get_if<double>(&v)) return double(float(*d));
    if (const auto* ds = std::get_if<std::vector<double>>(&v)) {
        std::vector<double> out;
        for (double d : *ds) out.push_back(double(float(d)));
        return out;
    }
    return v;
}

class TableWriterTest : public ::testing::Test {
protected:
    // The profiler is disposed through a static call rather than through a table, so neither
    // RowReader nor a table's destructor can be relied on for it.
    void TearDown() override { Framework::NativeConfigProfiler::Dispose(); }
};

// Covers each field type that RowReader can decode. Row 1 holds the smallest integers and empty
// arrays, row 2 the largest integers, row 3 mostly zeros. The item 9007199254740993 is 2^53 + 1,
// which a double can't hold, so it shows any detour through floating point; 4294967296 is 2^32 and
// needs more than 32 bits. The primary key is written "ID" although the field is "id", so key
// names must match without regard to case.
const char* const kEveryType = R"({
  "name": "every_type", "version": 12,
  "fields": [
    {"name": "id", "type": "INT", "size": 2},
    {"name": "i1", "type": "INT", "size": 1},
    {"name": "i8", "type": "INT", "size": 8},
    {"name": "f", "type": "FLOAT"},
    {"name": "s", "type": "STRING"},
    {"name": "b", "type": "BOOL"},
    {"name": "t", "type": "TEXT"},
    {"name": "ia", "type": "INT_ARRAY", "size": 1},
    {"name": "ia8", "type": "INT_ARRAY", "size": 8},
    {"name": "fa", "type": "FLOAT_ARRAY"},
    {"name": "sa", "type": "STRING_ARRAY"},
    {"name": "ba", "type": "BOOL_ARRAY"},
    {"name": "ta", "type": "TEXT_ARRAY"},
    {"name": "big", "type": "BIG_INT"}
  ],
  "primaryKey": "ID",
  "indexes": [{"name": "by_i1", "fields": ["i1"]}, {"name": "by_i1_s", "fields": ["i1", "s"], "buckets": 3}],
  "rows": [
    [-32768, -128, -9223372036854775808, 1.5, "", true, "城堡", [], [], [], [], [], [], []],
    [32767, 127, 9223372036854775807, -0.1, "héros", false, "", [-128, 127], [9007199254740993],
     [3.25, -1e30], ["", "a"], [true, false, true], ["文本"], [-1, 4294967296]],
    [0, 127, 0, 0, "héros", true, "x", [0], [0], [0], ["b"], [false], [""], [0]]
  ]
})";

TEST_F(TableWriterTest, EveryTypeReadsBackFieldForField) {
    const TableDescription d = TableWriter::Parse(kEveryType);
    const auto table = Open(TableWriter::Write(d));
    EXPECT_EQ(table->Name(), "every_type");
    EXPECT_EQ(table->Version(), 12);
    // Stops the test on a wrong count, because the loop below indexes the table's fields by
    // positions in the description.
    ASSERT_EQ(table->Fields()->Count(), static_cast<int32_t>(d.fields.size()));
    for (size_t i = 0; i < d.fields.size(); ++i) {
        const auto& field = (*table->Fields())[static_cast<int32_t>(i)];
        EXPECT_EQ(field.Name, d.fields[i].name);
        EXPECT_EQ(field.Type, d.fields[i].type);
        EXPECT_EQ(field.Size, d.fields[i].size);
    }
    EXPECT_EQ(table->DataSegment()->RowCount(), 3);

    RowReader reader(*table);
    for (size_t r = 0; r < d.rows.size(); ++r) {
        const auto values = reader.Row(static_cast<int32_t>(r + 1));
        ASSERT_EQ(values.size(), d.rows[r].size());
        for (size_t f = 0; f < values.size(); ++f) {
            EXPECT_EQ(values[f], AsStored(d.rows[r][f])) << "row " << r + 1 << " field " << f;
        }
    }
    EXPECT_EQ(reader.PrimaryKey(IntKey(-32768)), 1);
    EXPECT_EQ(reader.PrimaryKey(IntKey(32767)), 2);
    EXPECT_EQ(reader.PrimaryKey(IntKey(0)), 3);
    // No row has id 1, so the lookup must say so rather than return the row of another key.
    EXPECT_EQ(reader.PrimaryKey(IntKey(1)), std::nullopt);
    // Rows 2 and 3 both have i1 = 127, so an index, unlike a primary key, gives several rows for
    // one key, in ascending order.
    EXPECT_EQ(reader.Index("by_i1", {IntIx(127)}), (std::vector<int16_t>{2, 3}));
    EXPECT_EQ(reader.Index("by_i1", {IntIx(-128)}), (std::vector<int16_t>{1}));
    EXPECT_TRUE(reader.Index("by_i1", {IntIx(5)}).empty());
    EXPECT_EQ(reader.Index("by_i1_s", {IntIx(127), TextIx("héros")}), (std::vector<int16_t>{2, 3}));
    // Row 1 has -128 and rows 2 and 3 have "héros", but no row has both. A match on one part of
    // the key isn't enough.
    EXPECT_TRUE(reader.Index("by_i1_s", {IntIx(-128), TextIx("héros")}).empty());
}

// A table over several extents, keys crowded into few buckets.
TableDescription ManyRows(int32_t rows, int32_t buckets) {
    // Row r holds the text key_r, the number r * 1000 and the group r % 7, so expected values can
    // be computed from the row number. A bucket count of 0 is accepted in a description built this
    // way, although the JSON form refuses it.
    TableDescription d;
    d.name = "many";
    d.fields = {
        {"name", FieldType::STRING, 0}, {"id", FieldType::INT, 4}, {"group", FieldType::INT, 2}};
    d.primaryKey = "name";
    d.primaryKeyBuckets = buckets;
    d.indexes = {{"by_group", {"group"}, buckets}};
    for (int32_t r = 1; r <= rows; ++r) {
        // The 64-bit braces select the integer alternative of the value type, whatever width the
        // field is stored in.
        d.rows.push_back({"key_" + std::to_string(r), int64_t{r} * 1000, int64_t{r % 7}});
    }
    return d;
}

TEST_F(TableWriterTest, EveryKeyIsFoundAtItsRowAcrossExtents) {
    // 2100 keys in 7 buckets average 300 to a bucket, so finding a key means telling it from many
    // others in the same bucket.
    const TableDescription d = ManyRows(2100, 7);
    const auto table = Open(TableWriter::Write(d));
    EXPECT_EQ(table->DataSegment()->m_ExtentsCount, 3);
    RowReader reader(*table);
    for (int32_t r = 1; r <= 2100; ++r) {
        ASSERT_EQ(reader.PrimaryKey(TextKey("key_" + std::to_string(r))), r);
    }
    // The pairs 16 and 17, 1024 and 1025, and 2048 and 2049 lie on both sides of multiples of 16
    // and 1024, where a wrong page or extent step would show. Three extents agree with 1024 rows
    // each: two hold 2048 and the last 52 go in the third.
    for (const int32_t r : {1, 16, 17, 1024, 1025, 2048, 2049, 2100}) {
        EXPECT_EQ(reader.Row(r)[1], TableValue(int64_t{r} * 1000)) << r;
    }
    // These keys are one step outside the written range on either side, and neither may be
    // answered with a neighbour's row.
    EXPECT_EQ(reader.PrimaryKey(TextKey("key_0")), std::nullopt);
    EXPECT_EQ(reader.PrimaryKey(TextKey("key_2101")), std::nullopt);
    const auto group3 = reader.Index("by_group", {IntIx(3)});
    // Group 3 has rows 3, 10, 17 and so on up to 3 + 7 * 299 = 2096, which makes 300. The loop
    // also requires them in ascending order.
    ASSERT_EQ(group3.size(), 300u);
    for (size_t i = 0; i < group3.size(); ++i)
        EXPECT_EQ(group3[i], static_cast<int16_t>(3 + 7 * i));
}

TEST_F(TableWriterTest, ATableWithoutKeysMayHoldMoreRowsThanKeysReach) {
    TableDescription d;
    d.name = "log";
    d.fields = {{"n", FieldType::INT, 4}};
    // 40000 is above the 32767 that a key lookup can return. It is allowed because this
    // description has neither a primary key nor an index, and rows are then reached by their
    // 32-bit number alone.
    for (int32_t r = 1; r <= 40000; ++r) d.rows.push_back({int64_t{r}});
    const auto table = Open(TableWriter::Write(d));
    EXPECT_EQ(table->DataSegment()->RowCount(), 40000);
    // Without a primary key the segment is still present but has no buckets and no field.
    EXPECT_EQ(table->PrimaryKeySegment()->m_BuccketLength, 0);
    EXPECT_FALSE(table->PrimaryKeySegment()->m_PrimaryKeyField.has_value());
    RowReader reader(*table);
    EXPECT_EQ(reader.Row(40000)[0], TableValue(int64_t{40000}));
}

TEST_F(TableWriterTest, TheLargestServableTablesAreWritten) {
    // 32767 is the last row number a signed 16-bit lookup result can hold. The refusal test below
    // uses one row more.
    EXPECT_NO_THROW(TableWriter::Write(ManyRows(32767, 0)));
    TableDescription d;
    d.name = "wide";
    d.fields = {{"a", FieldType::BOOL_ARRAY, 0}};
    // The same bound applies to an array through its 16-bit item count, so the full length is read
    // back rather than only written.
    d.rows.push_back({std::vector<bool>(32767, true)});
    const auto table = Open(TableWriter::Write(d));
    RowReader reader(*table);
    EXPECT_EQ(std::get<std::vector<bool>>(reader.Row(1)[0]).size(), 32767u);
}

// ------------------------------------------------------------ refusals

std::string Refusal(const std::function<void()>& write) {
    // Gives the refusal's text, or "written" when nothing was thrown, so both outcomes can be
    // compared as strings. Only TableError is caught; another exception type leaves the helper and
    // fails the test.
    try {
        write();
        return "written";
    } catch (const Tools::TableError& e) {
        return e.what();
    }
}

std::string JsonRefusal(const std::string& json) {
    // Goes through parsing and writing in one call, so a case may be refused at either stage.
    return Refusal([&] { TableWriter::WriteJson(json); });
}

std::string WithRows(const std::string& fields, const std::string& rows,
                     const std::string& extra = "") {
    // The extra text is placed right after the fields array and must bring its own leading comma,
    // as in , "primaryKey": "id".
    return R"({"name": "t", "fields": [)" + fields + "]" + extra + R"(, "rows": [)" + rows + "]}";
}

TEST_F(TableWriterTest, RefusesWhatTheReaderCouldNotServe) {
    // Keeps just one kind of key each time, the index when the flag is true and the primary key
    // otherwise. Either one alone must bring the limit into force.
    const auto tooManyKeyed = [](bool index) {
        TableDescription d = ManyRows(32768, 0);
        if (index)
            d.primaryKey.reset();
        else
            d.indexes.clear();
        return Refusal([&] { TableWriter::Write(d); });
    };
    const std::string keyedLimit =
        "32768 rows, but keys reach rows 1 to 32767 only: a table with a primary key or an "
        "index holds at most 32767 rows";
    EXPECT_EQ(tooManyKeyed(false), keyedLimit);
    EXPECT_EQ(tooManyKeyed(true), keyedLimit);

    TableDescription longArray;
    longArray.name = "t";
    longArray.fields = {{"a", FieldType::INT_ARRAY, 2}};
    longArray.rows.push_back({std::vector<int64_t>(32768, 1)});
    EXPECT_EQ(Refusal([&] { TableWriter::Write(longArray); }),
              "row 1, field \"a\": 32768 items, but an array holds at most 32767");
    // The field's type and the rows are replaced together, since a value has to match its field's
    // type. The strings are empty, so it is the count that is refused and not the amount of text.
    longArray.fields = {{"a", FieldType::STRING_ARRAY, 0}};
    longArray.rows = {{std::vector<std::string>(40000, "")}};
    EXPECT_EQ(Refusal([&] { TableWriter::Write(longArray); }),
              "row 1, field \"a\": 40000 items, but an array holds at most 32767");

    // The first member labels the case in failure output. An empty message means that only the
    // start of the refusal is compared, because the rest is the JSON parser's own wording.
    struct Case {
        std::string what, json, message;
    };
    const std::string intField = R"({"name": "id", "type": "INT"})";
    const std::string textField = R"({"name": "s", "type": "STRING"})";
    // Most numbers lie just past a bound: 128 for one signed byte, -32769 for two, and
    // 18446744073709551615, which is 2^64 - 1 and would fit only an unsigned integer. In the last
    // case a text of 70000 bytes pushes row 2 to offset 70004, while a row's start can be at most
    // 65535.
    const std::vector<Case> cases = {
        {"duplicate integer key", WithRows(intField, "[1], [2], [1]", R"(, "primaryKey": "id")"),
         "row 3: primary key repeats row 1"},
        {"duplicate text key", WithRows(textField, R"(["a"], ["a"])", R"(, "primaryKey": "s")"),
         "row 2: primary key repeats row 1"},
        {"unknown type", WithRows(R"({"name": "x", "type": "DOUBLE"})", ""),
         "field \"x\": unknown type \"DOUBLE\""},
        {"the UNKNOWN type", WithRows(R"({"name": "x", "type": "UNKNOWN"})", ""),
         "field \"x\": unknown type \"UNKNOWN\""},
        {"a type in lower case", WithRows(R"({"name": "x", "type": "int"})", ""),
         "field \"x\": unknown type \"int\""},
        {"integer size 3", WithRows(R"({"name": "x", "type": "INT", "size": 3})", ""),
         "field \"x\": size 3 is not 1, 2, 4 or 8"},
        {"size on a text field", WithRows(R"({"name": "x", "type": "STRING", "size": 4})", ""),
         "field \"x\": \"size\" applies to INT and INT_ARRAY only"},
        {"integer too wide", WithRows(R"({"name": "x", "type": "INT", "size": 1})", "[128]"),
         "row 1, field \"x\": 128 does not fit an integer of 1 bytes"},
        {"array item too wide",
         WithRows(R"({"name": "x", "type": "INT_ARRAY", "size": 2})", "[[1, -32769]]"),
         "row 1, field \"x\": -32769 does not fit an integer of 2 bytes"},
        {"integer beyond 64 bits",
         WithRows(R"({"name": "x", "type": "INT", "size": 8})", "[18446744073709551615]"),
         "row 1, field \"x\": 18446744073709551615 does not fit a 64-bit integer"},
        {"float out of range", WithRows(R"({"name": "x", "type": "FLOAT"})", "[1e300]"),
         "row 1, field \"x\": 1e+300 does not fit a float"},
        {"a string for an integer", WithRows(intField, R"(["1"])"),
         "row 1, field \"id\": an integer was expected, not \"1\""},
        {"a fraction for an integer", WithRows(intField, "[1.5]"),
         "row 1, field \"id\": an integer was expected, not 1.5"},
        {"null", WithRows(textField, "[null]"), "row 1, field \"s\": a string was expected"},
        {"too few values", WithRows(intField + "," + textField, "[1]"),
         "row 1: 1 values for 2 fields"},
        {"key field missing", WithRows(intField, "", R"(, "primaryKey": "level")"),
         "primaryKey: no field \"level\""},
        {"key field neither INT nor STRING",
         WithRows(R"({"name": "f", "type": "FLOAT"})", "", R"(, "primaryKey": "f")"),
         "primaryKey: key field \"f\" is FLOAT, not INT or STRING"},
        {"index field missing",
         WithRows(intField, "", R"(, "indexes": [{"name": "ix", "fields": ["id", "rank"]}])"),
         "index \"ix\": no field \"rank\""},
        {"index without key fields",
         WithRows(intField, "", R"(, "indexes": [{"name": "ix", "fields": []}])"),
         "index \"ix\": no key fields"},
        {"index name repeated",
         WithRows(
             intField, "",
             R"(, "indexes": [{"name": "ix", "fields": ["id"]}, {"name": "ix", "fields": ["id"]}])"),
         "index \"ix\": the name repeats"},
        {"field name repeated in another case",
         WithRows(intField + R"(, {"name": "ID", "type": "INT"})", ""),
         "field \"ID\": the name repeats"},
        {"zero buckets",
         WithRows(intField, "[1]", R"(, "primaryKey": {"field": "id", "buckets": 0})"),
         "primaryKey buckets: 1 or more was expected, not 0"},
        {"not JSON", "{\"name\": ", ""},
        {"rows missing", R"({"name": "t", "fields": []})", "table: \"rows\" is missing"},
        {"a row that starts too far into its page",
         WithRows(textField, "[\"" + std::string(70000, 'x') + "\"], [\"y\"]"),
         "row 2 would start 70004 bytes into its page, beyond 65535"},
    };
    for (const Case& c : cases) {
        const std::string refusal = JsonRefusal(c.json);
        if (c.message.empty()) {
            // Finding the prefix at position 0 means the refusal begins with it.
            EXPECT_EQ(refusal.rfind("not a JSON description: ", 0), 0u)
                << c.what << ": " << refusal;
        } else {
            EXPECT_EQ(refusal, c.message) << c.what;
        }
    }
}

TEST_F(TableWriterTest, RefusesAKeyBlockBeyondItsLengthField) {
    TableDescription d = ManyRows(5000, 1);
    // The index would also put its 5000 entries in one bucket. Dropping it leaves the primary key
    // as the only block that can be too long.
    d.indexes.clear();
    // The texts key_1 to key_5000 take 45 + 540 + 6300 + 32008 = 38893 bytes. The remaining 30002
    // of the 68895 equal six bytes per key and two more for the block.
    EXPECT_EQ(Refusal([&] { TableWriter::Write(d); }),
              "primaryKey: bucket 0 needs a key block of 68895 bytes, beyond 65535 (use more "
              "buckets)");
    // Splitting the keys over two buckets brings each block under 65535 bytes, so the advice in
    // the message works.
    d.primaryKeyBuckets = 2;
    EXPECT_EQ(Refusal([&] { TableWriter::Write(d); }), "written");
}

// ------------------------------------------------------------ hosttool table

TEST_F(TableWriterTest, TheCommandWritesTheTableAndKeepsTheOldOneOnRefusal) {
    ScratchDir dir("table-writer");
    // The test doesn't create the out directory itself, so the command has to cope with a missing
    // one.
    const std::string out = dir / "out/hero.bytes";
    dir.Write("hero.json", kEveryType);
    const auto report = Tools::WriteTableFile(dir / "hero.json", out);
    EXPECT_EQ(report.rows, 3u);
    EXPECT_EQ(report.fields, 14u);
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), {}};
    // The file must hold the same bytes as the image made in memory, so the reading tests above
    // vouch for files too.
    EXPECT_EQ(written, TableWriter::WriteJson(kEveryType));
    EXPECT_EQ(report.bytes, written.size());

    dir.Write("bad.json", WithRows(R"({"name": "x", "type": "DOUBLE"})", ""));
    EXPECT_THROW(Tools::WriteTableFile(dir / "bad.json", out), Tools::TableError);
    // The refused description must neither replace nor shorten the table already there, and no
    // .tmp file may stay beside it.
    EXPECT_EQ(std::filesystem::file_size(out), written.size());
    EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
    // An input file that doesn't exist is reported by an exception as well, here checked only as a
    // runtime_error.
    EXPECT_THROW(Tools::WriteTableFile(dir / "none.json", out), std::runtime_error);
}

}  // namespace
