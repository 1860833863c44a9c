// The scripts' "luaconfig" module over two tables in a package folder: the
// registry behind it, its ids, its purge, and the errors scripts see.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "config/NativeConfig.h"
#include "config/NativeConfigIntf.h"
#include "config/NativeConfigLuaReg.h"
#include "config/NativeConfigProfiler.h"
#include "config/TableImageBuilder.h"
#include "core/LogCapture.h"
#include "core/LuaNative.h"
#include "core/SingletonPool.h"
#include "files/FileSystemFixture.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"

namespace {

using Framework::NativeConfig;
using LuaTest::ErrorOf;
using LuaTest::Eval;
using TableImage::Builder;
using TableImage::FieldType;

constexpr int64_t kBigId = 5000000000;        // beyond 32 bits
constexpr int64_t kBigIdWrapped = 705032704;  // kBigId wrapped to 32 bits
const std::string kPrefix = NativeConfigLuaReg::kHostFailurePrefix;

// 40 rows over three pages. Row r: id 1000 + r (row 40: kBigId), name
// "hero<r>", kind r % 3, serial 10 r (row 7: kBigIdWrapped, row 8: kBigId).
std::vector<uint8_t> HeroImage() {
    Builder hero({{"id", FieldType::INT, 8},
                  {"name", FieldType::STRING},
                  {"kind", FieldType::INT, 1},
                  {"serial", FieldType::INT, 8},
                  {"power", FieldType::FLOAT},
                  {"alive", FieldType::BOOL},
                  {"tags", FieldType::INT_ARRAY, 2},
                  {"big", FieldType::BIG_INT},
                  {"labels", FieldType::STRING_ARRAY},
                  {"title", FieldType::TEXT}});
    for (int64_t r = 1; r <= 40; ++r) {
        // Row 7 holds the value that row 8's serial would become if cut to 32 bits. A lookup that
        // wrapped its key would find row 7 when asked for row 8's serial. Neither row keeps its 10
        // * r value, so 70 and 80 are absent.
        const int64_t serial = r == 7 ? kBigIdWrapped : r == 8 ? kBigId : 10 * r;
        hero.Row({r == 40 ? kBigId : 1000 + r, "hero" + std::to_string(r), r % 3, serial,
                  0.5 * static_cast<double>(r), r % 2 == 0, std::vector<int64_t>{r, -r},
                  std::vector<int64_t>{r, kBigId}, std::vector<std::string>{"a", "b"},
                  std::string("title")});
    }
    // The last indexes are there for the edges: by_four has more fields than a script lookup
    // takes, and by_title is keyed on a TEXT field, which it refuses.
    return hero.Name("hero")
        .PrimaryKey("id")
        .AddIndex({"by_kind", {"kind"}, std::nullopt})
        .AddIndex({"by_kind_name", {"kind", "name"}, std::nullopt})
        .AddIndex({"by_three", {"kind", "name", "id"}, std::nullopt})
        .AddIndex({"by_four", {"kind", "name", "id", "serial"}, std::nullopt})
        .AddIndex({"by_serial", {"serial"}, std::nullopt})
        .AddIndex({"by_title", {"title"}, std::nullopt})
        .Build();
}

std::vector<uint8_t> ItemImage() {
    Builder item({{"code", FieldType::STRING}, {"grade", FieldType::INT, 4}});
    const char* codes[] = {"sword", "shield", "potion", "\xE9\xAD\x94\xE6\x9D\x96", "bow"};
    // The grades alternate 1, 0, 1, 0, 1, so grade 0 lists rows 2 and 4. The fourth code is two
    // three-byte letters, which takes text outside ASCII through the script lookups.
    for (int64_t r = 1; r <= 5; ++r) item.Row({std::string(codes[r - 1]), r % 2});
    return item.Name("item")
        .PrimaryKey("code")
        .AddIndex({"by_grade", {"grade"}, std::nullopt})
        .Build();
}

// A keyless table of 20 rows whose file ends 10 bytes into its second page:
// the header reads, the second page's data lies outside the file.
std::vector<uint8_t> CutImage() {
    Builder cut({{"id", FieldType::INT, 4}, {"text", FieldType::STRING}});
    for (int64_t r = 1; r <= 20; ++r) cut.Row({r, std::string("row text")});
    std::vector<uint8_t> image = cut.Name("cut").Build();
    // Removes only the tail, so the table opens and row 16 can still be read, but asking for row
    // 17 must fail when its page is loaded.
    image.resize(image.size() - 10);
    return image;
}

// Looks for an exact message in lines of every type, since the start and stop notices checked with
// it need not be errors.
bool Logged(const LogCapture& log, const std::string& message) {
    const auto lines = log.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const LoggedLine& line) { return line.message == message; });
}

// The id a handle carries, for the scripts of these tests.
int HandleId(lua_State* L) {
    lua_pushinteger(L, LuaNative::getcsobj(L, 1));
    return 1;
}

// Writes the table files into the package folder, then starts a script environment with the module
// preloaded. Scripts reach the tables through the registry singleton, which outlives an
// environment, so a test can replace the environment with MakeEnv while the registry stays.
class LuaConfigTest : public ::testing::Test {
protected:
    LuaConfigTest() {
        Write("Config/hero.bytes", HeroImage());
        Write("Config/item.bytes", ItemImage());
        // Four zero bytes are not a table, so opening this file fails. The tests use it to see
        // what a failed open leaves behind.
        Write("Config/empty.bytes", std::vector<uint8_t>(4, 0));
        Write("Config/cut.bytes", CutImage());
        MakeEnv();
    }
    // The registry is global to the process. Without this, the next test would find tables already
    // open and its ids would not start at 10001.
    void TearDown() override { Singleton<NativeConfig>::DestroyInstance(); }

    void Write(const std::string& name, const std::vector<uint8_t>& image) {
        // Built from an iterator pair, so zero bytes in the image are kept and do not end the
        // text.
        files.Write(files.package(), name, std::string(image.begin(), image.end()));
    }
    // A new script environment, as at every start of the scripts.
    void MakeEnv() {
        // Replacing an earlier environment destroys it and its globals, so cfg, hero, item and
        // rows must be set again by the script.
        env = std::make_unique<Lua::Env>();
        env->AddPreload("luaconfig", &NativeConfigLuaReg::LuaOpen_Config);
        lua_register(env->L(), "handle_id", &HandleId);
        env->DoString(R"(
            cfg = require "luaconfig"
            function open(name, file) return cfg.get_table(name, "Config/" .. file .. ".bytes") end
        )");
    }
    void OpenBoth() {
        // These are globals on purpose, because the later chunks of a test refer to them. GetRow
        // stores each row it reads in rows under the row's number.
        env->DoString(R"(hero = open("hero", "hero"); item = open("item", "item"); rows = {})");
    }
    template <class T>
    T Run(const std::string& code) {
        return Eval<T>(*env, code);
    }

    LogCapture log;
    FileSystemFixture files;
    std::unique_ptr<Lua::Env> env;
};

TEST_F(LuaConfigTest, ReadsRowCountsAndRowsOfTwoTables) {
    OpenBoth();
    EXPECT_EQ(Run<int64_t>("return hero:RowCount()"), 40);
    EXPECT_EQ(Run<int64_t>("return item:RowCount()"), 5);

    // Every field type of a row in the middle of the second page.
    EXPECT_EQ(Run<std::string>(R"(
        local r = hero:GetRow(rows, 17)
        return table.concat({r[1], r[2], r[3], r[4], r[5], tostring(r[6]),
            table.concat(r[7], ","), table.concat(r[8], ","), table.concat(r[9], ","), r[10],
            tostring(rawequal(rows[17], r)), #r}, "|")
    )"),
              "1017|hero17|2|170|8.5|false|17,-17|17,5000000000|a,b|title|true|10");
    EXPECT_EQ(Run<std::string>("local r = item:GetRow(rows, 4) return r[1] .. '|' .. r[2]"),
              "\xE9\xAD\x94\xE6\x9D\x96|0");

    // Both tables' pages sit in the registry's one cache: page 2 of hero and
    // page 1 of item.
    EXPECT_EQ(Singleton<NativeConfig>::Instance()->LRUCache->Count(), 2);
}

TEST_F(LuaConfigTest, FindsEveryPrimaryKeyAtItsRow) {
    OpenBoth();
    // The type of the key picks the lookup: math.type gives nil for text, so item's keys go to
    // GetKey_String. Wrong keys are collected so that a failure names them all. Both tables number
    // their rows from 1, which is why rows is emptied between them.
    EXPECT_EQ(Run<std::string>(R"(
        local wrong = {}
        for _, t in ipairs({hero, item}) do
            for r = 1, t:RowCount() do
                local key = t:GetRow(rows, r)[1]
                local found = math.type(key) and t:GetKey_Int(key) or t:GetKey_String(key)
                if found ~= r then wrong[#wrong + 1] = tostring(key) end
            end
            rows = {}
        end
        return table.concat(wrong, ",")
    )"),
              "");

    struct Case {
        const char* lookup;
        const char* answer;
    };
    // The key 5000000000 - 2^32 is 705032704, the low 32 bits of row 40's id. It must answer nil,
    // or else the primary key is being compared in 32 bits.
    const Case cases[] = {
        {"hero:GetKey_Int(1017)", "17"},
        {"hero:GetKey_Int(5000000000)", "40"},  // all 64 bits of a primary key count
        {"hero:GetKey_Int(5000000000 - (1 << 32))", "nil"},
        {"hero:GetKey_Int(999)", "nil"},
        {"hero:GetKey_String('1017')", "nil"},  // a text key on an integer key field
        {"item:GetKey_String('potion')", "3"},
        {"item:GetKey_String('\xE9\xAD\x94\xE6\x9D\x96')", "4"},
        {"item:GetKey_String('Potion')", "nil"},
        {"item:GetKey_String('')", "nil"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run<std::string>(std::string("return tostring(") + c.lookup + ")"), c.answer)
            << c.lookup;
    }
}

TEST_F(LuaConfigTest, AnswersIndexesWithEveryKeyOfTheLookup) {
    OpenBoth();
    struct Case {
        const char* lookup;
        const char* rows;
    };
    // Some lookups join values that exist but not in the same row: "hero17" has kind 2, so asking
    // for it with kind 1 gives nil. Serial 80 is absent because row 8 holds the wide value
    // instead.
    const Case cases[] = {
        {"hero:GetIndex('by_kind', 1)", "1,4,7,10,13,16,19,22,25,28,31,34,37,40"},
        {"hero:GetIndex('by_kind', 5)", "nil"},
        {"hero:GetIndex('by_kind_name', 2, 'hero17')", "17"},
        {"hero:GetIndex('by_kind_name', 1, 'hero17')", "nil"},
        {"hero:GetIndex('by_three', 2, 'hero17', 1017)", "17"},
        {"hero:GetIndex('by_three', 2, 'hero17', 1018)", "nil"},
        {"hero:GetIndex('by_serial', 80)", "nil"},
        {"hero:GetIndex('by_serial', 90)", "9"},
        {"hero:GetIndex('by_serial', 705032704)", "7"},
        // Index keys are 32-bit: a wider one finds nothing rather than the
        // rows of the key it would wrap onto.
        {"hero:GetIndex('by_serial', 5000000000)", "nil"},
        {"item:GetIndex('by_grade', 0)", "2,4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run<std::string>(std::string("local t = ") + c.lookup +
                                   " return t and table.concat(t, ',') or 'nil'"),
                  c.rows)
            << c.lookup;
    }
}

// The rows are copied out of a buffer every lookup reuses; a finalizer that
// the result table's allocation runs may look rows up itself meanwhile.
TEST_F(LuaConfigTest, AFinalizerLookingUpRowsDoesNotChangeTheAnswerBeingBuilt) {
    OpenBoth();
    // A pause of 1 and a high step multiplier keep the collector running, so finalizers are likely
    // to fire during the allocations inside GetIndex. The finalizer's own lookup lists 14 rows
    // starting with 1, so if it overwrote the outer answer, the check for the single row 9 would
    // notice.
    EXPECT_EQ(Run<std::string>(R"(
        collectgarbage("incremental", 1, 1000)
        local finalizers = 0
        for i = 1, 3000 do
            setmetatable({}, {__gc = function()
                finalizers = finalizers + 1
                hero:GetIndex('by_kind', 1)
            end})
            local rows = hero:GetIndex('by_serial', 90)
            if #rows ~= 1 or rows[1] ~= 9 then
                return "wrong rows at " .. i .. ": " .. table.concat(rows, ",")
            end
        end
        collectgarbage("incremental", 200, 100)
        return finalizers > 0 and "ok" or "no finalizer ran"
    )"),
              "ok");
}

TEST_F(LuaConfigTest, HandsOutIdsFrom10001AndOpensEachNameOnce) {
    // Neither the files nor the loaded module create the registry; the first get_table does.
    EXPECT_FALSE(Singleton<NativeConfig>::HasInstance());
    OpenBoth();
    EXPECT_EQ(Run<int64_t>("return handle_id(hero)"), 10001);
    EXPECT_EQ(Run<int64_t>("return handle_id(item)"), 10002);

    // Taken after the open, so that the next request for the same name can be shown to read
    // nothing from disk.
    const int32_t reads = Framework::NativeConfigProfiler::Infos().at("hero").DiskIOTimes;
    EXPECT_EQ(Run<int64_t>("return handle_id(open('hero', 'item'))"), 10001)
        << "a name already open keeps its table whatever the file";
    EXPECT_EQ(Framework::NativeConfigProfiler::Infos().at("hero").DiskIOTimes, reads);

    EXPECT_FALSE(ErrorOf(*env, "open('broken', 'empty')").empty());
    // The name identifies a table, not the file: item.bytes is already open as "item" under 10002,
    // yet a new name opens it again with an id of its own.
    EXPECT_EQ(Run<int64_t>("return handle_id(open('second item', 'item'))"), 10004)
        << "the failed open used up 10003";
    EXPECT_EQ(Run<int64_t>("return open('second item', 'item'):GetKey_String('bow')"), 5);
}

TEST_F(LuaConfigTest, ReportsFailuresWithTheirMessages) {
    OpenBoth();
    env->DoString("cut = open('cut', 'cut')");
    // The handle is well formed, but ids start at 10001, so 42 names no table. This tests the id
    // lookup and not the check of the handle's type.
    LuaNative::pushcsobj(env->L(), NativeConfigLuaReg::kTableMetatable, 42);
    lua_setglobal(env->L(), "ghost");
    // Another kind of host object, carrying hero's id.
    LuaNative::pushcsobj(env->L(), "other.kind", Run<int32_t>("return handle_id(hero)"));
    lua_setglobal(env->L(), "other");
    // The start of a message tells who raised it: argument errors from the Lua library carry the
    // chunk position, failures in the host code carry kPrefix, and the module's own script errors,
    // such as an unknown index, carry neither.
    const std::string kAt = "[string \"chunk\"]:1: ";
    struct Case {
        const char* code;
        std::string message;
    };
    const std::string kOutside =
        "invalid table file name \"%\": it must be a relative path that "
        "stays inside its folder";
    const auto outside = [&](const std::string& name) {
        std::string text = kOutside;
        // Works on a copy of the template, so each case puts its own path in place of the percent
        // sign.
        return kPrefix + text.replace(text.find('%'), 1, name);
    };
    // The path cases cover a leading "..", one that climbs out after a valid folder, an absolute
    // path and backslashes as separators. The backslashes are escaped twice, once for C++ and once
    // for Lua, so the module sees single ones.
    const Case cases[] = {
        {"cfg.get_table('x', 'Config/missing.bytes')",
         kPrefix + "failed to read file Config/missing.bytes: no file found in streamassets or "
                   "persistentpath"},
        {"open('x', 'empty')", kPrefix + "Invalid File Format"},
        {"cfg.get_table(nil, 'Config/hero.bytes')", kPrefix + "table name must be text, got nil"},
        {"cfg.get_table('x', '../secret.bytes')", outside("../secret.bytes")},
        {"cfg.get_table('x', 'Config/../../secret.bytes')", outside("Config/../../secret.bytes")},
        {"cfg.get_table('x', '/etc/passwd')", outside("/etc/passwd")},
        {"cfg.get_table('x', 'Config\\\\..\\\\secret.bytes')", outside("Config\\..\\secret.bytes")},
        {"ghost:RowCount()", kPrefix + "no open configuration table has id 42"},
        {"hero:GetRow(rows, 0)", "failed to get row 0"},
        {"hero:GetRow(rows, -1)", "failed to get row -1"},
        {"hero:GetRow(rows, 41)", "failed to get row 41"},
        {"cut:GetRow(rows, 17)", kPrefix + "Invalid File Format"},
        {"item:GetKey_String(nil)", kPrefix + "primary key must be text, got nil"},
        {"hero:GetIndex('nope', 1)", "unknown index nope"},
        {"hero:GetIndex('by_four', 1, 'hero1', 1001, 10)", "index field count must be less than 3"},
        {"hero:GetIndex('by_title', 'title')", "index field title type must be int or string"},
        {"hero:GetIndex(nil, 1)", kPrefix + "index name must be text, got nil"},
        {"hero:GetIndex('by_kind_name', 1, nil)", kPrefix + "index key must be text, got nil"},
        // Methods called on what is not a handle.
        {"setmetatable({1, 2, 3, 4}, getmetatable(hero)):GetKey_Int(1001)",
         kAt + "calling 'GetKey_Int' on bad self (csobj expected, got luaconfig.nativetable)"},
        {"hero.GetKey_Int(nil, 1001)",
         kAt + "bad argument #1 to 'GetKey_Int' (csobj expected, got nil)"},
        {"hero.RowCount(42)", kAt + "bad argument #1 to 'RowCount' (csobj expected, got number)"},
    };
    // All cases run in one environment with the same open tables, so a refusal that damaged the
    // registry or a table would show in a later case or in the checks below.
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(*env, c.code), c.message) << c.code;

    EXPECT_EQ(Run<bool>("return hero:GetRow(rows, 40)[1] == 5000000000"), true)
        << "the refusals leave the open tables usable";
    // Row 17 of this table has just failed. Row 16 lies on the page before it and must still be
    // readable, so the failure concerns one page and not the table.
    EXPECT_EQ(Run<int64_t>("return cut:GetRow(rows, 16)[1]"), 16) << "the first page is whole";
    EXPECT_EQ(Run<int64_t>("return hero.RowCount(other)"), 40)
        << "any host object carrying a table's id names the table";
}

TEST_F(LuaConfigTest, FunctionsWithoutEffectReturnNothing) {
    OpenBoth();
    // Calling select with '#' counts the returned values, which tells "nothing" apart from a
    // returned nil: that would count as 1.
    EXPECT_EQ(Run<int64_t>("return select('#', cfg.setStreamingAssetsPath('x'))"), 0);
    EXPECT_EQ(Run<int64_t>("return select('#', cfg.CloseAll())"), 0);
    EXPECT_EQ(Run<int64_t>("return select('#', hero:CacheAll())"), 0);
    // CloseAll leaves the tables open, so a handle taken before the call still answers.
    EXPECT_EQ(Run<int64_t>("cfg.CloseAll() return hero:RowCount()"), 40);
    EXPECT_EQ(Run<std::string>("return type(cfg.createtable(8, 2))"), "table");
    EXPECT_EQ(Run<std::string>("return type(cfg.createtable(-1, -5))"), "table");
}

// A size is judged before it is narrowed: one below the 32-bit range is still
// negative (no room), one above it or above 2^24 is refused, never wrapped.
TEST_F(LuaConfigTest, CreatetableTakesNegativeSizesAsNoRoomAndRefusesHugeOnes) {
    // Cutting -2147483649 to 32 bits would give 2147483647, a huge size in place of a negative
    // one. The smallest 64-bit integer would become 0.
    for (const char* sizes : {"-2147483649, -2147483649", "0, math.mininteger", "16, 1024"})
        EXPECT_EQ(Run<std::string>(std::string("return type(cfg.createtable(") + sizes + "))"),
                  "table")
            << sizes;

    struct Case {
        const char* sizes;
        const char* bad;
    };
    // The first size is a float with an integer value, which Lua accepts as an integer, so it is
    // refused for its size. Cut to 32 bits, 4294967301 would become a harmless 5 and
    // math.maxinteger would become -1, so the range must be checked first.
    const Case refused[] = {
        {"5e7", "#1"},
        {"16777217, 0", "#1"},
        {"0, 4294967301", "#2"},  // 2^32 + 5
        {"math.maxinteger", "#1"},
    };
    for (const Case& c : refused) {
        const std::string error = ErrorOf(*env, std::string("cfg.createtable(") + c.sizes + ")");
        EXPECT_NE(error.find(std::string("bad argument ") + c.bad), std::string::npos) << error;
        EXPECT_NE(error.find("size beyond 16777216"), std::string::npos) << error;
        EXPECT_EQ(error.find(kPrefix), std::string::npos) << "a script error, not a host failure";
    }
    // A fraction fails Lua's own conversion to an integer, before any check of the size.
    EXPECT_NE(ErrorOf(*env, "cfg.createtable(0.5)").find("number has no integer representation"),
              std::string::npos);
}

TEST_F(LuaConfigTest, APurgeClosesEveryTableAndTheNextRequestStartsOver) {
    OpenBoth();
    // Reads one row of each table, so each has a page in the cache for the purge to drop.
    env->DoString("hero:GetRow(rows, 1) item:GetRow(rows, 1)");
    // The registry and the hero table are held in C++ across the purge, so the test can see that
    // they were closed and not merely forgotten by the singleton.
    const auto registry = Singleton<NativeConfig>::Instance();
    const auto hero = registry->NativeTableByName("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(registry->LRUCache->Count(), 2);

    log.Clear();
    SingletonPool::PurgeAllInstances();
    EXPECT_FALSE(Singleton<NativeConfig>::HasInstance());
    EXPECT_TRUE(hero->IsDisposed());
    EXPECT_EQ(registry->LRUCache, nullptr);
    EXPECT_TRUE(Framework::NativeConfigProfiler::Infos().empty());
    EXPECT_TRUE(Logged(log, "[NativeConfig] NativeConfig.UnInit"));

    // The scripts start again in a new environment.
    MakeEnv();
    // Clears the lines of the first start, so the Init message found below must come from the new
    // request.
    log.Clear();
    env->DoString("item = open('item', 'item')");
    EXPECT_TRUE(Logged(log, "[NativeConfig] NativeConfig.Init"));
    // Item had 10002 before the purge. Numbering starts over with the new registry, so an id kept
    // from before a purge may now name another table.
    EXPECT_EQ(Run<int64_t>("return handle_id(item)"), 10001);
    // Passes a fresh table, because the old global rows went away with the old environment.
    EXPECT_EQ(Run<std::string>("return item:GetRow({}, item:GetKey_String('sword'))[1]"), "sword");
}

TEST(NativeConfigIntfTest, MakesTheRuntimeContainerOnce) {
    LogCapture log;
    const auto first = Logic::NativeConfigIntf::RuntimeConfig();
    const auto second = Logic::NativeConfigIntf::RuntimeConfig();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The count is 0 when something earlier in the same process already made the container, since
    // the capture starts only with this test; that is why the check allows at most 1 and does not
    // require exactly 1.
    std::size_t made = 0;
    for (const LoggedLine& line : log.Lines())
        made += line.message == "NativeConfigIntf.RuntimeConfig CreateInstance" ? 1 : 0;
    EXPECT_LE(made, 1u) << "made at most once, whoever asked first";
}

}  // namespace
