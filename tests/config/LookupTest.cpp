// Primary-key and secondary-index lookups over tables built byte by byte.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/HashCodeUtil.h"
#include "config/IndexLookup.h"
#include "config/KeyStruct.h"
#include "config/NCTable.h"
#include "config/NativeConfigLuaReg.h"
#include "config/PrimaryKeyLookup.h"
#include "config/TableImageBuilder.h"
#include "core/LogCapture.h"

namespace {

using Framework::IndexKeyValue;
using Framework::IndexLookup;
using Framework::KeyStruct;
using Framework::PrimaryKeyLookup;
using Framework::SegmentIndexes;
using TableImage::Builder;
using TableImage::FieldType;
using TableImage::Value;

KeyStruct IntKey(int64_t value) {
    KeyStruct key;
    key.SetInt(value);
    return key;
}
KeyStruct TextKey(const std::string& value) {
    KeyStruct key;
    key.SetString(value);
    return key;
}
IndexKeyValue IntIndexKey(int64_t value) {
    IndexKeyValue key;
    key.SetInt(value);
    return key;
}
IndexKeyValue TextIndexKey(const std::string& value) {
    IndexKeyValue key;
    key.SetString(value);
    return key;
}

// The row of a primary key, or none.
std::optional<int16_t> RowOf(const Framework::NCTable& table, const KeyStruct& key) {
    // Starts at 0 so that the check for -1 below proves that a failed lookup writes to row and
    // does not leave it as it was.
    int16_t row = 0;
    const KeyStruct keys[] = {key};
    if (!PrimaryKeyLookup::GetPrimaryKeyRows(*table.PrimaryKeySegment(), keys, 1, row)) {
        EXPECT_EQ(row, -1);
        return std::nullopt;
    }
    return row;
}

const SegmentIndexes& IndexOf(const Framework::NCTable& table, const char* name) {
    const SegmentIndexes* index = table.IndexesListSegment()->IndexByName(name);
    // Throwing makes a mistyped index name fail the test with its name instead of dereferencing a
    // null pointer.
    if (!index) throw std::invalid_argument(std::string("no index ") + name);
    return *index;
}

// The rows an index lists; none when the lookup fails.
std::optional<std::vector<int16_t>> RowsOf(const SegmentIndexes& index,
                                           std::vector<IndexKeyValue> keys) {
    std::vector<int16_t> rows;
    // Keeps two outcomes apart for the tests: nullopt means the lookup was refused or met bad
    // data, while an empty vector means it worked and no row has the key.
    if (!IndexLookup::GetRows(index, keys, rows)) return std::nullopt;
    return rows;
}

// A braced list cannot be passed to EXPECT_EQ as a value of its own; this gives it the vector type
// that compares with the optional from RowsOf. Rows({}) therefore means "found nothing", not
// "failed".
std::vector<int16_t> Rows(std::initializer_list<int16_t> rows) {
    return rows;
}

// ---- the primary key ------------------------------------------------------------

struct KeyCase {
    const char* what;
    FieldType type;
    int8_t size;
    std::optional<int32_t> buckets;  // default: one per key
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages instead of its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.what;
}

// Runs each test once for every key type, width and bucket count in the list below. The same
// KeyCase builds the image and computes the keys to ask for, so both sides agree on which row
// holds which key.
class PrimaryKeyTest : public ::testing::TestWithParam<KeyCase> {
protected:
    LogCapture log;

    // Keys spread over the field's range; one byte holds 255 of them.
    static int32_t RowCount(const KeyCase& c) { return c.size == 1 ? 255 : 300; }
    // Must give a different key for every row up to RowCount, because the tests expect each key to
    // lead back to its own row.
    static Value KeyOfRow(const KeyCase& c, int32_t r) {
        if (c.type == FieldType::STRING) {
            // Every seventh key ends in a two-byte letter, so text outside ASCII is hashed and
            // compared too. Row 7 holds "key-7" plus that letter, which leaves plain "key-7" as an
            // absent key.
            return "key-" + std::to_string(r) + (r % 7 == 0 ? "\xc3\xa9" : "");
        }
        switch (c.size) {
            case 1:
                return int64_t{r} - 128;  // -127 .. 127
            case 2:
                // Runs from -14903 at row 1 to 14100 at row 300, inside 16 bits and with both
                // signs.
                return int64_t{r} * 97 - 15000;
            case 4:
                // Runs from -993000000 at row 1 to 1100000000 at row 300, which still fits 32
                // bits; more rows or a larger step could overflow the field.
                return int64_t{r} * 7000000 - 1000000000;
            default:
                // The step is wider than 2^32 and the base is -2^62, so the upper four bytes
                // differ from row to row. A lookup that dropped them could not tell these keys
                // apart by value.
                return int64_t{r} * 30000000000LL - (int64_t{1} << 62);
        }
    }
    static KeyStruct AskFor(const Value& key) {
        if (const auto* text = std::get_if<std::string>(&key)) return TextKey(*text);
        return IntKey(std::get<int64_t>(key));
    }

    static std::vector<uint8_t> Image(const KeyCase& c) {
        // The key is the second field, behind a four-byte payload, so that it does not sit at the
        // start of the row.
        Builder builder({{"payload", FieldType::INT, 4}, {"key", c.type, c.size}});
        // Rows are numbered from 1, in the order they are added, and the lookups answer with these
        // numbers.
        for (int32_t r = 1; r <= RowCount(c); ++r) builder.Row({int64_t{r}, KeyOfRow(c, r)});
        builder.PrimaryKey("key", c.buckets);
        return builder.Build();
    }
};

TEST_P(PrimaryKeyTest, EveryKeyIsFoundAtItsRow) {
    const KeyCase& c = GetParam();
    const auto table = TableImage::Open(Image(c));
    for (int32_t r = 1; r <= RowCount(c); ++r) {
        EXPECT_EQ(RowOf(*table, AskFor(KeyOfRow(c, r))), r) << "row " << r;
    }
    // Finding the right row is not enough: a lookup that logs an error on the way also fails the
    // test.
    EXPECT_EQ(log.Count(Orvel::LogType::Error), 0u);
}

TEST_P(PrimaryKeyTest, AbsentKeysFindNothingQuietly) {
    const KeyCase& c = GetParam();
    const auto table = TableImage::Open(Image(c));
    std::vector<Value> absent;
    if (c.type == FieldType::STRING) {
        // Near misses of stored keys: empty text, the numbers just outside rows 1 to 300, another
        // letter case, a trailing space, and a stored key without its last letter.
        absent = {std::string(""),      std::string("key-0"),  std::string("key-301"),
                  std::string("KEY-1"), std::string("key-1 "), std::string("key-7")};
    } else if (c.size == 1) {
        // The 255 rows use -127 to 127, so -128 is the one value of a signed byte that no row
        // holds.
        absent = {int64_t{-128}};
    } else {
        // None of these is a stored key. The 16-bit keys go up in steps of 97 and pass from -62 at
        // row 154 to 35 at row 155, missing both 1 and -1; the wider ones step much further. One
        // more than row 1's key falls between two keys as well.
        absent = {int64_t{1}, int64_t{-1}, std::get<int64_t>(KeyOfRow(c, 1)) + 1};
    }
    for (const Value& key : absent) EXPECT_EQ(RowOf(*table, AskFor(key)), std::nullopt);
    EXPECT_EQ(log.Count(Orvel::LogType::Error), 0u);
}

// The cases with 1, 3 and 7 buckets put many of the 300 keys into the same bucket, so the lookup
// has to tell them apart by comparing keys and not by hash alone.
INSTANTIATE_TEST_SUITE_P(Keys, PrimaryKeyTest,
                         ::testing::Values(KeyCase{"int8", FieldType::INT, 1, std::nullopt},
                                           KeyCase{"int16", FieldType::INT, 2, std::nullopt},
                                           KeyCase{"int32", FieldType::INT, 4, std::nullopt},
                                           KeyCase{"int64", FieldType::INT, 8, std::nullopt},
                                           KeyCase{"int32 one bucket", FieldType::INT, 4, 1},
                                           KeyCase{"int64 seven buckets", FieldType::INT, 8, 7},
                                           KeyCase{"text", FieldType::STRING, 0, std::nullopt},
                                           KeyCase{"text three buckets", FieldType::STRING, 0, 3}),
                         [](const auto& info) { return TableImage::CaseName(info.param.what); });

class KeyLookupTest : public ::testing::Test {
protected:
    LogCapture log;

    // Gives the error messages in the order they were logged. Tests compare the whole list, so a
    // missing, extra or reordered error fails them, while lines of other types are ignored.
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (const LoggedLine& line : log.Lines())
            if (line.type == Orvel::LogType::Error) errors.push_back(line.message);
        return errors;
    }
};

TEST_F(KeyLookupTest, AnIntegerKeyWiderThanItsFieldFindsNothing) {
    // 300 stored in one byte would be 44, and 2^32 + 5 in four bytes 5.
    Builder builder({{"small", FieldType::INT, 1}, {"mid", FieldType::INT, 4}});
    builder.Row({int64_t{44}, int64_t{5}}).Row({int64_t{-1}, int64_t{6}});
    // With one bucket the hash cannot rule a key out, so each probe reaches the comparison with
    // the stored values, which is where a narrowed key would match by mistake.
    builder.PrimaryKey("small", 1)
        .AddIndex({"by_mid", {"mid"}, 1})
        .AddIndex({"by_small", {"small"}, 1});
    const auto table = TableImage::Open(builder.Build());

    EXPECT_EQ(RowOf(*table, IntKey(44)), 1);
    EXPECT_EQ(RowOf(*table, IntKey(300)), std::nullopt);
    EXPECT_EQ(RowOf(*table, IntKey(-1)), 2) << "-1 matches the stored byte 0xFF";
    // The stored byte 0xFF is read as signed, so it equals -1 and never 255, although the low byte
    // of both is the same.
    EXPECT_EQ(RowOf(*table, IntKey(255)), std::nullopt);

    const SegmentIndexes& byMid = IndexOf(*table, "by_mid");
    EXPECT_EQ(RowsOf(byMid, {IntIndexKey(5)}), Rows({1}));
    EXPECT_EQ(RowsOf(byMid, {IntIndexKey((int64_t{1} << 32) + 5)}), Rows({}));
    // The low 32 bits of -(2^32) + 6 are 6, the value in row 2. The answer is an empty list and
    // not a failure: a key too wide for its field is a valid question with no rows.
    EXPECT_EQ(RowsOf(byMid, {IntIndexKey(-(int64_t{1} << 32) + 6)}), Rows({}));
    EXPECT_EQ(RowsOf(IndexOf(*table, "by_small"), {IntIndexKey(300)}), Rows({}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(KeyLookupTest, TextKeysCompareTheirUtf8Bytes) {
    Builder builder({{"name", FieldType::STRING, 0}});
    // The empty text is stored as a real key in row 3, so asking for it must find that row and not
    // count as "no key".
    builder.Row({std::string("e")}).Row({std::string("\xc3\xa9")}).Row({std::string("")});
    builder.PrimaryKey("name", 1);  // one bucket: every key is compared with every entry
    const auto table = TableImage::Open(builder.Build());
    EXPECT_EQ(RowOf(*table, TextKey("e")), 1);
    EXPECT_EQ(RowOf(*table, TextKey("\xc3\xa9")), 2);
    EXPECT_EQ(RowOf(*table, TextKey("")), 3);
    // A lone 0xC3 is the first byte of row 2's key, and "ee" begins with row 1's key. Neither may
    // match, so the length has to agree as well as the bytes.
    EXPECT_EQ(RowOf(*table, TextKey("\xc3")), std::nullopt);
    EXPECT_EQ(RowOf(*table, TextKey("ee")), std::nullopt);
}

TEST_F(KeyLookupTest, TheFirstOfTwoEqualKeysWins) {
    Builder builder({{"id", FieldType::INT, 4}});
    // Rows 1 and 2 share the key 9 and the single bucket holds both entries, so the order of the
    // entries decides the answer.
    builder.Row({int64_t{9}}).Row({int64_t{9}}).Row({int64_t{8}});
    builder.PrimaryKey("id", 1);
    EXPECT_EQ(RowOf(*TableImage::Open(builder.Build()), IntKey(9)), 1);
}

TEST_F(KeyLookupTest, RefusedPrimaryKeysAreLoggedAndFindNothing) {
    Builder builder({{"id", FieldType::INT, 4}, {"name", FieldType::STRING, 0}});
    builder.Row({int64_t{1}, std::string("a")});
    builder.PrimaryKey("id");
    const auto table = TableImage::Open(builder.Build());
    const auto& segment = *table->PrimaryKeySegment();
    int16_t row = 0;

    // Both keys are valid and present, so the refusal can only come from the count of two.
    const KeyStruct two[] = {IntKey(1), IntKey(1)};
    EXPECT_FALSE(PrimaryKeyLookup::GetPrimaryKeyRows(segment, two, 2, row));
    EXPECT_EQ(row, -1);
    KeyStruct boolKey = IntKey(1);
    // The type is overwritten after SetInt to get a key that is neither integer nor text; the
    // lookup must refuse it before it uses the value.
    boolKey.fieldType = FieldType::BOOL;
    EXPECT_EQ(RowOf(*table, boolKey), std::nullopt);
    EXPECT_EQ(RowOf(*table, TextKey("1")), std::nullopt);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"keyCount must be 1",
                                                  "Key Field Type must be int or string",
                                                  "Key field type is STRING except INT"}));

    // A key marked as text but holding no text is treated as a caller's mistake: it throws,
    // whereas the refusals above log an error and answer no row.
    KeyStruct noText;
    noText.fieldType = FieldType::STRING;
    EXPECT_THROW(RowOf(*table, noText), std::invalid_argument);
}

TEST_F(KeyLookupTest, ATableWithoutPrimaryKeyAnswersNoRow) {
    Builder builder({{"id", FieldType::INT, 4}});
    builder.Row({int64_t{1}});
    const auto table = TableImage::Open(builder.Build());
    // Its header has bucket count 0: the bucket check comes first.
    EXPECT_EQ(RowOf(*table, IntKey(5)), std::nullopt);
    // With no buckets there is nothing to reduce the hash by, so the message carries the hash
    // itself, and the integer 5 hashes to 5.
    EXPECT_EQ(Errors(), std::vector<std::string>{"invalid bucket index 5"});

    log.Clear();
    // Changed in the opened table, not in the image. With a count other than 0 the bucket check
    // passes, and the lookup gets as far as the missing key field.
    table->PrimaryKeySegment()->m_BuccketLength = 4;
    EXPECT_EQ(RowOf(*table, IntKey(5)), std::nullopt);
    EXPECT_EQ(Errors(), std::vector<std::string>{"m_PrimaryKeyField is null"});
}

// ---- bucket count 0 and malformed key data ---------------------------------------

TEST_F(KeyLookupTest, ABucketCountOfZeroIsAFormatErrorNotADivision) {
    Builder builder({{"id", FieldType::INT, 4}, {"kind", FieldType::INT, 2}});
    // The key -1 hashes to 0 because its two halves cancel, and the kind 3 hashes to 3. Those are
    // the numbers in the two messages below.
    builder.Row({int64_t{-1}, int64_t{3}});
    builder.PrimaryKey("id", 0).AddIndex({"by_kind", {"kind"}, 0});
    const auto table = TableImage::Open(builder.Build());

    EXPECT_EQ(RowOf(*table, IntKey(-1)), std::nullopt);
    EXPECT_EQ(RowsOf(IndexOf(*table, "by_kind"), {IntIndexKey(3)}), std::nullopt);
    // The two lookups word this error differently, down to the spelling of "buccket", and the
    // texts are compared exactly.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"invalid bucket index 0", "invalid buccket index 3"}));
}

// One way to damage an image, with the error it must cause. The same patch is applied to the
// primary key and to the index, so it may rely only on what their layouts share: a slot with a
// four-byte offset and then a two-byte length, and a block that begins with a two-byte entry
// count.
struct Corruption {
    const char* what;
    // Patches the image, given the file offsets of the key's bucket table
    // and keys table.
    std::function<void(std::vector<uint8_t>&, int32_t bucketTable, int32_t keys)> patch;
    const char* error;  // logged by both lookups
};

void PrintTo(const Corruption& c, std::ostream* os) {
    *os << c.what;
}

template <class T>
void PatchAt(std::vector<uint8_t>& image, int64_t at, T value) {
    // Copies bytes because the target offset need not be aligned for T. Nothing checks the range,
    // so the caller must keep at + sizeof(T) inside the image. Callers name T explicitly, since it
    // sets how many bytes are overwritten.
    std::memcpy(image.data() + at, &value, sizeof(T));
}

// One bucket, so the slot and the blocks sit at known places. Rows 1 and 2
// hold keys 10 and 20; the primary block is {count 2, 10, row 1, 20, row 2}
// (14 bytes), the index block {count 2, 10, 1 row, row 1, 20, 1 row, row 2}.
std::vector<uint8_t> TwoKeyImage() {
    Builder builder({{"id", FieldType::INT, 4}});
    builder.Row({int64_t{10}}).Row({int64_t{20}});
    builder.PrimaryKey("id", 1).AddIndex({"by_id", {"id"}, 1});
    return builder.Build();
}

// Joins the log helpers of KeyLookupTest with the Corruption parameter, so each kind of damage
// runs through both lookups.
class CorruptKeyTest : public KeyLookupTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptKeyTest, PrimaryKeyLogsAndFindsNothing) {
    std::vector<uint8_t> image = TwoKeyImage();
    // Opened from the undamaged bytes only to learn where the slot and the keys lie. The lookup
    // itself runs on a second table, opened after the patch.
    const auto probe = TableImage::Open(image);
    const auto& pk = *probe->PrimaryKeySegment();
    GetParam().patch(image, pk.m_BuccketOffsetAddr, pk.m_KeysTableOffsetAddr);
    // An absent key, so that every entry is read.
    EXPECT_EQ(RowOf(*TableImage::Open(image), IntKey(30)), std::nullopt);
    EXPECT_EQ(Errors(), std::vector<std::string>{GetParam().error});
}

TEST_P(CorruptKeyTest, IndexLogsAndFails) {
    std::vector<uint8_t> image = TwoKeyImage();
    const auto probe = TableImage::Open(image);
    const SegmentIndexes& index = IndexOf(*probe, "by_id");
    GetParam().patch(image, index.m_BuccketOffsetAddr, index.m_KeysTableOffsetAddr);
    // The opened table is a temporary that lives until the end of this statement, so the index
    // reference into it stays valid while RowsOf runs. Storing that reference for later use would
    // leave it dangling.
    EXPECT_EQ(RowsOf(IndexOf(*TableImage::Open(image), "by_id"), {IntIndexKey(30)}), std::nullopt);
    EXPECT_EQ(Errors(), std::vector<std::string>{GetParam().error});
}

INSTANTIATE_TEST_SUITE_P(Blocks, CorruptKeyTest,
                         ::testing::Values(Corruption{"block outside the file",
                                                      [](auto& image, int32_t slot, int32_t) {
                                                          // Changes the slot's offset and keeps its length, so
                                                          // the block would start 16 MiB into a file that
                                                          // holds only two rows.
                                                          PatchAt<int32_t>(image, slot, 1 << 24);
                                                      },
                                                      "failed read buccket item data"},
                                           Corruption{"block running past the file end",
                                                      [](auto& image, int32_t slot, int32_t) {
                                                          // Keeps the offset and changes the length, so the
                                                          // block starts in the right place but its end lies
                                                          // past the end of the file.
                                                          PatchAt<uint16_t>(image, slot + 4, 60000);
                                                      },
                                                      "failed read buccket item data"},
                                           Corruption{"entry count beyond the block",
                                                      [](auto& image, int32_t, int32_t keys) {
                                                          // With one bucket the block starts where the keys
                                                          // table starts, so this overwrites its entry count.
                                                          // Nine primary entries of 6 bytes would need 56
                                                          // bytes with the count, but the block has 14.
                                                          PatchAt<int16_t>(image, keys, 9);
                                                      },
                                                      "invalid file format"},
                                           Corruption{"block shorter than its entries",
                                                      [](auto& image, int32_t slot, int32_t) {
                                                          // Nine bytes cut both layouts inside an entry: the
                                                          // primary block loses most of its second entry
                                                          // (bytes 8 to 13), and the index block loses the
                                                          // last byte of its first row number (bytes 8 and 9).
                                                          PatchAt<uint16_t>(image, slot + 4, 9);
                                                      },
                                                      "invalid file format"}),
                         [](const auto& info) { return TableImage::CaseName(info.param.what); });

TEST_F(KeyLookupTest, ABucketSlotOutsideTheFileIsLogged) {
    const auto table = TableImage::Open(TwoKeyImage());
    // Two bytes below the 32-bit maximum, so adding the size of a slot to this offset does not fit
    // 32 bits. The index gets the opposite case, an offset before the start of the file.
    table->PrimaryKeySegment()->m_BuccketOffsetAddr = INT32_MAX - 2;
    auto& index = *table->IndexesListSegment()->IndexByName("by_id");
    index.m_BuccketOffsetAddr = -100;
    EXPECT_EQ(RowOf(*table, IntKey(10)), std::nullopt);
    EXPECT_EQ(RowsOf(index, {IntIndexKey(10)}), std::nullopt);
    // Key 10 falls into slot 0 of the single bucket, which is the 0 in the first message.
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"invalid bucket index 0", "failed read buccket item"}));
}

TEST_F(KeyLookupTest, AnIntegerKeyOfUnknownWidthIsRefused) {
    // Three bytes is none of the integer widths the other tests look up (1, 2, 4 and 8). The image
    // still opens, so it is the lookup that has to refuse the key.
    Builder builder({{"id", FieldType::INT, 3}});
    builder.Row({int64_t{1}});
    builder.PrimaryKey("id", 1).AddIndex({"by_id", {"id"}, 1});
    const auto table = TableImage::Open(builder.Build());
    EXPECT_EQ(RowOf(*table, IntKey(1)), std::nullopt);
    EXPECT_EQ(RowsOf(IndexOf(*table, "by_id"), {IntIndexKey(1)}), std::nullopt);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"unknown file size", "invalid file format"}));
}

// ---- secondary indexes -------------------------------------------------------------

TEST_F(KeyLookupTest, EveryIndexKeyListsItsRowsInOrder) {
    Builder builder(
        {{"id", FieldType::INT, 4}, {"kind", FieldType::INT, 2}, {"tag", FieldType::STRING, 0}});
    std::map<int64_t, std::vector<int16_t>> byKind;
    std::map<std::string, std::vector<int16_t>> byTag;
    for (int16_t r = 1; r <= 500; ++r) {
        // Since 37 and 11 have no common factor, the 500 rows run through all eleven kinds from -5
        // to 5; row 1 gives 37 % 11 - 5 = -1.
        const int64_t kind = (r * 37) % 11 - 5;
        const std::string tag = "t" + std::to_string(r % 13);
        builder.Row({int64_t{r}, kind, tag});
        // Rows are added in rising order, so these lists are also the order in which the index
        // must answer.
        byKind[kind].push_back(r);
        byTag[tag].push_back(r);
    }
    // Eleven kinds in four buckets must share some of them, so a bucket read holds entries of
    // other kinds that have to be skipped.
    builder.AddIndex({"by_kind", {"kind"}, 4}).AddIndex({"by_tag", {"tag"}, std::nullopt});
    const auto table = TableImage::Open(builder.Build());

    for (const auto& [kind, rows] : byKind)
        EXPECT_EQ(RowsOf(IndexOf(*table, "by_kind"), {IntIndexKey(kind)}), rows) << kind;
    for (const auto& [tag, rows] : byTag)
        EXPECT_EQ(RowsOf(IndexOf(*table, "by_tag"), {TextIndexKey(tag)}), rows) << tag;
    // One past the largest value on each index: kinds end at 5 and tags at "t12".
    EXPECT_EQ(RowsOf(IndexOf(*table, "by_kind"), {IntIndexKey(6)}), Rows({}));
    EXPECT_EQ(RowsOf(IndexOf(*table, "by_tag"), {TextIndexKey("t13")}), Rows({}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(KeyLookupTest, MultiFieldLookupsMatchEveryKey) {
    Builder builder({{"level", FieldType::INT, 1},
                     {"kind", FieldType::STRING, 0},
                     {"tier", FieldType::INT, 8}});
    // Rows that share all keys but one.
    builder.Row({int64_t{1}, std::string("a"), int64_t{7}})
        .Row({int64_t{2}, std::string("a"), int64_t{7}})
        .Row({int64_t{1}, std::string("b"), int64_t{7}})
        .Row({int64_t{1}, std::string("a"), int64_t{8}})
        .Row({int64_t{1}, std::string("a"), int64_t{7}});
    // One bucket: every entry is compared, so a partial match would show.
    builder.AddIndex({"two", {"level", "kind"}, 1})
        .AddIndex({"three", {"level", "kind", "tier"}, 1});
    // The same fields without a fixed bucket count, so the combined hash also has to choose the
    // right bucket and not just the comparison the right entry.
    builder.AddIndex({"three_hashed", {"level", "kind", "tier"}, std::nullopt});
    const auto table = TableImage::Open(builder.Build());

    const SegmentIndexes& two = IndexOf(*table, "two");
    // Row 4 differs from rows 1 and 5 only in tier, which this index leaves out, so all three are
    // listed here; the three-field index below separates them.
    EXPECT_EQ(RowsOf(two, {IntIndexKey(1), TextIndexKey("a")}), Rows({1, 4, 5}));
    EXPECT_EQ(RowsOf(two, {IntIndexKey(2), TextIndexKey("a")}), Rows({2}));
    EXPECT_EQ(RowsOf(two, {IntIndexKey(1), TextIndexKey("b")}), Rows({3}));
    EXPECT_EQ(RowsOf(two, {IntIndexKey(2), TextIndexKey("b")}), Rows({}));
    for (const char* name : {"three", "three_hashed"}) {
        const SegmentIndexes& three = IndexOf(*table, name);
        EXPECT_EQ(RowsOf(three, {IntIndexKey(1), TextIndexKey("a"), IntIndexKey(7)}), Rows({1, 5}));
        EXPECT_EQ(RowsOf(three, {IntIndexKey(1), TextIndexKey("a"), IntIndexKey(8)}), Rows({4}));
        EXPECT_EQ(RowsOf(three, {IntIndexKey(2), TextIndexKey("a"), IntIndexKey(7)}), Rows({2}));
        // Level 1, kind "b" and tier 8 each occur in some row but never in the same one, so
        // matching the fields independently would give a false answer.
        EXPECT_EQ(RowsOf(three, {IntIndexKey(1), TextIndexKey("b"), IntIndexKey(8)}), Rows({}));
    }
    // Too few keys is a mistake of the caller, not a property of the data, so it throws and logs
    // nothing.
    EXPECT_THROW(RowsOf(two, {IntIndexKey(1)}), std::invalid_argument) << "a key per key field";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(KeyLookupTest, ACompositeHashCombinesTheKeysInOrder) {
    Builder builder({{"a", FieldType::INT, 4}, {"b", FieldType::STRING, 0}});
    builder.Row({int64_t{1}, std::string("x")});
    builder.AddIndex({"ab", {"a", "b"}, std::nullopt});
    const auto table = TableImage::Open(builder.Build());
    const std::vector<IndexKeyValue> keys{IntIndexKey(1), TextIndexKey("x")};
    // Field "a" comes first in the index, so its hash is the one multiplied by 33. Swapping the
    // two keys would give another hash and so possibly another bucket.
    EXPECT_EQ(
        IndexLookup::CalcKeyHash(IndexOf(*table, "ab"), keys),
        Framework::HashCodeUtil::CombineHashCodes(Framework::HashCodeUtil::GetHashCode(int64_t{1}),
                                                  Framework::HashCodeUtil::GetHashCode("x")));
}

// ---- the scripts' index lookup ---------------------------------------------------

class ScriptIndexTest : public KeyLookupTest {
protected:
    // Each test gets its own Lua state, created with the fixture and closed in the destructor.
    lua_State* L = luaL_newstate();
    ~ScriptIndexTest() override { lua_close(L); }

    struct Call {
        const SegmentIndexes* index;
        std::vector<IndexKeyValue> keys;
    };

    // Runs PushIndexRows as a Lua C function, because it may raise a Lua error and that needs a
    // protected call around it. The arguments come through an upvalue, since the C++ references
    // cannot be passed as Lua values.
    static int Thunk(lua_State* S) {
        const auto* call = static_cast<const Call*>(lua_touserdata(S, lua_upvalueindex(1)));
        return NativeConfigLuaReg::PushIndexRows(S, *call->index, call->keys);
    }

    // The script's view: "nil", "{1,2}" or the error message.
    std::string Lookup(const SegmentIndexes& index, std::vector<IndexKeyValue> keys) {
        // Lua holds only a raw pointer to this local, which is fine because the closure is called
        // and popped before the function returns.
        Call call{&index, std::move(keys)};
        lua_pushlightuserdata(L, &call);
        lua_pushcclosure(L, &Thunk, 1);
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            // Copied into a std::string before the pop, because Lua guarantees the characters only
            // while the value is on the stack.
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 1);
            return message;
        }
        std::string seen;
        if (lua_isnil(L, -1)) {
            seen = "nil";
        } else {
            seen = "{";
            for (lua_Integer i = 1; i <= static_cast<lua_Integer>(lua_rawlen(L, -1)); ++i) {
                lua_rawgeti(L, -1, i);
                seen += (i > 1 ? "," : "") + std::to_string(lua_tointeger(L, -1));
                lua_pop(L, 1);
            }
            seen += "}";
        }
        // Every path leaves the stack as it found it, so a test may call Lookup any number of
        // times on the same state.
        lua_pop(L, 1);
        return seen;
    }
};

TEST_F(ScriptIndexTest, AnswersARowTableNilOrAnError) {
    std::vector<uint8_t> image = TwoKeyImage();
    const auto table = TableImage::Open(image);
    const SegmentIndexes& index = IndexOf(*table, "by_id");
    EXPECT_EQ(Lookup(index, {IntIndexKey(20)}), "{2}");
    EXPECT_EQ(Lookup(index, {IntIndexKey(30)}), "nil");

    // The matching entry of key 10 lists no rows: {count 2, 10, 0 rows, ...}.
    PatchAt<int16_t>(image, index.m_KeysTableOffsetAddr + 2 + 4, 0);
    const auto patched = TableImage::Open(image);
    // A key that is present but lists no rows looks to a script just like an absent key: nil, not
    // an empty table.
    EXPECT_EQ(Lookup(IndexOf(*patched, "by_id"), {IntIndexKey(10)}), "nil");

    // With no buckets the lookup fails, and a script sees that as a raised error, unlike the nil
    // for "no rows".
    patched->IndexesListSegment()->IndexByName("by_id")->m_BuccketLength = 0;
    EXPECT_EQ(Lookup(IndexOf(*patched, "by_id"), {IntIndexKey(10)}), "invalid file format");
}

TEST_F(ScriptIndexTest, ManyRowsComeBackInOrder) {
    Builder builder({{"kind", FieldType::INT, 4}});
    std::string expected = "{";
    for (int r = 1; r <= 600; ++r) {
        builder.Row({int64_t{r % 2}});
        // The odd rows 1 to 599 have kind 1, so the answer is a table of 300 rows, built up here
        // in the same text form that Lookup returns.
        if (r % 2 == 1) expected += (r > 1 ? "," : "") + std::to_string(r);
    }
    builder.AddIndex({"by_kind", {"kind"}, std::nullopt});
    const auto table = TableImage::Open(builder.Build());
    EXPECT_EQ(Lookup(IndexOf(*table, "by_kind"), {IntIndexKey(1)}), expected + "}");
}

}  // namespace
