/*
 * Runs the chat component against a live script environment. Native callbacks go in by key and
 * come out as numbered messages in the scripts, and script calls on Host.IMCallBack go out as
 * bridge requests. The component must exist before scripts use its Instance, and Init must have
 * run before the listener keys lead anywhere; calls that carry their own callback key need no
 * Init. The later tests follow lifetimes: a second Init, going offline, a destroyed component, a
 * disposed script environment and a scene load.
 */
#include "sdk/game/IMCallBack.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "native/LuaEnv.h"
#include "sdk/AccountScriptFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/modules/im/ZendriIM.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

// Beside the received lines, the last table of every message by id, for the
// values the dump does not show (a host object's keys).
constexpr const char* kLastTables = R"(
IM = Host.Zendri.SDK.IM
last = {}
local receive = HostCallLuaMsgExistDataFunc
function HostCallLuaMsgExistDataFunc(id, t) last[id] = t; receive(id, t) end
function note(text) calls[#calls + 1] = text end
)";

class IMCallBackTest : public AccountScriptTest {
protected:
    // The base has to go first, because the script run here wraps HostCallLuaMsgExistDataFunc. It
    // keeps the existing function in a local and calls it from the new one, so both the received
    // lines and the last tables get filled.
    void SetUp() override {
        AccountScriptTest::SetUp();
        Run(kLastTables);
    }

    // Adding the component is enough to make it IMCallBack::Instance, but it does not yet listen
    // to the chat module; InitChat does that. The object is kept in chatObject_ so that a test can
    // destroy it.
    IMCallBack* MakeChat() {
        chatObject_ = Orvel::GameObject::Create("Chat");
        return chatObject_->AddComponent<IMCallBack>();
    }
    // The chat component, made and installed as the chat module's listener.
    IMCallBack* InitChat() {
        IMCallBack* chat = MakeChat();
        Run("Host.IMCallBack.Instance:Init()");
        return chat;
    }
    // Runs the frames too, so on return the event has been handled and its messages can be read.
    // Tests that need several callbacks waiting at the same time send them directly instead.
    static void Answer(int32_t key, const std::string& params) {
        SdkSimulator::SendNativeCallback(key, params);
        Frames(2);
    }

    // A plain pointer that is not reset when a test destroys the object, so it must not be used
    // after that.
    Orvel::GameObject* chatObject_ = nullptr;
};

// One platform event per listener key, with what reaches the scripts.
struct EventCase {
    int32_t key;
    const char* params;
    // Lines in the form "id:{fields}", as the scripts dump them. Empty when the event leaves
    // nothing but a log line, or nothing at all.
    std::vector<std::string> received;
};

// The rows fix the conversions. In 1303 content and name are base64, "bTE=" being m1, and Content
// shows [emoji] where RawContent keeps the character. A bizType that is not sent becomes an empty
// field there, while 2311 drops an empty one. The chat type "Group" becomes 1, and none given
// becomes 0. The messageUid 9007199254740993 is 2^53 + 1, which a double cannot hold, so it must
// stay an integer all the way.
const std::vector<EventCase> kEvents = {
    {2308, "{}", {}},
    {2309, R"({"code":7,"errmsg":"bad"})", {}},
    {2317, "{}", {"26:{}"}},
    {1302, R"({"count":3})", {}},
    // m1, m2, m3 in the SDK's order; the scripts get m3 first. "hi" with a
    // smile and a variation selector after it keeps the selector.
    {1303,
     R"({"hasMentioned":true,"messages":[
        {"targetId":"t1","content":"bTE=","name":"QW5u","bizType":"7"},
        {"targetId":"t2","content":"bTI=","name":"Qm9i"},
        {"targetId":"t3","content":"aGnwn5mC77iP","name":"Q2lk"}]})",
     {"12:{1={BizType=,Content=hi[emoji]\xEF\xB8\x8F,Name=Cid,RawContent=hi\xF0\x9F\x99\x82"
      "\xEF\xB8\x8F,TargetId=t3},2={BizType=,Content=m2,Name=Bob,RawContent=m2,TargetId=t2},"
      "3={BizType=7,Content=m1,Name=Ann,RawContent=m1,TargetId=t1},hasMentioned=true}"}},
    {1304, R"({"gameUid":"77","serverId":"s9"})", {"22:{gameUid=77,serverId=s9}"}},
    {1306, R"({"visible":true})", {"15:{isVisible=true}"}},
    {2307,
     R"({"targetId":"t","conversationType":1,"bizType":"b"})",
     {"14:{bizType=b,conversationType=1,targetId=t}"}},
    {2311,
     R"({"TargetId":"a","conversationType":"Group","bizType":""})",
     {"16:{conversationType=1,targetId=a}"}},
    {2312, R"({"targetId":"r"})", {"17:{conversationType=0,targetId=r}"}},
    // Without a parser the content only gives an error line.
    {2315, R"({"content":"c","sender":"s","messageId":4,"messageUid":5})", {}},
    {2316,
     R"({"content":"c","messageId":5,"messageUid":9007199254740993,"gameBizType":7})",
     {"19:{content=c,messageId=5,messageUid=9007199254740993}"}},
    {1325, R"({"a":3,"b":0})", {"18:{a=3,b=0}"}},
    {2326, R"({"page":"FriendEntry","args":{"a":1}})", {"34:{args=host{n=1},scene=1}"}},
};

// The lines of the whole table in order, for tests that send every event without clearing the
// received list in between.
std::vector<std::string> AllReceived() {
    std::vector<std::string> all;
    for (const EventCase& c : kEvents) all.insert(all.end(), c.received.begin(), c.received.end());
    return all;
}

TEST_F(IMCallBackTest, EveryListenerKeyReachesTheScriptsAsItsMessage) {
    InitChat();
    for (const EventCase& c : kEvents) {
        // Cleared for each row, so a line can only come from the key just sent.
        Run("received = {}");
        Answer(c.key, c.params);
        EXPECT_EQ(Received(), c.received) << c.key;
    }
    EXPECT_TRUE(Logged("IM OnInitCompleted"));
    // Rows that give the scripts nothing are checked through the log. Event 2309 with code 7 and
    // errmsg "bad" ends in "bad:7", as an error and just once.
    EXPECT_EQ(Lines(Orvel::LogType::Error, "IM OnInitFailed bad:7").size(), 1u);
    EXPECT_TRUE(Logged("IM OnPrepared"));
    EXPECT_TRUE(Logged("IM OnVisibleChanged visible:True"));
    // The page's arguments are the SDK's table, read by key.
    EXPECT_EQ(Eval<int64_t>("return last[34].args:Get('a')"), 1);
    // Compared inside the script, since scripts test these fields with == against the enum values.
    // A plain number in the dump would not show that the comparison holds.
    EXPECT_TRUE(Eval<bool>("return last[34].scene == IM.GamePageScene.FriendEntry"));
    EXPECT_TRUE(Eval<bool>("return last[14].conversationType == IM.ChatType.Group"));
}

// Covers the odd inputs. A number may come as text, "3" giving 3, while unreadable text and null
// give 0. An absent hasMentioned is false even with no messages. An unknown page becomes scene 0,
// and arguments that are not an object become an empty table.
TEST_F(IMCallBackTest, TableRulesOfTheChatMessages) {
    InitChat();
    struct Case {
        int32_t key;
        const char* params;
        std::vector<std::string> received;
    };
    const Case cases[] = {
        // No login table in the scripts: the player's own id is 1.
        {1304, R"({"gameUid":"1","serverId":"s"})", {}},
        {1325, R"({"a":"3","b":"x","c":null})", {"18:{a=3,b=0,c=0}"}},
        {1303, R"({"messages":[]})", {"12:{hasMentioned=false}"}},
        {2326, R"({"page":"Other","args":[1]})", {"34:{args=host{n=0},scene=0}"}},
    };
    for (const Case& c : cases) {
        Run("received = {}");
        Answer(c.key, c.params);
        EXPECT_EQ(Received(), c.received) << c.params;
    }
    // The player's id is looked up when the event arrives, not at Init. After this login "1234" is
    // the player's own id and is held back, while "1", held back a moment ago, now passes. Only
    // one line is left of the two events.
    Run("gCurLoginUser = { uid = 1234 }");
    Run("received = {}");
    Answer(1304, R"({"gameUid":"1234","serverId":"s"})");
    Answer(1304, R"({"gameUid":"1","serverId":"s"})");
    EXPECT_EQ(Received(), std::vector<std::string>{"22:{gameUid=1,serverId=s}"});
}

// The init request goes out again, but the listeners must not pile up. The received list is not
// cleared between events, so a doubled registration would show as repeated lines.
TEST_F(IMCallBackTest, ASecondInitDeliversEachEventOnce) {
    InitChat();
    Run("Host.IMCallBack.Instance:Init()");
    EXPECT_EQ(RequestTexts("ZendriIM", "vrk_initIMSDK").size(), 2u);
    for (const EventCase& c : kEvents) Answer(c.key, c.params);
    EXPECT_EQ(Received(), AllReceived());
}

// Events that come while offline are dropped and not saved up: after the new Init the scripts get
// the 1306 event and none of the earlier ones.
TEST_F(IMCallBackTest, AfterOfflineTheListenerKeysReachNobody) {
    InitChat();
    Run("IM.ZendriIM.Offline()");
    for (const EventCase& c : kEvents) Answer(c.key, c.params);
    EXPECT_TRUE(Received().empty());
    // Until the next Init.
    Run("Host.IMCallBack.Instance:Init()");
    Answer(1306, R"({"visible":false})");
    EXPECT_EQ(Received(), std::vector<std::string>{"15:{isVisible=false}"});
}

TEST_F(IMCallBackTest, ADestroyedComponentsRecordsRunNothing) {
    IMCallBack* chat = InitChat();
    EXPECT_EQ(IM::ZendriIM::CurrentListener().get(), chat);
    // Takes effect at once, so the checks below need no frame in between. The chat pointer must
    // not be used from here on.
    Orvel::Object::DestroyImmediate(chatObject_);
    EXPECT_TRUE(Eval<bool>("return Host.IMCallBack.Instance == nil"));
    EXPECT_EQ(IM::ZendriIM::CurrentListener(), nullptr);
    // The callbacks are sent after the component is gone. They must reach no script, log no error
    // and leave no record behind under any of the keys.
    for (const EventCase& c : kEvents) SdkSimulator::SendNativeCallback(c.key, c.params);
    Frames(2);
    EXPECT_TRUE(Received().empty());
    for (const EventCase& c : kEvents)
        EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(c.key), 0u) << c.key;
    EXPECT_TRUE(log.errors().empty());
}

// A parser may answer with JSON text, with an IMParsedMessageContent object or with a plain table,
// and all three become the same kind of request. The sender of the event becomes the card's
// targetId, messageId goes out as text and messageUid as a number.
TEST_F(IMCallBackTest, TheParserTurnsContentIntoARichCard) {
    InitChat();
    struct Case {
        const char* parser;
        // The request's parameters, or empty when nothing is sent.
        const char* sent;
        // Part of the single error line the case must log, or null when it must log no error at
        // all.
        const char* errorLine;
    };
    // A function that returns no value counts as no answer, like a nil parser, but one that
    // returns nil gives a single empty value and fails later, at the display content. Text without
    // displayContent fails there too, with the text quoted. The parser gets content, sender, id
    // and uid, so joining them gives "c" + "s" + "4" + "5" = "cs45". Status 0 is left out of
    // showContent, while status 1 appears both there and beside it.
    const Case cases[] = {
        {"nil", "", "ret == null || ret.Length == 0, content:c, messageId:4, messageUid:5"},
        {"function() end", "", "ret == null || ret.Length == 0, content:c, messageId:4"},
        {"function() return nil end", "",
         "DisplayContent)), content:c, messageId:4, messageUid:5, "
         "msgContentObj: "},
        {R"(function() return '{"mainTitle":"m"}' end)", "", R"(msgContentObj: {"mainTitle":"m"})"},
        {"function() return 'not json' end", "", "msgContentObj: not json"},
        {R"(function(content, sender, id, uid)
                return '{"displayContent":"' .. content .. sender .. id .. uid .. '"}'
            end)",
         R"({"messageId":"4","showContent":"{\n  \"displayContent\": \"cs45\"\n}","messageUid":5,"targetId":"s","status":0})",
         nullptr},
        {R"(function()
                local card = IM.IMParsedMessageContent()
                card.DisplayContent = 'd'
                card.Status = 1
                return card
            end)",
         R"({"messageId":"4","showContent":"{\n  \"displayContent\": \"d\",\n  \"status\": 1\n}","messageUid":5,"targetId":"s","status":1})",
         nullptr},
        {"function() return {displayContent = 't'} end",
         R"({"messageId":"4","showContent":"{\n  \"displayContent\": \"t\"\n}","messageUid":5,"targetId":"s","status":0})",
         nullptr},
    };
    // Error lines logged since entry `from` that contain `part`.
    const auto errorsSince = [this](std::size_t from, const std::string& part) {
        std::size_t count = 0;
        const auto entries = log.entries();
        for (std::size_t i = from; i < entries.size(); ++i)
            if (entries[i].type == Orvel::LogType::Error &&
                entries[i].message.find(part) != std::string::npos)
                ++count;
        return count;
    };
    for (const Case& c : cases) {
        SdkSimulator::ClearRequests();
        // The requests are cleared for each case but the log is not, so this marks where the
        // case's own lines begin. Without it, later cases would also count the errors of earlier
        // ones.
        const std::size_t from = log.entries().size();
        Run(std::string("Host.IMCallBack.Instance.FuncMessageContentParser = ") + c.parser);
        Answer(2315, R"({"content":"c","sender":"s","messageId":4,"messageUid":5})");
        const std::string sent = OnlyRequest("ZendriIM", "vrk_parsedMessageContent");
        if (*c.sent)
            EXPECT_EQ(
                sent,
                std::string(
                    R"({"method_class":"ZendriIM","method_name":"vrk_parsedMessageContent","method_params":)") +
                    c.sent + "}")
                << c.parser;
        else
            EXPECT_EQ(sent, "") << c.parser;
        // An empty part is found in every message, so the second check counts all errors logged
        // since the case began.
        if (c.errorLine)
            EXPECT_EQ(errorsSince(from, c.errorLine), 1u) << c.parser;
        else
            EXPECT_EQ(errorsSince(from, ""), 0u) << c.parser;
    }
}

// The answers are set up before the script runs, since each is given in response to its request.
// No Init is needed, as each of these calls registers its own key.
TEST_F(IMCallBackTest, ShareAndConversationListAnswerAsMessages) {
    MakeChat();
    SdkSimulator::AddAnswer(
        "ZendriIM", "vrk_shareChatUI",
        SdkSimulator::CallbackAnswer(R"({"targetId":"x","conversationType":"Group"})"));
    SdkSimulator::AddAnswer(
        "ZendriIM", "vrk_sendShareMessage",
        SdkSimulator::CallbackAnswer(R"({"result":"1","code":"0","msg":"ok"})"));
    SdkSimulator::AddAnswer(
        "ZendriIM", "vrk_getConversationList",
        SdkSimulator::CallbackAnswer(
            R"({"conversations":[{"targetId":"c","conversationType":1,"bizType":""},null]})"));
    // The share list takes only the array part of the table, and from that only entries that are
    // tables, so the named entry and the plain string both drop out. A numeric targetId is sent as
    // the text "7", and an entry without a chat type is sent as 0.
    Run(R"(
        local chat = Host.IMCallBack.Instance
        chat:ShareChatUI({ {targetId = 'a', conversationType = IM.ChatType.Group},
                           {targetId = 7}, skipped = {targetId = 'k'}, 'not a table' })
        chat:SendShare('g', IM.ChatType.Single, IM.IMShareType.RichShare, '{}', 3, true)
        chat:GetConversationList()
    )");
    Frames(3);
    EXPECT_EQ(
        OnlyRequest("ZendriIM", "vrk_shareChatUI"),
        R"({"method_class":"ZendriIM","method_name":"vrk_shareChatUI","method_params":{"conversations":[{"targetId":"a","conversationType":1},{"targetId":"7","conversationType":0}],"callback":1305}})");
    EXPECT_EQ(
        OnlyRequest("ZendriIM", "vrk_sendShareMessage"),
        R"({"method_class":"ZendriIM","method_name":"vrk_sendShareMessage","method_params":{"targetId":"g","conversationType":0,"shareType":1005,"content":"{}","callback":2313,"bizType":3,"isTop":true}})");
    // On the way back the result "1" becomes isSuc=true, and the code "0" arrives as errorCode. In
    // the conversation list the null entry is skipped and the empty bizType is left out.
    EXPECT_EQ(Received(), (std::vector<std::string>{"20:{conversationType=1,targetId=x}",
                                                    "21:{errorCode=0,isSuc=true,msg=ok}",
                                                    "13:{1={conversationType=1,targetId=c}}"}));
}

// An empty table and no argument at all both send [], never null.
TEST_F(IMCallBackTest, AShareViewWithoutEntriesSendsAnEmptyList) {
    MakeChat();
    Run("Host.IMCallBack.Instance:ShareChatUI({}) Host.IMCallBack.Instance:ShareChatUI()");
    EXPECT_EQ(
        RequestTexts("ZendriIM", "vrk_shareChatUI"),
        std::vector<std::string>(
            2,
            R"({"method_class":"ZendriIM","method_name":"vrk_shareChatUI","method_params":{"conversations":[],"callback":1305}})"));
    // A malformed entry raises an error in the calling script, and the text names what was wrong:
    // the absent targetId, or the ChatType that a table cannot be turned into.
    EXPECT_NE(ErrorOf("Host.IMCallBack.Instance:ShareChatUI({ {conversationType = 1} })")
                  .find("targetId"),
              std::string::npos);
    EXPECT_NE(ErrorOf("Host.IMCallBack.Instance:ShareChatUI({ {targetId = 'a', "
                      "conversationType = {}} })")
                  .find("ChatType"),
              std::string::npos);
}

// Each registration stays and answers every event, so two of them double everything. Action 7
// gives message 30 and action 8 gives 31, while action 0 gives the scripts nothing.
TEST_F(IMCallBackTest, SupportMusicRequestsBecomeMessagesPerRegistration) {
    MakeChat();
    Run(R"(
        Host.IMCallBack.Instance:RegisterSetGameSupportListener()
        Host.IMCallBack.Instance:RegisterSetGameSupportListener()
    )");
    Answer(701, R"({"action":7})");
    Answer(701, R"({"action":8})");
    Answer(701, R"({"action":0})");
    EXPECT_EQ(Received(), (std::vector<std::string>{"30", "30", "31", "31"}));
    // The log follows the same doubling, one line per registration, with the action written by
    // name.
    EXPECT_EQ(Lines(Orvel::LogType::Log, "RegisterSetGameSupportListener action:PauseMusic").size(),
              2u);
    EXPECT_EQ(
        Lines(Orvel::LogType::Log, "RegisterSetGameSupportListener action:OpenGameMall").size(),
        2u);
}

// Each call returns a task that does nothing until _OnLuaStart, and its final output lands in the
// script's calls list.
TEST_F(IMCallBackTest, PushSwitchTasksEndWithTheirOutput) {
    MakeChat();
    struct Case {
        const char* call;
        int32_t key;
        const char* answer;
        const char* result;
    };
    // Reading a switch takes the first entry of the asked type: "guild" is passed over, the first
    // "chat" is on, and the later "chat" that is off is ignored. No match, or a list that is not
    // an array, still counts as success with status false. Setting a switch returns the value that
    // was asked for, since the answer carries none. Both calls share 1103 for failure, where the
    // code keeps its form and an absent message becomes empty.
    const Case cases[] = {
        {"TabGetIMPushSwitch('chat')", 1101,
         R"({"list":[{"type":"guild","status":true},{"type":"chat","status":"true"},{"type":"chat","status":false}]})",
         "return {isSuccess=true,status=true}"},
        {"TabGetIMPushSwitch('chat')", 1101, R"({"list":[]})",
         "return {isSuccess=true,status=false}"},
        {"TabGetIMPushSwitch('chat')", 1101, R"({"list":"x"})",
         "return {isSuccess=true,status=false}"},
        {"TabGetIMPushSwitch('chat')", 1103, R"({"errorCode":7,"errorMsg":"off"})",
         "return {errorCode=7,errorMsg=off,isSuccess=false}"},
        {"TabSetIMPushSwitch('chat', false)", 1102, "{}", "return {isSuccess=true,status=false}"},
        {"TabSetIMPushSwitch('chat', true)", 1103, R"({"errorCode":"e2"})",
         "return {errorCode=e2,errorMsg=,isSuccess=false}"},
    };
    for (const Case& c : cases) {
        // Each case starts from a reset bridge, so an answer cannot reach a task of an earlier
        // case. It also leaves the last case's request as the one compared after the loop.
        ResetBridge();
        Run("calls = {}");
        Run(std::string("Host.IMCallBack.Instance:") + c.call + ":_OnLuaStart(NewTask())");
        Answer(c.key, c.answer);
        EXPECT_EQ(Calls(), std::vector<std::string>{c.result}) << c.call << c.answer;
    }
    EXPECT_EQ(
        OnlyRequest("ZendriPush", "vrk_setPushSwitch"),
        R"({"method_class":"ZendriPush","method_name":"vrk_setPushSwitch","method_params":{"type":"chat","status":true}})");
}

// These calls use a dot and no Instance, so they work without a chat component, and none is made
// here. The answers mix JSON true with the texts "False" and "true", and the log must show them as
// True or False.
TEST_F(IMCallBackTest, ChatWindowCallsLogTheirAnswers) {
    SdkSimulator::AddAnswer("ZendriIM", "vrk_startChat",
                            SdkSimulator::CallbackAnswer(R"({"success":true})"));
    SdkSimulator::AddAnswer("ZendriIM", "vrk_startDetailChatUI",
                            SdkSimulator::CallbackAnswer(R"({"success":"False"})"));
    SdkSimulator::AddAnswer("ZendriIM", "vrk_hideChat",
                            SdkSimulator::CallbackAnswer(R"({"success":"true"})"));
    Run(R"(
        Host.IMCallBack.StartChat()
        Host.IMCallBack.StartChatToTarget('t', IM.ChatType.Group)
        Host.IMCallBack.HideChat()
    )");
    Frames(3);
    EXPECT_EQ(
        OnlyRequest("ZendriIM", "vrk_startDetailChatUI"),
        R"({"method_class":"ZendriIM","method_name":"vrk_startDetailChatUI","method_params":{"targetId":"t","type":1,"callback":2325}})");
    // The script gives HideChat no argument, so animated false is the default that goes out.
    EXPECT_EQ(
        OnlyRequest("ZendriIM", "vrk_hideChat"),
        R"({"method_class":"ZendriIM","method_name":"vrk_hideChat","method_params":{"animated":false,"callback":2324}})");
    EXPECT_EQ(Lines(Orvel::LogType::Log, "StartChat: True").size(), 1u);
    EXPECT_EQ(Lines(Orvel::LogType::Log, "StartChatToTarget: False").size(), 1u);
    EXPECT_EQ(Lines(Orvel::LogType::Log, "HideChat: True").size(), 1u);
}

// The scripts' requests are still waiting when their environment is disposed, and the answers that
// arrive afterwards must not call into it.
TEST_F(IMCallBackTest, RecordsTheScriptsAskedForEndWithTheirEnvironment) {
    MakeChat();
    Run(R"(
        local chat = Host.IMCallBack.Instance
        chat:RegisterSetGameSupportListener()
        chat:GetConversationList()
        chat:ShareChatUI()
        chat:SendShare('g', IM.ChatType.Single, IM.IMShareType.RichShare, '{}', 3, true)
        chat:TabGetIMPushSwitch('chat'):_OnLuaStart(NewTask())
    )");
    // Cleared before the environment is disposed, so that nothing can reach the closed environment
    // through it.
    HostState::CurrentEnv = nullptr;
    env_.Dispose();
    // One key for each call in the script, and two for the push switch, whose success (1101) and
    // failure (1103) are separate records. A late answer must leave none of them behind, and must
    // not log an error either.
    const std::vector<int32_t> keys = {701, 1320, 1305, 2313, 1101, 1103};
    for (int32_t key : keys) SdkSimulator::SendNativeCallback(key, R"({"action":7})");
    Frames(2);
    for (int32_t key : keys)
        EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(key), 0u) << key;
    EXPECT_TRUE(log.errors().empty());
}

// The second object is there as a control. Its Ref turns null once the old scene is gone, which
// proves that the load really happened; without that, a component that is still there would prove
// nothing.
TEST_F(IMCallBackTest, TheComponentOutlivesASceneLoad) {
    IMCallBack* chat = MakeChat();
    const Orvel::Ref<Orvel::GameObject> other(Orvel::GameObject::Create("SceneObject"));
    Orvel::SceneManager::RegisterSceneBuilder("Next", [](Orvel::Scene&) {});
    Orvel::SceneManager::LoadScene("Next");
    Frames(2);
    ASSERT_TRUE(other.IsNull()) << "the scene was replaced";
    EXPECT_EQ(IMCallBack::Instance.Get(), chat);
}

// The parser is taken from a second environment, and it has to be fetched and assigned while that
// one is still open. After Dispose the field still holds a function, yet the event must end just
// like one without a parser: one error line and no request.
TEST_F(IMCallBackTest, AParserOfAClosedEnvironmentCountsAsNone) {
    InitChat();
    Lua::Env old;
    old.DoString("function parse() return '{\"displayContent\":\"d\"}' end");
    IMCallBack::Instance.Get()->FuncMessageContentParser =
        old.GetGlobal<std::optional<Lua::Function>>("parse");
    old.Dispose();
    Answer(2315, R"({"content":"c","sender":"s","messageId":4,"messageUid":5})");
    EXPECT_EQ(Lines(Orvel::LogType::Error, "ret == null || ret.Length == 0").size(), 1u);
    EXPECT_EQ(OnlyRequest("ZendriIM", "vrk_parsedMessageContent"), "");
}

// Follows Instance from nil through use to null again. The script's assignment has to show up in
// the C++ field, and a selected item that is a table is logged as JSON, {k = 1} giving {"k":1}.
TEST_F(IMCallBackTest, TheComponentIsTheInstanceUntilDestroyed) {
    EXPECT_TRUE(Eval<bool>("return Host.IMCallBack.Instance == nil"));
    IMCallBack* chat = MakeChat();
    EXPECT_EQ(IMCallBack::Instance.Get(), chat);
    Run(R"(
        Host.IMCallBack.Instance.FuncMessageContentParser = function() end
        Host.IMCallBack.Instance:OnSelectedMessageItem('plain')
        Host.IMCallBack.Instance:OnSelectedMessageItem({k = 1})
        Host.IMCallBack.Instance:OnParsedMessageContent('3', 'body')
    )");
    EXPECT_TRUE(Logged("IM OnSelectedMessageItem plain"));
    EXPECT_TRUE(Logged(R"(IM OnSelectedMessageItem {"k":1})"));
    EXPECT_TRUE(Logged("IM OnParsedMessageContent 3:body"));
    EXPECT_TRUE(chat->FuncMessageContentParser.has_value());
    Orvel::Object::Destroy(chatObject_);
    // Destroy is followed by a frame before the check, unlike DestroyImmediate, after which the
    // Instance can be tested at once.
    Frames(1);
    EXPECT_EQ(IMCallBack::Instance.Get(), nullptr);
}

}  // namespace
