/*
 * Checks the messages that the host sends to the Lua scripts, each a numeric id with or without a
 * table. Receivers written in Lua record each call as text, and a test compares the joined record,
 * such as "10:{pause=true};27". The bus finds the Lua environment through the running
 * gameFlowObject, so the fixture creates that component and lends it an environment of its own.
 * The bus binds each receiver separately and keeps it until the singletons are purged; some tests
 * therefore change the usual order of receivers first, bus second. The emoji replacement is tested
 * apart, without any environment.
 */
#include "core/HostSendMsgToLua.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/ScriptBindings.h"
#include "core/SingletonPool.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "game/gameFlowObject.h"
#include "native/LuaEnv.h"

namespace {

using Bus = HostSendMsgToLua;
using Zendri::SDK::IM::ChatType;
using Zendri::SDK::IM::GamePageScene;

// The chat records define the names; the bus carries the numbers.
constexpr ChatType kSingle{0};
constexpr ChatType kGroup{1};
constexpr GamePageScene kFriendEntry{1};

// The scripts' two entry points record what reaches them; `got` serialises
// the last table so a test compares one text.
constexpr const char* kReceivers = R"(
    received = {}
    local function dump(v)
        if type(v) ~= 'table' then return tostring(v) end
        local keys = {}
        for k in pairs(v) do keys[#keys + 1] = k end
        table.sort(keys, function(a, b)
            if type(a) == type(b) then return a < b end
            return type(a) == 'number'
        end)
        local parts = {}
        for _, k in ipairs(keys) do
            parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k])
        end
        return '{' .. table.concat(parts, ',') .. '}'
    end
    function HostCallLuaMsgFunc(id)
        received[#received + 1] = tostring(id)
    end
    function HostCallLuaMsgExistDataFunc(id, t)
        received[#received + 1] = id .. ':' .. dump(t)
        lastTable = t
    end
    function got() return table.concat(received, ';') end
)";

class HostSendMsgToLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Engine::Reset();
        // A bus left from an earlier test would still hold the receivers it bound there, so it is
        // purged before this test makes its own.
        SingletonPool::PurgeAllInstances();
        // UseEnvironment goes through gameFlowObject::Instance, so the component has to exist
        // first.
        Orvel::GameObject::Create("gameFlowObject")->AddComponent<gameFlowObject>();
        UseEnvironment(&env_);
    }
    void TearDown() override {
        // The bus goes first, while the environment whose functions it may hold is still in place.
        SingletonPool::PurgeAllInstances();
        // The component's teardown must not dispose the test's environment.
        UseEnvironment(nullptr);
        Orvel::Engine::Reset();
    }

    // The bus reaches the environment through the running component; this
    // one never starts, so it lends the test's environment without owning it.
    void UseEnvironment(Lua::Env* env) {
        // The deleter does nothing, so dropping this pointer leaves the fixture's environment
        // alive. With a null env the shared pointer still compares equal to null, which is how a
        // test takes the environment away.
        gameFlowObject::Instance->UseEnv(std::shared_ptr<Lua::Env>(env, [](Lua::Env*) {}));
    }

    // Scripts first, then the bus: the order of a normal boot.
    std::shared_ptr<Bus> BoundBus() {
        // The receivers must be defined before the bus is made, because it binds what it finds at
        // that moment.
        env_.DoString(kReceivers);
        return Singleton<Bus>::Instance();
    }
    // Calls are joined with ";" in order of arrival. The dump sorts keys, numbers before texts,
    // because pairs gives no fixed order; expected texts must list their fields in that sorted
    // order.
    std::string Got() { return LuaTest::Eval<std::string>(env_, "return got()"); }

    // Built before SetUp and destroyed after TearDown, so it outlives the bus and the component
    // that use it.
    Lua::Env env_;
};

using Send = void (*)(const Bus&);

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The lambdas in the table capture nothing, which lets them convert to the plain
// function pointer.
struct MessageCase {
    const char* name;
    Send send;
    const char* expected;
};

// Its business type is set, so the field shows up in the expected texts. In the conversation
// messages an empty one is left out, as the entry for "t2" shows.
const Bus::Conversation kGroupChat{"t1", "guild", kGroup};

// Expected texts show which receiver was called: "11" came without a table, "8:nil" through the
// table receiver with nil, and "26:{}" with an empty table. The message uid 9007199254740993 is
// 2^53 + 1, which a double cannot hold, so that case passes only if the number stays an integer
// all the way.
const MessageCase kMessages[] = {
    {"LoginSucceeded", [](const Bus& b) { b.SendLoginSucceeded("u", "d", "a"); },
     "7:{authId=a,deviceId=d,status=success,userId=u}"},
    {"LoginFailed", [](const Bus& b) { b.SendLoginFailed(); }, "7:{status=fail}"},
    {"LoginCancelled", [](const Bus& b) { b.SendLoginCancelled(); }, "7:{status=cancel}"},
    {"ReloadAccountHasNilTable", [](const Bus& b) { b.SendReloadAccount(); }, "8:nil"},
    {"Pause", [](const Bus& b) { b.SendPause(true); }, "10:{pause=true}"},
    {"Resume", [](const Bus& b) { b.SendPause(false); }, "10:{pause=false}"},
    {"HollowOutMaskClick", [](const Bus& b) { b.SendHollowOutMaskClick(); }, "11"},
    {"ConversationList",
     [](const Bus& b) {
         b.SendConversationList({kGroupChat, {"t2", "", kSingle}});
     },
     "13:{1={bizType=guild,conversationType=1,targetId=t1},2={conversationType=0,targetId=t2}}"},
    {"ConversationSelected", [](const Bus& b) { b.SendConversationSelected(kGroupChat); },
     "14:{bizType=guild,conversationType=1,targetId=t1}"},
    {"ChatVisible", [](const Bus& b) { b.SendChatVisible(true); }, "15:{isVisible=true}"},
    {"ConversationAdded", [](const Bus& b) { b.SendConversationAdded(kGroupChat); },
     "16:{bizType=guild,conversationType=1,targetId=t1}"},
    {"ConversationRemovedWithoutBizType",
     [](const Bus& b) {
         b.SendConversationRemoved({"t3", "", kSingle});
     },
     "17:{conversationType=0,targetId=t3}"},
    {"MessageItemSelected",
     [](const Bus& b) { b.SendMessageItemSelected("hi", 42, INT64_C(9007199254740993)); },
     "19:{content=hi,messageId=42,messageUid=9007199254740993}"},
    {"NoticeShared", [](const Bus& b) { b.SendNoticeShared("t1", kGroup); },
     "20:{conversationType=1,targetId=t1}"},
    {"ShareResult", [](const Bus& b) { b.SendShareResult(false, "E1", "no"); },
     "21:{errorCode=E1,isSuc=false,msg=no}"},
    {"PortraitTapped", [](const Bus& b) { b.SendPortraitTapped("77", "s9"); },
     "22:{gameUid=77,serverId=s9}"},
    {"WorldMapRefresh", [](const Bus& b) { b.SendWorldMapRefresh(); }, "23"},
    {"WorldMapLodRefresh", [](const Bus& b) { b.SendWorldMapLodRefresh(); }, "24"},
    {"ChatReadyIsEmptyTable", [](const Bus& b) { b.SendChatReady(); }, "26:{}"},
    {"LowMemory", [](const Bus& b) { b.SendLowMemory(); }, "27"},
    // The data goes as the sender's value, not copied into a table of texts.
    {"QuestionnaireChanged",
     [](const Bus& b) { b.SendQuestionnaireChanged(3, std::string("payload")); },
     "28:{data=payload,errorCode=3}"},
    {"QuestionnaireChangedWithoutData",
     [](const Bus& b) { b.SendQuestionnaireChanged(4, std::optional<std::string>()); },
     "28:{errorCode=4}"},
    {"BackKey", [](const Bus& b) { b.SendBackKey(); }, "29"},
    {"PauseMusic", [](const Bus& b) { b.SendPauseMusic(); }, "30"},
    {"ResumeMusic", [](const Bus& b) { b.SendResumeMusic(); }, "31"},
    {"HelpUnreadCount", [](const Bus& b) { b.SendHelpUnreadCount(5); }, "32:{unreadCount=5}"},
    {"PaymentStatusSucceeded",
     [](const Bus& b) {
         // The middle flag arrives as closeable=false. isSuccess is not among the three flags: it
         // is true when a status is given, and without one it is sent alone as false.
         b.SendPaymentStatus(Bus::PaymentStatus{true, false, true});
     },
     "33:{closeable=false,isPopup=true,isSuccess=true,status=true}"},
    {"PaymentStatusNotSucceeded", [](const Bus& b) { b.SendPaymentStatus(std::nullopt); },
     "33:{isSuccess=false}"},
    // The arguments go as the sender's value too.
    {"OpenGamePage",
     [](const Bus& b) { b.SendOpenGamePage(kFriendEntry, std::string("page args")); },
     "34:{args=page args,scene=1}"},
};

class HostSendMsgToLuaMessageTest : public HostSendMsgToLuaTest,
                                    public ::testing::WithParamInterface<MessageCase> {};

TEST_P(HostSendMsgToLuaMessageTest, ReachesScriptsWithItsTable) {
    auto bus = BoundBus();
    // Each case runs with a fresh environment and bus, so the record holds this one call and
    // nothing else.
    GetParam().send(*bus);
    EXPECT_EQ(Got(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(EveryMessage, HostSendMsgToLuaMessageTest, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostSendMsgToLuaTest, LatestChatMessagesArriveNewestFirst) {
    auto bus = BoundBus();
    // The list goes in as a, b, c and must arrive reversed, so "a", the message with the emoji, is
    // found at index 3 below.
    bus->SendLatestChatMessages(
        {{"a", "hi \xF0\x9F\x98\x80!", "biz", "t"}, {"b", "two", "", "t"}, {"c", "three", "", "t"}},
        true);
    EXPECT_EQ(LuaTest::Eval<std::string>(
                  env_, "return lastTable[1].Name .. lastTable[2].Name .. lastTable[3].Name"),
              "cba");
    EXPECT_EQ(LuaTest::Eval<std::string>(env_, "return lastTable[3].Content"), "hi [emoji]!");
    // RawContent keeps the text as it was sent, while Content has the emoji replaced.
    EXPECT_EQ(LuaTest::Eval<std::string>(env_, "return lastTable[3].RawContent"),
              "hi \xF0\x9F\x98\x80!");
    EXPECT_EQ(LuaTest::Eval<std::string>(env_, "return lastTable[3].BizType"), "biz");
    EXPECT_TRUE(LuaTest::Eval<bool>(env_, "return lastTable.hasMentioned"));
    // hasMentioned is stored under a text key in the same table, so the length operator still
    // counts just the three messages.
    EXPECT_EQ(LuaTest::Eval<int64_t>(env_, "return #lastTable"), 3);
}

TEST_F(HostSendMsgToLuaTest, LatestChatMessageKeepsTheSelectorAfterAReplacedEmoji) {
    auto bus = BoundBus();
    // The text is "hi", a face (U+1F642) and a variation selector (U+FE0F); only the face is
    // replaced. An empty BizType is sent here as an empty text, unlike in the conversation
    // messages, which leave it out.
    bus->SendLatestChatMessages({{"a", "hi\xF0\x9F\x99\x82\xEF\xB8\x8F", "", "t"}}, false);
    EXPECT_EQ(Got(),
              "12:{1={BizType=,Content=hi[emoji]\xEF\xB8\x8F,Name=a,RawContent=hi"
              "\xF0\x9F\x99\x82\xEF\xB8\x8F,TargetId=t},hasMentioned=false}");
}

TEST_F(HostSendMsgToLuaTest, UnreadCountsReadEachValueAsInt32OrZero) {
    auto bus = BoundBus();
    // The whole text must be a number, so "7a" gives 0 and not 7. 2147483648 is one more than an
    // int32 can hold and also gives 0, neither wrapped nor clamped.
    bus->SendUnreadCounts({{"a", "12"}, {"b", "7a"}, {"c", "-3"}, {"d", ""}, {"e", "2147483648"}});
    EXPECT_EQ(Got(), "18:{a=12,b=0,c=-3,d=0,e=0}");
}

TEST_F(HostSendMsgToLuaTest, PortraitOfThePlayersOwnUidIsNotSent) {
    auto bus = BoundBus();
    // The script holds the uid as a number while the host passes text, yet the two must compare as
    // equal. "12345" shows that a shared beginning is not enough.
    env_.DoString("gCurLoginUser = { uid = 1234 }");
    bus->SendPortraitTapped("1234", "s1");
    bus->SendPortraitTapped("12345", "s1");
    EXPECT_EQ(Got(), "22:{gameUid=12345,serverId=s1}");
}

TEST_F(HostSendMsgToLuaTest, WithoutLoggedInUserOnlyUidOneCountsAsOwn) {
    auto bus = BoundBus();
    // The receivers are bound, so an empty record means that the bus held the message back, not
    // that nobody was listening.
    bus->SendPortraitTapped("1", "s1");
    EXPECT_EQ(Got(), "");
}

TEST_F(HostSendMsgToLuaTest, BusMadeBeforeTheReceiversBindsThemAtTheNextMessage) {
    // A low-memory notice at boot, before any environment or receiver exists,
    // is dropped; it must not leave the bus deaf to every later message.
    UseEnvironment(nullptr);
    Singleton<Bus>::Instance()->SendLowMemory();
    UseEnvironment(&env_);
    // This message is lost too, but the failed lookup must not be remembered as final.
    Singleton<Bus>::Instance()->sendMsg(27);  // no receiver defined yet

    env_.DoString(kReceivers);
    // Pause needs the table receiver and 27 the plain one, so both are shown to bind late.
    Singleton<Bus>::Instance()->SendPause(true);
    Singleton<Bus>::Instance()->sendMsg(27);
    EXPECT_EQ(Got(), "10:{pause=true};27");
}

TEST_F(HostSendMsgToLuaTest, ABoundReceiverIsKeptUntilPurge) {
    // The table `received` does not exist yet; the function looks it up when called, by which time
    // kReceivers has created it.
    env_.DoString("HostCallLuaMsgFunc = function() received[#received + 1] = 'first' end");
    auto bus = Singleton<Bus>::Instance();
    env_.DoString(kReceivers);
    // The global was replaced before this first message, yet the old function answers, so binding
    // took place when the bus was made.
    bus->sendMsg(29);
    EXPECT_EQ(Got(), "first");
    env_.DoString("HostCallLuaMsgFunc = nil");
    bus->sendMsg(29);
    EXPECT_EQ(Got(), "first;first");

    // After the purge the next Instance() makes a new bus that looks the globals up again.
    // kReceivers also empties the record, which is why "29" stands alone.
    SingletonPool::PurgeAllInstances();
    env_.DoString(kReceivers);
    Singleton<Bus>::Instance()->sendMsg(29);
    EXPECT_EQ(Got(), "29");
}

TEST_F(HostSendMsgToLuaTest, EachGlobalBindsOnItsOwn) {
    env_.DoString("log = {} function HostCallLuaMsgFunc(id) log[#log + 1] = id end");
    auto bus = Singleton<Bus>::Instance();
    bus->sendMsg(11);
    // No table receiver is defined, so this message is dropped without disturbing the plain
    // receiver that is already bound.
    bus->SendPause(true);
    EXPECT_EQ(LuaTest::Eval<std::string>(env_, "return table.concat(log, ',')"), "11");
}

TEST_F(HostSendMsgToLuaTest, ScriptErrorReachesTheSender) {
    env_.DoString("function HostCallLuaMsgFunc(id) error('boom ' .. id) end");
    auto bus = Singleton<Bus>::Instance();
    try {
        bus->sendMsg(27);
        FAIL() << "no error";
    } catch (const Lua::Error& e) {
        // Searches within the message, because Lua's error function puts the script position in
        // front of the text.
        EXPECT_NE(e.message().find("boom 27"), std::string::npos) << e.message();
    }
}

TEST_F(HostSendMsgToLuaTest, NoSenderUsesIdsNineOrTwentyFive) {
    auto bus = BoundBus();
    for (const MessageCase& c : kMessages) c.send(*bus);
    // These two messages have tests of their own and are not in the table, so they are sent here
    // as well. Empty lists are enough, since only the ids matter.
    bus->SendLatestChatMessages({}, false);
    bus->SendUnreadCounts({});
    const std::string got = Got();
    for (const char* id : {"9", "25"}) {
        // The added semicolons let the first and last calls match like those in between. Searching
        // for ";9:" and ";9;" covers calls with and without a table, and "29" does not match
        // because a 2 stands before its 9.
        const std::string text = ";" + got + ";";
        EXPECT_EQ(text.find(std::string(";") + id + ":"), std::string::npos) << got;
        EXPECT_EQ(text.find(std::string(";") + id + ";"), std::string::npos) << got;
    }
}

TEST_F(HostSendMsgToLuaTest, ScriptsSendThroughTheBus) {
    // Makes the Host table available to scripts, so each call below goes from Lua into the bus and
    // back to a Lua receiver. The last call leaves its table out, which arrives as nil.
    env_.Register(RegisterCoreBindings);
    env_.DoString(kReceivers);
    env_.DoString(R"(
        Host.HostSendMsgToLua.Instance:sendMsg(11)
        Host.HostSendMsgToLua.Instance:SendMsgWithLuaTable(15, { isVisible = true })
        Host.HostSendMsgToLua.Instance:SendMsgWithLuaTable(8)
    )");
    EXPECT_EQ(Got(), "11;15:{isVisible=true};8:nil");
}

struct EmojiCase {
    const char* text;
    const char* expected;
};

// ReplaceEmoji is static and works on text alone, so no environment or component is set up.
class HostSendMsgToLuaEmojiTest : public ::testing::TestWithParam<EmojiCase> {};

// One mark per listed code point; joiners, variation selectors and skin
// tones are not listed and stay.
TEST_P(HostSendMsgToLuaEmojiTest, EachListedCodePointBecomesOneMark) {
    EXPECT_EQ(Bus::ReplaceEmoji(GetParam().text), GetParam().expected);
}

// A flag consists of two code points, so a flag and a half give three marks. Two people joined by
// U+200D give two marks with the joiner kept between them, and a sequence cut short passes through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostSendMsgToLuaEmojiTest,
    ::testing::Values(
        EmojiCase{"plain \xE4\xBD\xA0\xE5\xA5\xBD", "plain \xE4\xBD\xA0\xE5\xA5\xBD"},
        EmojiCase{"\xE2\x9D\xA4\xEF\xB8\x8F!", "[emoji]\xEF\xB8\x8F!"},            // heart + VS16
        EmojiCase{"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "[emoji]\xF0\x9F\x8F\xBD"},  // tinted thumb
        EmojiCase{"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
                  "[emoji]\xE2\x80\x8D[emoji]"},  // ZWJ
        EmojiCase{"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xF0\x9F\x87\xA8",
                  "[emoji][emoji][emoji]"},  // flag + half
        EmojiCase{"a\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "a[emoji][emoji]"},
        EmojiCase{"bad\xF0\x9F", "bad\xF0\x9F"},      // cut short
        EmojiCase{"\xE2\x80\x8D", "\xE2\x80\x8D"}));  // lone joiner

}  // namespace
