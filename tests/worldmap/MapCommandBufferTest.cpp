// The command-table protocol both map managers share: the dictionaries, the
// after-update pass read straight from the scripts' table, the slot
// conversions, the labels' number text and the raw slot reader under it.
#include "worldmap/MapCommandBuffer.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/HostState.h"
#include "core/SingletonPool.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "native/LuaArraySlots.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"
#include "worldmap/MapNumberText.h"

namespace {

// Slot values that no conversion accepts: Int turns them into nullopt, and as a flag NaN reads as
// no because it equals nothing, not even itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The scripts' side: the table, the message log and a hook the tests set to
// write into the table while the message is handled.
constexpr const char* kScripts = R"(
    cmd, messages = {}, {}
    function HostCallLuaMsgFunc(id)
        messages[#messages + 1] = id
        if onMessage then onMessage(id) end
    end
    function write(first, ...)
        for i, v in ipairs({...}) do cmd[first + i - 1] = v end
    end
)";

// Record lengths as the entity table has them: 5 and 6 for two opcodes each.
int Length(double opcode) {
    // A length counts the target and opcode slots too, so 5 leaves three arguments and 6 leaves
    // four. RunPass gets this function to step from record to record, and the recording callback
    // uses it to print only the arguments that belong to the opcode.
    if (opcode == 5 || opcode == 11) return 5;
    if (opcode == 6 || opcode == 12) return 6;
    return 4;
}

// Joins a script environment, a buffer bound to its `cmd` table and an owner object. A test writes
// records in Lua, raises the flag with Ready, runs Pass, then compares what reached applied_, the
// scripts' message list and the error log.
class MapCommandBufferTest : public EngineTest {
protected:
    // The scripts must run before Init, which needs `cmd` to exist. The bound functions capture
    // `this` and read owner_ only when called, so they can be bound before the owner is created.
    void SetUp() override {
        EngineTest::SetUp();
        SingletonPool::PurgeAllInstances();
        HostState::CurrentEnv = &env_;
        env_.DoString(kScripts);
        env_.Bind("Host.SetBufferIndex", [this](int32_t index) { buffer_.bufferIndex = index; });
        env_.Bind("Host.DestroyOwner", [this] { Orvel::Object::DestroyImmediate(owner_); });
        owner_ = Orvel::GameObject::Create("mgr");
        buffer_.Init(Table("cmd"), {}, {});
    }
    // The singletons go while the environment still exists, and CurrentEnv is cleared before
    // Dispose so that it doesn't point at a disposed environment. Two tests have already taken
    // these steps themselves, so here they run a second time.
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        HostState::CurrentEnv = nullptr;
        env_.Dispose();
        EngineTest::TearDown();
    }

    Lua::Table Table(const char* global) { return env_.GetGlobal<Lua::Table>(global); }
    // The code is prefixed with `return`, so it has to be a single Lua expression, not a
    // statement.
    Lua::Table Eval(const std::string& code) {
        return LuaTest::Eval<Lua::Table>(env_, "return " + code);
    }
    // Shares its name with the Lua namespace. `Lua::Table` still resolves inside the class because
    // the lookup of a name before `::` ignores functions.
    void Lua(const std::string& code) { env_.DoString(code); }
    std::vector<int32_t> Messages() { return env_.GetGlobal<std::vector<int32_t>>("messages"); }

    // One pass; each applied record as "target:opcode:args of its length".
    void Pass() {
        // 23 is the id the script handler receives, and the name is what error logs start with.
        // The second manager's pair, 24 and its own name, is used in the test without a table.
        buffer_.RunPass(23, "WorldMapObjectMgr", owner_, &Length,
                        [this](const MapCommandBuffer::Record& r) {
                            std::string text = Text(r.target) + ":" + Text(r.opcode);
                            // Slots 0 and 1 of a record are target and opcode, so slot i is args[i
                            // - 2]. For length 5 the loop prints args[0] to args[2].
                            for (int i = 2; i < Length(r.opcode); ++i)
                                text += ":" + Text(r.args[i - 2]);
                            // Noted before the hook runs, so a record whose hook destroys the
                            // owner or moves the index is still listed.
                            applied_.push_back(text);
                            if (onApply_) onApply_(r);
                        });
    }
    // Prints whole numbers without decimals: 100 becomes "100.000000", then "100.", then "100".
    // The dot stops the erase from eating the zeros of the number itself.
    static std::string Text(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    }
    // Raises the flag over the records the table holds up to `index`.
    void Ready(int32_t index) {
        // The index is the first free slot, not the last used one: a single four-slot record needs
        // 5, and 1 stands for an empty table.
        buffer_.bufferIndex = index;
        buffer_.refreshTag = true;
    }

    // Declared before buffer_ and so destroyed after it, which keeps the Env object in existence
    // for as long as the buffer's table handle.
    Lua::Env env_;
    MapCommandBuffer buffer_;
    Orvel::GameObject* owner_ = nullptr;
    std::vector<std::string> applied_;
    // Runs after a record has been noted. Tests use it to change the index or the owner in the
    // middle of a pass.
    std::function<void(const MapCommandBuffer::Record&)> onApply_;
};

// --- dictionaries ----------------------------------------------------------

TEST_F(MapCommandBufferTest, InitTakesTheEntriesWithIntegerKeysOnly) {
    MapCommandBuffer b;
    // Lua stores the key 2.0 as the integer 2, so it is taken. 1.5 and `name` are no integers, and
    // 2^40 is whole but wider than int32, so it is dropped instead of being cut down to some other
    // key.
    b.Init(Table("cmd"), Eval(R"({[1] = 'hello', [2.0] = 'two', [-3] = 'neg', name = 'x',
                                 [1.5] = 'half', [2^40] = 'wide'})"),
           Eval("{[7] = 'Text_name', [8] = 'Image_icon/Text'}"));
    EXPECT_EQ(b.valueStrDic,
              (std::unordered_map<int32_t, std::string>{{1, "hello"}, {2, "two"}, {-3, "neg"}}));
    EXPECT_EQ(b.widgetNameDic,
              (std::unordered_map<int32_t, std::string>{{7, "Text_name"}, {8, "Image_icon/Text"}}));
    EXPECT_FALSE(b.bufferData.IsNil());
    ASSERT_NE(b.ValueStr(2), nullptr);
    EXPECT_EQ(*b.ValueStr(2), "two");
    EXPECT_EQ(b.ValueStr(9), nullptr);
    // The lookup takes an optional, so the result of Record::Int can be passed on without a check
    // in between.
    EXPECT_EQ(b.ValueStr(std::nullopt), nullptr) << "a slot that is no id names nothing";
    EXPECT_EQ(b.WidgetName(1), nullptr) << "the dictionaries are separate";
}

TEST_F(MapCommandBufferTest, AKeyRepeatedAcrossSetUpCallsIsAnErrorAndTheFirstEntryStays) {
    MapCommandBuffer b;
    // `{'first'}` is the entry with key 1, the key that both later calls repeat.
    b.Init(Table("cmd"), Eval("{'first'}"), Eval("{'Node'}"));
    try {
        b.Init(Table("cmd"), Eval("{[1] = 'second'}"), {});
        // FAIL returns from the test and throws nothing, so the handler below sees only an
        // exception from Init. The message has to contain the repeated key.
        FAIL() << "no error for a repeated value key";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("1"), std::string::npos) << e.what();
    }
    // The value dictionary is left empty here, so the error can come only from the repeated widget
    // key.
    EXPECT_THROW(b.Init(Table("cmd"), {}, Eval("{[1] = 'Other'}")), std::invalid_argument);
    EXPECT_EQ(*b.ValueStr(1), "first");
    EXPECT_EQ(*b.WidgetName(1), "Node");
    // A value key registered one at a time is repeated by a later set-up too.
    b.AddVauleStrDic(5, "five");
    EXPECT_THROW(b.Init(Table("cmd"), Eval("{[5] = 'again'}"), {}), std::invalid_argument);
    EXPECT_EQ(*b.ValueStr(5), "five");
}

TEST_F(MapCommandBufferTest, AddVauleStrDicRefusesAKeyAlreadyThere) {
    MapCommandBuffer b;
    b.Init(Table("cmd"), Eval("{[3] = 'set-up'}"), {});
    b.AddVauleStrDic(4, "added");
    EXPECT_THROW(b.AddVauleStrDic(4, "replaced"), std::invalid_argument);
    EXPECT_THROW(b.AddVauleStrDic(3, "replaced"), std::invalid_argument);
    EXPECT_EQ(*b.ValueStr(4), "added");
    EXPECT_EQ(*b.ValueStr(3), "set-up");
    // The refused calls changed no text and added no entry either.
    EXPECT_EQ(b.valueStrDic.size(), 2u);
}

// --- the pass ----------------------------------------------------------------

TEST_F(MapCommandBufferTest, WithTheFlagDownNothingIsSentOrApplied) {
    // A complete record lies below the index, so only the lowered flag holds the pass back. The
    // second pass shows that a huge index doesn't replace the flag.
    Lua("write(1, 5, 2, 7, 8)");
    buffer_.bufferIndex = 5;
    Pass();
    buffer_.bufferIndex = std::numeric_limits<int32_t>::max();
    Pass();
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(applied_.empty());
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(MapCommandBufferTest, WithTheFlagUpAndIndexOneTheMessageGoesAndTheFlagComesDown) {
    Lua("write(1, 5, 2, 7, 8)");
    // With index 1 there is no record yet, but the message has to go out all the same: the handler
    // is where scripts may write their records.
    Ready(1);
    Pass();
    EXPECT_EQ(Messages(), std::vector<int32_t>{23});
    EXPECT_TRUE(applied_.empty());
    EXPECT_FALSE(buffer_.refreshTag);
    Pass();
    EXPECT_EQ(Messages(), std::vector<int32_t>{23}) << "one message per raised flag";
    EXPECT_EQ(buffer_.bufferIndex, 1);
}

TEST_F(MapCommandBufferTest, RecordsWrittenByTheHandlerAreAppliedInTheSamePass) {
    // The pass starts with index 1 and finds ten filled slots, 1 to 4 and 5 to 10, once the
    // message returns. Reading the index before sending the message would miss both records.
    Lua(R"(function onMessage(id)
               write(1, 5, 2, 7, 8,   6, 6, 1, 2, 3, 4)
               Host.SetBufferIndex(11)
           end)");
    Ready(1);
    Pass();
    EXPECT_EQ(applied_, (std::vector<std::string>{"5:2:7:8", "6:6:1:2:3:4"}));
    EXPECT_EQ(buffer_.bufferIndex, 11) << "the pass never writes the index";
    EXPECT_EQ(Table("cmd").Length(), 10u) << "nor the table";
}

TEST_F(MapCommandBufferTest, TheIndexIsReadAgainBeforeEveryRecord) {
    // The records start at slots 1, 5 and 9. With the index lowered to 5 the next start is no
    // longer below it, so the pass ends; raised from 5 to 13 it lets in the starts 5 and 9.
    Lua("write(1, 1, 2, 0, 0,   2, 2, 0, 0,   3, 2, 0, 0)");
    // A record that lowers the index ends the pass after it...
    onApply_ = [this](const MapCommandBuffer::Record& r) {
        if (r.target == 1) buffer_.bufferIndex = 5;
    };
    Ready(13);
    Pass();
    EXPECT_EQ(applied_, std::vector<std::string>{"1:2:0:0"});
    // ...and one that raises it takes the records behind.
    applied_.clear();
    onApply_ = [this](const MapCommandBuffer::Record& r) {
        if (r.target == 1) buffer_.bufferIndex = 13;
    };
    Ready(5);
    Pass();
    EXPECT_EQ(applied_, (std::vector<std::string>{"1:2:0:0", "2:2:0:0", "3:2:0:0"}));
}

// The lengths 4, 5, 6, 4, 6 and 5 add up to 30 slots, hence index 31. A wrong length for one
// opcode would shift the records behind it, so the list checks the step as well as the arguments.
TEST_F(MapCommandBufferTest, EachRecordIsAsLongAsItsOpcodeSays) {
    // 4, 5, 6, an unknown opcode (4), then 6 and 5 again.
    Lua(R"(write(1, 1, 2, 10, 11,   2, 5, 20, 21, 22,   3, 6, 30, 31, 32, 33,
                 4, 99, 40, 41,   5, 12, 50, 51, 52, 53,   6, 11, 60, 61, 62))");
    Ready(31);
    Pass();
    EXPECT_EQ(applied_,
              (std::vector<std::string>{"1:2:10:11", "2:5:20:21:22", "3:6:30:31:32:33",
                                        "4:99:40:41", "5:12:50:51:52:53", "6:11:60:61:62"}));
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(MapCommandBufferTest, ARecordStartedBelowTheIndexIsReadWhole) {
    Lua("write(1, 1, 6, 10, 11, 12, 13)");
    // Index 2 covers slot 1 alone. It is compared with the start of a record only, so the five
    // slots behind are read although they lie at or above it.
    Ready(2);
    Pass();
    EXPECT_EQ(applied_, std::vector<std::string>{"1:6:10:11:12:13"});
}

struct BadSlot {
    const char* name;
    const char* value;  // Lua expression stored in the slot
    int slot;           // 1 target, 2 opcode, 3.. arguments (of the second record)
};

class MapCommandBufferBadSlotTest : public MapCommandBufferTest,
                                    public ::testing::WithParamInterface<BadSlot> {};

TEST_P(MapCommandBufferBadSlotTest, EndsThePassWithOneLogNamingManagerAndSlot) {
    const BadSlot& c = GetParam();
    // Three 6-slot records; the second holds the bad slot.
    Lua("write(1, 1, 6, 0, 0, 0, 0,   2, 6, 0, 0, 0, 0,   3, 6, 0, 0, 0, 0)");
    // The second record fills slots 7 to 12, so slot 1 of it is 7 and slot 6, its last argument,
    // is 12.
    const int slot = 6 + c.slot;
    // Stored on its own after the records: `write` walks its values with ipairs, which stops at
    // the first nil and would leave out the rest.
    Lua("cmd[" + std::to_string(slot) + "] = " + c.value);
    Ready(19);
    Pass();
    // A bad slot drops its whole record, even when only the last argument is wrong, and the intact
    // third record isn't reached.
    EXPECT_EQ(applied_, std::vector<std::string>{"1:6:0:0:0:0"});
    EXPECT_EQ(log.errors(),
              std::vector<std::string>{"WorldMapObjectMgr: slot " + std::to_string(slot) +
                                       " of the command table holds no number"});
}

INSTANTIATE_TEST_SUITE_P(Slots, MapCommandBufferBadSlotTest,
                         ::testing::Values(BadSlot{"NilTarget", "nil", 1},
                                           BadSlot{"StringOpcode", "'6'", 2},
                                           BadSlot{"NumericStringArgument", "'12'", 3},
                                           BadSlot{"TableArgument", "{}", 6},
                                           BadSlot{"BooleanTarget", "true", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapCommandBufferTest, AHugeIndexOverAShortTableEndsAtTheTablesEnd) {
    Lua("write(1, 1, 2, 0, 0,   2, 2, 0, 0)");
    // The two records end at slot 8, so the start at 9 is still far below the index. The missing
    // number, not the index, has to stop the pass, and with one log only.
    Ready(std::numeric_limits<int32_t>::max());
    Pass();
    EXPECT_EQ(applied_, (std::vector<std::string>{"1:2:0:0", "2:2:0:0"}));
    // The opcode is read first: the record at 9 ends it at slot 10.
    EXPECT_EQ(log.errors(), std::vector<std::string>{
                                "WorldMapObjectMgr: slot 10 of the command table holds no number"});
}

TEST_F(MapCommandBufferTest, ANegativeOrZeroIndexAppliesNothing) {
    Lua("write(1, 1, 2, 0, 0)");
    for (int32_t index : {0, -1, std::numeric_limits<int32_t>::min()}) {
        // A pass lowers the flag, so it is raised again for each index; that gives the three
        // messages below.
        Ready(index);
        Pass();
    }
    EXPECT_EQ(Messages(), (std::vector<int32_t>{23, 23, 23}));
    EXPECT_TRUE(applied_.empty());
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(MapCommandBufferTest, AnOwnerDestroyedByTheHandlerEndsThePassBeforeAnyRecord) {
    Lua("write(1, 1, 2, 0, 0)");
    Lua("function onMessage() Host.DestroyOwner() end");
    // Index 5 covers one complete record, which would be applied if the owner weren't checked
    // again between the message and the first record.
    Ready(5);
    Pass();
    EXPECT_EQ(Messages(), std::vector<int32_t>{23});
    EXPECT_TRUE(applied_.empty());
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(MapCommandBufferTest, AnOwnerDestroyedByARecordEndsThePassAfterIt) {
    Lua("write(1, 1, 2, 0, 0,   2, 2, 0, 0)");
    onApply_ = [this](const MapCommandBuffer::Record&) { Orvel::Object::DestroyImmediate(owner_); };
    Ready(9);
    Pass();
    EXPECT_EQ(applied_, std::vector<std::string>{"1:2:0:0"});
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(MapCommandBufferTest, WithoutATableOnlyTheMessageGoes) {
    // Init isn't called, so there is no table, although index 9 would cover two records. The
    // message still arrives because it doesn't go through the table.
    MapCommandBuffer b;
    b.bufferIndex = 9;
    b.refreshTag = true;
    int calls = 0;
    b.RunPass(24, "WorldMapLodObjectMgr", owner_, &Length,
              [&](const MapCommandBuffer::Record&) { ++calls; });
    EXPECT_EQ(Messages(), std::vector<int32_t>{24});
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(b.refreshTag);
}

TEST_F(MapCommandBufferTest, AnEnvironmentDisposedBeforeThePassEndsItSilently) {
    Lua("write(1, 1, 2, 0, 0)");
    // The bus of the next environment, as after a restart: nobody listens.
    SingletonPool::PurgeAllInstances();
    HostState::CurrentEnv = nullptr;
    env_.Dispose();
    Ready(5);
    // The message list went with the environment, so the test can check only the records and the
    // log.
    EXPECT_NO_THROW(Pass());
    EXPECT_TRUE(applied_.empty());
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(MapCommandBufferTest, ThePassLeavesTheScriptStackAsItFoundIt) {
    Lua("write(1, 1, 2, 0, 0,   2, 5, 0, 0, 0)");
    const int top = lua_gettop(env_.L());
    Ready(10);
    Pass();
    EXPECT_EQ(lua_gettop(env_.L()), top);
    // Slot 7 is the first argument of the second record, so this pass ends early. The table has to
    // leave the stack on that way out too.
    Lua("cmd[7] = 'x'");
    Ready(10);
    Pass();
    EXPECT_EQ(lua_gettop(env_.L()), top);
}

// --- slots as ids and flags ------------------------------------------------------

struct IntCase {
    // A slot as the double read from the table, with the id expected from it, or nullopt where it
    // names none.
    double slot;
    std::optional<int32_t> id;
};

// The range applies to the truncated value: -2147483648.5 still gives the smallest int32 and
// 2147483647.9 the largest, while one whole step further on either side gives nothing. A check of
// the raw value against the limits would refuse both.
TEST(MapCommandBufferRecord, IntTruncatesFiniteNumbersWithinInt32) {
    const IntCase cases[] = {
        {kNaN, std::nullopt},
        {kInf, std::nullopt},
        {-kInf, std::nullopt},
        {2147483648.0, std::nullopt},
        {-2147483649.0, std::nullopt},
        {1e300, std::nullopt},
        {-2147483648.0, std::numeric_limits<int32_t>::min()},
        {-2147483648.5, std::numeric_limits<int32_t>::min()},
        {2147483647.0, std::numeric_limits<int32_t>::max()},
        {2147483647.9, std::numeric_limits<int32_t>::max()},
        {3.7, 3},
        {-3.7, -3},
        {0.0, 0},
        {-0.0, 0},
    };
    for (const IntCase& c : cases) EXPECT_EQ(MapCommandBuffer::Record::Int(c.slot), c.id) << c.slot;
}

TEST(MapCommandBufferRecord, OnlyOneIsAYesFlag) {
    MapCommandBuffer::Record r;
    r.args = {1.0, 2.0, 0.0, kNaN};
    EXPECT_TRUE(r.FlagArg(0));
    EXPECT_FALSE(r.FlagArg(1));
    EXPECT_FALSE(r.FlagArg(2));
    EXPECT_FALSE(r.FlagArg(3));
    // The comparison with 1 is exact: neither rounding nor truncation applies to flags, whereas
    // the target 12.9 below is truncated to 12.
    r.args[0] = 1.0000001;
    EXPECT_FALSE(r.FlagArg(0));
    r.target = 12.9;
    EXPECT_EQ(r.TargetId(), 12);
    r.args[1] = kNaN;
    EXPECT_EQ(r.IntArg(1), std::nullopt);
}

// --- the labels' number text ------------------------------------------------

TEST(MapNumberText, SevenSignificantDigitsThenTheExponentForm) {
    // The plain form ends where seven digits no longer reach the units: 9999999 is written out,
    // 1e7 is not. On the small side it ends between 0.0001 and 0.00001. The exponent has a sign
    // and at least two digits. 1e-40f is subnormal, and the nearest float reads 9.999946E-41.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {12, "12"},
        {0.5f, "0.5"},
        {100, "100"},
        {0, "0"},
        {-0.25f, "-0.25"},
        {1234.5678f, "1234.568"},
        {9999999.0f, "9999999"},
        {1e7f, "1E+07"},
        {1.5e7f, "1.5E+07"},
        {-1.5e7f, "-1.5E+07"},
        {123456789.0f, "1.234568E+08"},
        {3.4028235e38f, "3.402823E+38"},
        {0.0001f, "0.0001"},
        {0.00012345f, "0.00012345"},
        {0.00001f, "1E-05"},
        {0.000001f, "1E-06"},
        {-0.0000025f, "-2.5E-06"},
        {1e-40f, "9.999946E-41"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(MapNumberText(c.value), c.text) << c.value;
}

// --- the raw slot reader ----------------------------------------------------------

TEST_F(MapCommandBufferTest, ArraySlotsReadNumbersOnlyAndRestoreTheStack) {
    // The nil keeps its place in the constructor, so slot 5 is a hole with numbers still to come
    // at 7. 2^53 is a float in Lua and must arrive exactly.
    Lua("slots = {3, 2.5, '12', {}, nil, true, 2^53}");
    lua_State* L = env_.L();
    const int top = lua_gettop(L);
    {
        const Lua::ArraySlots slots(Table("slots"));
        double out = -1;
        EXPECT_TRUE(slots.Number(1, out));
        EXPECT_EQ(out, 3.0);
        EXPECT_TRUE(slots.Number(2, out));
        EXPECT_EQ(out, 2.5);
        // Reset so that a failed read that wrote something would show up in the check after the
        // six refusals.
        out = -1;
        EXPECT_FALSE(slots.Number(3, out)) << "a numeric string is not a number";
        EXPECT_FALSE(slots.Number(4, out));
        EXPECT_FALSE(slots.Number(5, out));
        EXPECT_FALSE(slots.Number(6, out));
        EXPECT_FALSE(slots.Number(0, out));
        EXPECT_FALSE(slots.Number(std::numeric_limits<lua_Integer>::max(), out));
        EXPECT_EQ(out, -1) << "a failed read leaves the output alone";
        EXPECT_TRUE(slots.Number(7, out));
        EXPECT_EQ(out, 9007199254740992.0);
        EXPECT_TRUE(slots.Alive());
        EXPECT_EQ(lua_gettop(L), top + 1) << "only the table is held";
    }
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(MapCommandBufferTest, ArraySlotsOfADisposedEnvironmentAnswerFalse) {
    Lua("slots = {1, 2}");
    // Made while the environment lives and used after it is gone, so Number has to notice the
    // disposal before it touches the Lua state. The reader's destructor also runs after Dispose.
    const Lua::ArraySlots slots(Table("slots"));
    SingletonPool::PurgeAllInstances();
    HostState::CurrentEnv = nullptr;
    env_.Dispose();
    double out = -1;
    EXPECT_FALSE(slots.Alive());
    EXPECT_FALSE(slots.Number(1, out));
    EXPECT_EQ(out, -1);
    // A reader made afterwards finds nothing either.
    const Lua::ArraySlots late(buffer_.bufferData);
    EXPECT_FALSE(late.Alive());
    EXPECT_FALSE(late.Number(1, out));
}

}  // namespace
