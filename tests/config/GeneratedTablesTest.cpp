// The generated typed tables over fixture tables written by `hosttool table`
// from tests/fixtures/config-typed: every row through the generated
// accessors by row number, primary key and each index, the cases at their
// edges, and what a restart leaves.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "config/NativeConfigDataRow.h"
#include "config/NativeConfigRuntime.h"
#include "config/NativeTable_diy_mapping.h"
#include "config/TypedTableFixture.h"
#include "core/SharedBytePool.h"
#include "core/SingletonPool.h"

namespace {

using namespace TypedTables;
using Framework::FieldValue;
using Framework::NativeConfig;
using FieldType = Framework::NativeConfigTable::FieldType;
using Field = Framework::NativeConfigTable::Field;
using Logic::NativeTable_audio;
using Logic::NativeTable_diy_component;
using Logic::NativeTable_diy_mapping;
using Logic::NativeTable_local_en;
using Logic::NativeTable_local_zh_cn;

// Compares an array cell with the description's list after casting each expected item to the
// stored type. The description keeps integers as int64_t and floats as double, so the cast must
// come first for narrower columns to compare equal.
template <class Item, class Expected>
void ExpectItems(const FieldValue& value, const std::vector<Expected>& expected) {
    std::vector<Item> want;
    for (const auto& item : expected) want.push_back(static_cast<Item>(item));
    const std::span<const Item> items = value.Items<Item>();
    EXPECT_EQ(value.arraySize, static_cast<int32_t>(want.size()));
    EXPECT_EQ(std::vector<Item>(items.begin(), items.end()), want);
    // An empty list must leave the variant at monostate: no pooled array is held that would have
    // to be given back.
    if (want.empty()) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(value.array));
    }
}

// The value holds the description's cell, in the part its type names.
void ExpectCell(const FieldValue& value, const Tools::TableField& field,
                const Tools::TableValue& cell) {
    SCOPED_TRACE(field.name);
    switch (field.type) {
        case FieldType::INT:
            // INT covers two widths: an eight-byte column is read from n64Value, a narrower one
            // from nValue. Reading the wrong member would compare another part of the value than
            // the one this width uses.
            if (field.size == 8) {
                EXPECT_EQ(value.value.n64Value, std::get<int64_t>(cell));
            } else {
                EXPECT_EQ(value.value.nValue, std::get<int64_t>(cell));
            }
            return;
        case FieldType::FLOAT:
            // The description's double is narrowed before comparing. For a cell such as 0.1 the
            // float and the double differ, so comparing without the cast would fail on a correctly
            // read value.
            EXPECT_EQ(value.value.fValue, static_cast<float>(std::get<double>(cell)));
            return;
        case FieldType::STRING:
        case FieldType::TEXT:
            EXPECT_EQ(value.sValue, std::get<std::string>(cell));
            return;
        case FieldType::BOOL:
            EXPECT_EQ(value.value.bValue, std::get<bool>(cell));
            return;
        case FieldType::INT_ARRAY:
            // The element size picks the item type, as it does for INT: size 8 gives int64_t
            // items, smaller sizes are widened to int32_t.
            if (field.size == 8)
                return ExpectItems<int64_t>(value, std::get<std::vector<int64_t>>(cell));
            return ExpectItems<int32_t>(value, std::get<std::vector<int64_t>>(cell));
        case FieldType::BIG_INT:
            return ExpectItems<int64_t>(value, std::get<std::vector<int64_t>>(cell));
        case FieldType::FLOAT_ARRAY:
            return ExpectItems<float>(value, std::get<std::vector<double>>(cell));
        case FieldType::BOOL_ARRAY:
            return ExpectItems<bool>(value, std::get<std::vector<bool>>(cell));
        case FieldType::STRING_ARRAY:
        case FieldType::TEXT_ARRAY:
            return ExpectItems<std::string>(value, std::get<std::vector<std::string>>(cell));
        default:
            FAIL() << "no such fixture type";
    }
}

// A generated column, as the class names it.
template <class Table>
struct Column {
    // Used in failure messages only; it is not compared with the column name in the file.
    const char* name;
    // A pointer to member lets one loop read the resolved fields of different table classes. The
    // optional it leads to is empty when the file lacks the column.
    std::optional<Field> Table::Fields::*member;
};

// Every column of the row, through the class's resolved fields; the fixture
// lists its columns in the class's order.
template <class Table>
void ExpectRow(const Table& table, std::span<const Column<Table>> columns,
               const Tools::TableDescription& description, std::size_t r,
               const Framework::NativeConfigDataRow& row) {
    // Columns and description are walked with one shared index, so a difference in length has to
    // stop the check before either is read past its end.
    ASSERT_EQ(columns.size(), description.fields.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const std::optional<Field>& field = table.GetFields().*columns[c].member;
        ASSERT_TRUE(field) << columns[c].name;
        // Index is the column's zero-based place in the file, which equals c only because both
        // lists have the same order.
        EXPECT_EQ(field->Index, static_cast<int32_t>(c)) << columns[c].name;
        const FieldValue* value = row.Value(field);
        ASSERT_NE(value, nullptr) << columns[c].name;
        ExpectCell(*value, description.fields[c], description.rows[r][c]);
    }
}

// Every row by number and by its primary key (the same cached row), and no
// row outside them.
template <class Table, class FindByKey>
void ExpectEveryRow(Table& table, std::span<const Column<Table>> columns,
                    const Tools::TableDescription& description, FindByKey findByKey) {
    for (std::size_t r = 0; r < description.rows.size(); ++r) {
        // Row numbers start at 1 and the description's rows at 0, so description row 0 is asked
        // for as number 1.
        SCOPED_TRACE("row " + std::to_string(r + 1));
        typename Table::Data byNumber;
        ASSERT_TRUE(table.GetRow(static_cast<int32_t>(r + 1), byNumber));
        EXPECT_EQ(byNumber.table.get(), &table);
        ExpectRow(table, columns, description, r, *byNumber.row);
        // Passing nullptr for findByKey compiles the key half out, which leaves the helper usable
        // for a table without a primary key.
        if constexpr (!std::is_same_v<FindByKey, std::nullptr_t>) {
            typename Table::Data byKey;
            ASSERT_TRUE(findByKey(table, description.rows[r], byKey));
            EXPECT_EQ(byKey.row, byNumber.row);
            EXPECT_EQ(byKey.table.get(), &table);
        }
    }
    // With three rows the numbers tried are 0, -1 and 4: just below the range, negative, and just
    // past the end.
    for (const int32_t missing : {0, -1, static_cast<int32_t>(description.rows.size()) + 1}) {
        typename Table::Data data;
        ASSERT_TRUE(table.GetRow(1, data));  // filled, to see it emptied
        EXPECT_FALSE(table.GetRow(missing, data)) << missing;
        EXPECT_EQ(data.table, nullptr);
        EXPECT_EQ(data.row, nullptr);
    }
}

// For every value of the column: the index lists exactly the rows holding
// it, in row order.
template <class Table, class Key>
void ExpectIndex(Table& table, const Tools::TableDescription& description, std::size_t column,
                 bool (Table::*getIndex)(Key, std::vector<typename Table::Data>&)) {
    // Keys are taken from each row, so a value held by two rows is looked up twice. The repeat
    // also shows that a second lookup replaces the contents of its list.
    for (const auto& keyRow : description.rows) {
        const Tools::TableValue& key = keyRow[column];
        std::vector<typename Table::Data> expected;
        for (std::size_t r = 0; r < description.rows.size(); ++r) {
            // If rows 1 and 3 hold the key and row 2 does not, the expected list is rows 1 and 3.
            // Walking upwards gives the row order that the index has to match.
            if (description.rows[r][column] != key) continue;
            typename Table::Data data;
            table.GetRow(static_cast<int32_t>(r + 1), data);
            expected.push_back(data);
        }
        std::vector<typename Table::Data> found;
        // Key is deduced from the accessor's parameter, and decay strips a const reference down to
        // std::string. The discarded branch is not instantiated, so a string accessor never has to
        // accept an integer.
        if constexpr (std::is_same_v<std::decay_t<Key>, std::string>) {
            ASSERT_TRUE((table.*getIndex)(std::get<std::string>(key), found));
        } else {
            ASSERT_TRUE((table.*getIndex)(std::get<int64_t>(key), found));
        }
        // The sizes must agree before the loop, which reads expected at the positions of found.
        ASSERT_EQ(found.size(), expected.size()) << description.fields[column].name;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].row, expected[i].row);
            EXPECT_EQ(found[i].table.get(), &table);
        }
    }
}

// Adapts a GetPrimaryKey accessor to the callable ExpectEveryRow takes. The key is read from the
// given column of the description row, and the accessor's parameter type decides whether the
// string or the int64_t alternative is taken; std::get throws if the cell holds another.
template <class Key, class Table>
auto ByKey(bool (Table::*getPrimaryKey)(Key, typename Table::Data&), std::size_t column) {
    // Captured by copy, since the lambda is called after ByKey has returned and its parameters are
    // gone.
    return
        [=](Table& table, const std::vector<Tools::TableValue>& row, typename Table::Data& data) {
            if constexpr (std::is_same_v<std::decay_t<Key>, std::string>) {
                return (table.*getPrimaryKey)(std::get<std::string>(row[column]), data);
            } else {
                return (table.*getPrimaryKey)(std::get<int64_t>(row[column]), data);
            }
        };
}

// The order matters here and in the lists below: ExpectRow pairs entry c with column c of the
// fixture, so a new column has to be inserted at the same place in both.
const Column<NativeTable_audio> kAudioColumns[] = {
    {"name", &NativeTable_audio::Fields::name},
    {"path", &NativeTable_audio::Fields::path},
    {"loop", &NativeTable_audio::Fields::loop},
    {"type", &NativeTable_audio::Fields::type},
    {"volume", &NativeTable_audio::Fields::volume},
    {"pitch", &NativeTable_audio::Fields::pitch},
    {"minDistance", &NativeTable_audio::Fields::minDistance},
    {"maxDistance", &NativeTable_audio::Fields::maxDistance},
    {"priority", &NativeTable_audio::Fields::priority},
};

const Column<NativeTable_diy_component> kComponentColumns[] = {
    {"id", &NativeTable_diy_component::Fields::id},
    {"type", &NativeTable_diy_component::Fields::type},
    {"order", &NativeTable_diy_component::Fields::order},
    {"quality", &NativeTable_diy_component::Fields::quality},
    {"name", &NativeTable_diy_component::Fields::name},
    {"icon", &NativeTable_diy_component::Fields::icon},
    {"cost", &NativeTable_diy_component::Fields::cost},
    {"itemId", &NativeTable_diy_component::Fields::itemId},
    {"tab", &NativeTable_diy_component::Fields::tab},
    {"activeReward", &NativeTable_diy_component::Fields::activeReward},
    {"attr", &NativeTable_diy_component::Fields::attr},
    {"power", &NativeTable_diy_component::Fields::power},
};

const Column<NativeTable_diy_mapping> kMappingColumns[] = {
    {"index", &NativeTable_diy_mapping::Fields::index},
    {"type", &NativeTable_diy_mapping::Fields::type},
    {"waterPart", &NativeTable_diy_mapping::Fields::waterPart},
    {"landPart", &NativeTable_diy_mapping::Fields::landPart},
};

// A variable template, since both language tables have the same two columns but unrelated Fields
// types, and a pointer to member belongs to one class.
template <class Table>
const Column<Table> kTextColumns[] = {
    {"key", &Table::Fields::key},
    {"DES", &Table::Fields::DES},
};

class GeneratedTablesTest : public TypedTableTest {
protected:
    // GoogleTest constructs a new fixture object for each test, so these installs run before each
    // test body.
    GeneratedTablesTest() {
        for (const char* name :
             {"audio", "diy_component", "diy_mapping", "local_en", "local_zh_cn", "diy_pattern"}) {
            Install(name, name);
        }
        Install("audio_old", "audio_old");
    }
    // Derives the path from the registry name: "audio" gives "Config/audio.bytes". Tests whose
    // registry name and file differ build their table directly. The result is shared because each
    // row's Data also holds a shared pointer to its table.
    template <class Table>
    static std::shared_ptr<Table> Make(const std::string& name) {
        return std::make_shared<Table>(name, "Config/" + name + ".bytes");
    }
};

TEST_F(GeneratedTablesTest, ReadsEveryRowOfTheFiveTablesByNumberKeyAndIndex) {
    {
        SCOPED_TRACE("audio");
        const auto audio = Make<NativeTable_audio>("audio");
        // The table type is spelled out because a plain array does not deduce a span parameter;
        // once Table is fixed, the array converts. Column 0 holds the primary key.
        ExpectEveryRow<NativeTable_audio>(*audio, kAudioColumns, Description("audio"),
                                          ByKey(&NativeTable_audio::GetPrimaryKey, 0));
    }
    {
        SCOPED_TRACE("diy_component");
        const auto component = Make<NativeTable_diy_component>("diy_component");
        const Tools::TableDescription description = Description("diy_component");
        ExpectEveryRow<NativeTable_diy_component>(
            *component, kComponentColumns, description,
            ByKey(&NativeTable_diy_component::GetPrimaryKey, 0));
        // The numbers are positions in kComponentColumns: 1 is type, 7 is itemId and 8 is tab.
        ExpectIndex(*component, description, 1, &NativeTable_diy_component::Getindex_1);
        ExpectIndex(*component, description, 7, &NativeTable_diy_component::Getindex_2);
        ExpectIndex(*component, description, 8, &NativeTable_diy_component::Getindex_3);
    }
    {
        SCOPED_TRACE("diy_mapping");
        const auto mapping = Make<NativeTable_diy_mapping>("diy_mapping");
        const Tools::TableDescription description = Description("diy_mapping");
        ExpectEveryRow<NativeTable_diy_mapping>(*mapping, kMappingColumns, description,
                                                ByKey(&NativeTable_diy_mapping::GetPrimaryKey, 0));
        // Positions 2 and 3 in kMappingColumns are waterPart and landPart, both looked up by
        // string.
        ExpectIndex(*mapping, description, 2, &NativeTable_diy_mapping::Getindex_1);
        ExpectIndex(*mapping, description, 3, &NativeTable_diy_mapping::Getindex_2);
    }
    {
        SCOPED_TRACE("local_en");
        const auto en = Make<NativeTable_local_en>("local_en");
        ExpectEveryRow<NativeTable_local_en>(*en, kTextColumns<NativeTable_local_en>,
                                             Description("local_en"),
                                             ByKey(&NativeTable_local_en::GetPrimaryKey, 0));
    }
    {
        SCOPED_TRACE("local_zh_cn");
        const auto zh = Make<NativeTable_local_zh_cn>("local_zh_cn");
        ExpectEveryRow<NativeTable_local_zh_cn>(*zh, kTextColumns<NativeTable_local_zh_cn>,
                                                Description("local_zh_cn"),
                                                ByKey(&NativeTable_local_zh_cn::GetPrimaryKey, 0));
    }
}

TEST_F(GeneratedTablesTest, TablesWithoutColumnsReadRowsByNumber) {
    const Tools::TableDescription description = Description("diy_pattern");
    // A generic lambda, since the three table classes are distinct types. A failed ASSERT leaves
    // only the lambda, so the remaining tables are still checked.
    const auto check = [&](auto table) {
        using Table = typename decltype(table)::element_type;
        for (std::size_t r = 0; r < description.rows.size(); ++r) {
            typename Table::Data data;
            ASSERT_TRUE(table->GetRow(static_cast<int32_t>(r + 1), data));
            EXPECT_EQ(data.table, table);
            // No generated columns: the values are read through the table's
            // own field list.
            const Framework::NativeConfigTable& typed = *table->Table();
            ASSERT_EQ(typed.FieldCount(), static_cast<int32_t>(description.fields.size()));
            for (std::size_t c = 0; c < description.fields.size(); ++c) {
                // Looked up by name, so unlike ExpectRow this does not depend on the order of the
                // columns.
                const Field* field = typed.FieldByName(description.fields[c].name);
                ASSERT_NE(field, nullptr);
                ExpectCell(*data.row->Value(field), description.fields[c], description.rows[r][c]);
            }
        }
        typename Table::Data data;
        // Number 3 lies past the last row of the fixture.
        EXPECT_FALSE(table->GetRow(3, data));
    };
    // The three share one file under three registry names.
    check(std::make_shared<Logic::NativeTable_diy_career_model>("diy_career_model",
                                                                "Config/diy_pattern.bytes"));
    check(std::make_shared<Logic::NativeTable_diy_component_model>("diy_component_model",
                                                                   "Config/diy_pattern.bytes"));
    check(std::make_shared<Logic::NativeTable_diy_pattern>("diy_pattern",
                                                           "Config/diy_pattern.bytes"));
}

TEST_F(GeneratedTablesTest, AnIndexKeyNoEntryHasGivesTrueAndAnEmptyList) {
    const auto component = Make<NativeTable_diy_component>("diy_component");
    // Starts with one filled entry, so the empty list below proves that the lookup cleared it and
    // did not merely add nothing.
    std::vector<NativeTable_diy_component::Data> list(1);
    ASSERT_TRUE(component->GetRow(1, list[0]));
    // True says that the lookup was carried out, not that something matched; a caller has to look
    // at the list for that.
    EXPECT_TRUE(component->Getindex_1(99, list));
    EXPECT_TRUE(list.empty());

    // Integer keys keep all 64 bits here: two rows share the item id
    // 5000000001, and the id wrapped to 32 bits is no key at all.
    ASSERT_TRUE(component->Getindex_2(5000000001, list));
    EXPECT_EQ(list.size(), 2u);
    // 5000000001 - 4294967296 = 705032705, which is what a key cut to 32 bits would become. An
    // empty result, in a list that held two rows a moment ago, shows that the index does not cut
    // it.
    ASSERT_TRUE(component->Getindex_2(int64_t{5000000001} - (int64_t{1} << 32), list));
    EXPECT_TRUE(list.empty());

    const auto mapping = Make<NativeTable_diy_mapping>("diy_mapping");
    std::vector<NativeTable_diy_mapping::Data> parts;
    // The letter case counts here, whereas column names are matched without regard to it.
    ASSERT_TRUE(mapping->Getindex_1("Fin", parts));  // index keys compare bytes
    EXPECT_TRUE(parts.empty());
}

TEST_F(GeneratedTablesTest, IntArraysRentOnlyForItemsAndCountThem) {
    const auto component = Make<NativeTable_diy_component>("diy_component");
    NativeTable_diy_component::Data data;

    ASSERT_TRUE(component->GetPrimaryKey(101, data));  // cost []
    // A reference into the row that data holds, so it is not used again once data is filled with
    // the next row.
    const FieldValue& none = *data.row->Value(component->GetFields().cost);
    EXPECT_EQ(none.arraySize, 0);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(none.array));
    EXPECT_TRUE(none.Items<int32_t>().empty());

    ASSERT_TRUE(component->GetPrimaryKey(102, data));  // cost [3, -4, 2000000000]
    const FieldValue& three = *data.row->Value(component->GetFields().cost);
    EXPECT_EQ(three.arraySize, 3);
    const auto& rented = std::get<Framework::PooledArray<int32_t>>(three.array);
    // The rented array is longer than the three items asked for, so its length must not be taken
    // as the item count. arraySize carries the count, and Items cuts the span to it.
    EXPECT_GT(rented.length, 3);
    EXPECT_EQ(three.Items<int32_t>().size(), 3u);
    EXPECT_TRUE(three.Items<int64_t>().empty());  // sizes 1, 2 and 4 are int32 items

    // Still row 102. The reward 7000000000 is above the int32 maximum of 2147483647, so it
    // survives only in 64-bit items.
    const FieldValue& wide = *data.row->Value(component->GetFields().activeReward);
    ASSERT_EQ(wide.Items<int64_t>().size(), 1u);
    EXPECT_EQ(wide.Items<int64_t>()[0], 7000000000);
}

TEST_F(GeneratedTablesTest, ARowAskedForTwiceIsDecodedOnce) {
    const auto audio = Make<NativeTable_audio>("audio");
    NativeTable_audio::Data first;
    NativeTable_audio::Data second;
    NativeTable_audio::Data byKey;
    ASSERT_TRUE(audio->GetRow(2, first));
    // The counts are taken on construction. If they are equal after the repeated reads, no further
    // array was rented, which is how a second decode would show.
    const PoolCounts afterFirst;
    ASSERT_TRUE(audio->GetRow(2, second));
    // The key of row 2, so all three lookups have to end at the same cached row.
    ASSERT_TRUE(audio->GetPrimaryKey("battle_theme", byKey));
    EXPECT_EQ(second.row, first.row);
    EXPECT_EQ(byKey.row, first.row);
    EXPECT_EQ(PoolCounts(), afterFirst);

    // After ClearCaches the row is decoded again, into another row; the one
    // held keeps its values.
    audio->Table()->ClearCaches();
    ASSERT_TRUE(audio->GetRow(2, second));
    // The old row is still held by first, so its address cannot have been reused and the
    // difference proves a new row.
    EXPECT_NE(second.row, first.row);
    EXPECT_EQ(first.row->Value(audio->GetFields().path)->sValue, "Audio/music/battle.ogg");
}

TEST_F(GeneratedTablesTest, AColumnMissingFromTheFileLeavesItsFieldNone) {
    // Registered as audio but read from a file with fewer columns than the class knows.
    const auto audio = std::make_shared<NativeTable_audio>("audio", "Config/audio_old.bytes");
    NativeTable_audio::Data data;
    ASSERT_TRUE(audio->GetPrimaryKey("click", data));
    const NativeTable_audio::Fields& fields = audio->GetFields();
    EXPECT_FALSE(fields.type);
    EXPECT_FALSE(fields.pitch);
    EXPECT_FALSE(fields.minDistance);
    EXPECT_FALSE(fields.maxDistance);
    EXPECT_FALSE(fields.priority);
    // A field that is none gives a null value and no default, so code reading a column that may be
    // absent has to check the pointer.
    EXPECT_EQ(data.row->Value(fields.priority), nullptr);
    // Columns are found whatever their letter case ("LOOP" in this file).
    ASSERT_TRUE(fields.loop);
    EXPECT_TRUE(data.row->Value(fields.loop)->value.bValue);
    // In kAudioColumns volume stands at 4. This file has no type column before it, so it moves to
    // 3: Index follows the file, not the class.
    EXPECT_EQ(fields.volume->Index, 3);
    EXPECT_EQ(data.row->Value(fields.volume)->value.fValue, 0.25f);
}

TEST_F(GeneratedTablesTest, ATableThatCannotBeOpenedRaisesWhatWentWrong) {
    // Opening while the registry tears down: there is no table to load.
    const auto registry = Singleton<NativeConfig>::Instance();
    // UnInit leaves the instance in place, so the table finds a registry that no longer loads;
    // DestroyInstance below removes it, and the next use makes a new one.
    registry->UnInit();
    const auto audio = Make<NativeTable_audio>("audio");
    NativeTable_audio::Data data;
    try {
        audio->GetRow(1, data);
        // ADD_FAILURE records the failure without throwing, so the catch below cannot swallow it.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "failed load native table audio Config/audio.bytes");
    }
    Singleton<NativeConfig>::DestroyInstance();

    // The registry's own errors pass through unchanged.
    const auto missing = std::make_shared<NativeTable_audio>("nothing", "Config/nothing.bytes");
    try {
        missing->GetRow(1, data);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        // A search from position 0 backwards can match only at the start, so a result of 0 means
        // the text begins with this prefix. What follows the path is left open.
        EXPECT_EQ(std::string(error.what()).rfind("failed to read file Config/nothing.bytes", 0),
                  0u)
            << error.what();
    }
    // Loaded once the file is there.
    EXPECT_TRUE(audio->GetRow(1, data));
}

// The registry is torn down at a restart; the container's tables go with
// DisposeAll, a table kept elsewhere opens again on its next use, and a row
// kept across keeps its values until it is let go.
TEST_F(GeneratedTablesTest, ARestartReloadsOnNextUseAndKeptRowsKeepTheirValues) {
    // Taken before a table is opened, as the level the counts have to return to at the end.
    const PoolCounts before;
    const auto config = Logic::NativeConfigIntf::RuntimeConfig();
    config->_diy_component = Make<NativeTable_diy_component>("diy_component");
    auto mapping = Make<NativeTable_diy_mapping>("diy_mapping");
    // A weak pointer watches the table without keeping it alive, which would spoil the expiry
    // checks below.
    const std::weak_ptr<NativeTable_diy_component> slotTable = config->_diy_component;

    NativeTable_diy_component::Data kept;
    ASSERT_TRUE(config->_diy_component->GetPrimaryKey(102, kept));
    std::vector<NativeTable_diy_component::Data> byTab;
    ASSERT_TRUE(config->_diy_component->Getindex_3(1, byTab));
    NativeTable_diy_mapping::Data part;
    ASSERT_TRUE(mapping->GetPrimaryKey(3, part));
    EXPECT_GT(PoolCounts().Total(), before.Total());

    SingletonPool::PurgeAllInstances();
    Logic::NativeConfigIntf::DisposeAll();
    EXPECT_FALSE(Singleton<NativeConfig>::HasInstance());
    EXPECT_EQ(config->_diy_component, nullptr);
    // Held by the kept rows' data only, and disposed.
    ASSERT_FALSE(slotTable.expired());
    EXPECT_TRUE(slotTable.lock()->IsDisposed());

    // The closed files' buffers go to new owners, who overwrite them.
    for (int i = 0; i < 64; ++i) {
        SharedBytePool::Buffer buffer = SharedBytePool::Shared().Rent(1024);
        // If a kept row still pointed into a closed file's buffer, these bytes would show up in
        // the cell checks that follow.
        std::fill(buffer.begin(), buffer.end(), uint8_t{0xEE});
        SharedBytePool::Shared().Return(std::move(buffer));
    }
    const Tools::TableDescription component = Description("diy_component");
    // Read by position from the row itself, without going through the disposed table. rows[1] is
    // the description of row 2, whose key is 102.
    for (std::size_t c = 0; c < component.fields.size(); ++c)
        ExpectCell(kept.row->FieldValues()[c], component.fields[c], component.rows[1][c]);
    ASSERT_EQ(byTab.size(), 3u);
    // Three rows have tab 1 and the second is row 102, so the index lookup and the key lookup gave
    // the same row.
    EXPECT_EQ(byTab[1].row, kept.row);

    // The table kept by its user opens again, in a new registry.
    NativeTable_diy_mapping::Data again;
    ASSERT_TRUE(mapping->GetPrimaryKey(3, again));
    EXPECT_TRUE(Singleton<NativeConfig>::HasInstance());
    EXPECT_EQ(Singleton<NativeConfig>::Instance()->NativeTableByName("diy_mapping")->UniqueID,
              10001);
    EXPECT_NE(again.row, part.row);
    EXPECT_EQ(again.row->Value(mapping->GetFields().landPart)->sValue, "wing");
    EXPECT_EQ(part.row->Value(mapping->GetFields().landPart)->sValue, "wing");

    // Every array goes back once the last holder lets go.
    EXPECT_GT(PoolCounts().Total(), before.Total());
    // Drops one of two holders: byTab[1] still has the same row, so its arrays must stay rented.
    kept = {};
    EXPECT_GT(PoolCounts().Total(), before.Total());  // still in byTab
    byTab.clear();
    // The list's entries were the last to hold the disposed table, so it goes together with them.
    EXPECT_TRUE(slotTable.expired());
    // part holds the row of the first load, again that of the second, and mapping is the table
    // both came from. All three are let go before the counts are compared.
    part = {};
    again = {};
    mapping.reset();
    EXPECT_EQ(PoolCounts(), before);
}

}  // namespace
