/*
 * Checks the host side of the chat module against a simulated SDK: the exact JSON text of its
 * requests, and how answers on numeric keys are converted and passed to callbacks or to the
 * listener. A Recorder turns each listener event into one line of text, so a whole exchange can be
 * compared as a list. Answers normally go through the simulator and need frames to arrive; tests
 * that expect an exception call the agent manager directly instead. Three kinds of registration
 * are told apart throughout: records that end with one answer, records that replace their
 * predecessor, and listeners that add up until they are removed.
 */
#include "sdk/modules/im/ZendriIM.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/BridgeFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/modules/im/Counter.h"

using namespace Zendri::SDK;
using namespace Zendri::SDK::IM;
using Platform::SdkSimulator;

namespace {

constexpr const char* kIM = "ZendriIM";

// Builds the expected request by joining text, so params must already be valid JSON. Empty params
// leave out the method_params field altogether, which is not the same as sending {}:
// Envelope("vrk_offline") gives {"method_class":"ZendriIM","method_name":"vrk_offline"}.
std::string Envelope(const std::string& method, const std::string& params = "") {
    std::string text = R"({"method_class":"ZendriIM","method_name":")" + method + "\"";
    if (!params.empty()) text += R"(,"method_params":)" + params;
    return text + "}";
}

// Every listener event, as one line each.
struct Recorder final : IIMCallback {
    std::vector<std::string> events;

    void OnInitCompleted() override { events.push_back("init"); }
    void OnInitFailed(const std::string& code, const std::string& msg) override {
        events.push_back("failed " + code + " " + msg);
    }
    void OnPrepared() override { events.push_back("prepared"); }
    void OnUnreadMessageCountChanged(int32_t count) override {
        events.push_back("unread " + std::to_string(count));
    }
    // Each message becomes one bracketed group with its fields separated by bars, so an empty
    // field still shows as an empty place. An empty list leaves just "messages true" or "messages
    // false".
    void OnReceivedLastMessages(bool hasMentioned, const std::vector<IMMessage>& list) override {
        std::string line = std::string("messages ") + (hasMentioned ? "true" : "false");
        for (const IMMessage& m : list)
            line += " [" + m.TargetId + "|" + m.Content() + "|" + m.OriginContent() + "|" +
                    m.Name() + "|" + std::to_string(static_cast<int>(m.ChatUIType)) + "|" +
                    std::to_string(m.Timestamp) + "|" + m.BizType + "|" +
                    std::to_string(m.MessageUid) + "]";
        events.push_back(line);
    }
    void OnTappedPortrait(const std::string& uid, const std::string& server) override {
        events.push_back("portrait " + uid + " " + server);
    }
    void OnVisibleChanged(bool visible) override {
        events.push_back(std::string("visible ") + (visible ? "true" : "false"));
    }
    // Static so that tests without a Recorder instance can use the same form. A conversation
    // without a business type keeps its last slash, as in "a/1/".
    static std::string Of(const IMConversationInfo& c) {
        return c.TargetId + "/" + std::to_string(static_cast<int>(c.ConversationType)) + "/" +
               c.BizType;
    }
    void OnSelectedConversation(const IMConversationInfo& c) override {
        events.push_back("selected " + Of(c));
    }
    void OnConversationAdded(const IMConversationInfo& c) override {
        events.push_back("added " + Of(c));
    }
    void OnConversationRemoved(const IMConversationInfo& c) override {
        events.push_back("removed " + Of(c));
    }
    // The message id has 32 bits and the uid 64; the case below uses 9000000000, which a 32-bit
    // uid could not hold.
    void OnParseMessageContentCallbackV2(const std::string& content, const std::string& sender,
                                         int32_t id, int64_t uid) override {
        events.push_back("parse " + content + " " + sender + " " + std::to_string(id) + " " +
                         std::to_string(uid));
    }
    void OnDidSelectMessageItemCallbackV2(const std::string& content, int32_t id, int64_t uid,
                                          int32_t biz) override {
        events.push_back("select " + content + " " + std::to_string(id) + " " +
                         std::to_string(uid) + " " + std::to_string(biz));
    }
    // The table is written back as JSON, so the comparison covers its full content and not just
    // chosen fields.
    void OnUnreadCountInfoChanged(const ParamTable& info) override {
        events.push_back("unreadInfo " + BridgeJson::Write(info));
    }
    // The scene is noted as a number: 1 for FriendEntry, 0 for a page that is not recognised.
    void OpenGamePage(GamePageScene scene, const ParamTable& args) override {
        events.push_back("page " + std::to_string(static_cast<int>(scene)) + " " +
                         BridgeJson::Write(args));
    }
};

// One answer per listener key, with the event line it must give.
struct ListenerCase {
    int32_t key;
    const char* params;
    const char* event;
};

// Besides the plain forms, the cases mix in looser ones that must be accepted: a number for the
// text code, the texts "3" and "true" for a count and a flag, "Group" for type 1, a capitalised
// TargetId, and a missing type, which gives 0. Tests walk the table in order and build the
// expected events the same way.
const std::vector<ListenerCase> kListenerCases = {
    {2308, "{}", "init"},
    {2309, R"({"code":7,"errmsg":"bad"})", "failed 7 bad"},
    {2317, "{}", "prepared"},
    {1302, R"({"count":"3"})", "unread 3"},
    {1303, R"({"hasMentioned":true,"messages":[]})", "messages true"},
    {1304, R"({"gameUid":"u1","serverId":"s2"})", "portrait u1 s2"},
    {1306, R"({"visible":"true"})", "visible true"},
    {2307, R"({"targetId":"t","conversationType":1,"bizType":"b"})", "selected t/1/b"},
    {2311, R"({"TargetId":"a","conversationType":"Group"})", "added a/1/"},
    {2312, R"({"targetId":"r"})", "removed r/0/"},
    {2315, R"({"content":"c","sender":"s","messageId":4,"messageUid":9000000000})",
     "parse c s 4 9000000000"},
    {2316, R"({"content":"c","messageId":5,"messageUid":6,"gameBizType":7})", "select c 5 6 7"},
    {1325, R"({"a":3,"b":0})", R"(unreadInfo {"a":3,"b":0})"},
    {2326, R"({"page":"FriendEntry","args":{"a":1}})", R"(page 1 {"a":1})"},
};

class ChatModuleTest : public BridgeTest {
protected:
    // Per-call keys come from a counter shared by the whole process. Restarting it makes the first
    // such key 10001 whichever tests ran before.
    void SetUp() override {
        BridgeTest::SetUp();
        Counter::ResetForTests();
    }

    // Delivery happens in the frames, not in the send, so a test can check its results as soon as
    // this returns. An exception from a record is tested by calling OnNativeCallback directly.
    static void Answer(int32_t key, const std::string& params) {
        SdkSimulator::SendNativeCallback(key, params);
        Frames(2);
    }
    static std::vector<std::string> Events(const std::shared_ptr<Recorder>& recorder) {
        return recorder->events;
    }
};

// --- Requests ------------------------------------------------------------------

struct RequestCase {
    const char* name;
    // Held as a function so that the request is sent inside the loop, after the earlier requests
    // have been cleared.
    std::function<void()> call;
    std::string method;
    std::string params;
};

TEST_F(ChatModuleTest, RequestsCarryTheTableFormsAndTheirAnswerKeys) {
    const ZendriIM::SuccessCallback ok = [](bool) {};
    IMParsedMessageContent card;
    // The quotes in the title make the card's JSON need escaping, both in its own text and again
    // when that text is placed in the request.
    card.MainTitle = "Raid \"now\"";
    card.Status = IMRichShareState::Invalid;
    // The module gets its own copy through a shared pointer; the local card is used to work out
    // the expected text.
    const auto content = std::make_shared<const IMParsedMessageContent>(card);
    IMSetting setting;
    // Just this option is set, and the request must carry no other, so unset options are left out
    // and not sent as false.
    setting.SetBlacklistEnabled(true);
    // Expected texts fix the field order as well as the values. Enums go out as numbers (Group as
    // 1, RichShare as 1005, Vip as 2), a message id as text ("-12") but its uid as a number, and
    // the float 3.f as 3. A negative count such as -2 is passed on, whereas zero is refused in the
    // next test. The lambdas capture locals by reference, so they must be called in this scope.
    const std::vector<RequestCase> cases = {
        {"start", [&] { ZendriIM::StartChat(ok); }, "vrk_startChat",
         R"({"animated":false,"callback":2323})"},
        {"detail", [&] { ZendriIM::StartChat("t1", ChatType::Group, ok); }, "vrk_startDetailChatUI",
         R"({"targetId":"t1","type":1,"callback":2325})"},
        {"hide", [&] { ZendriIM::HideChat(ok, true); }, "vrk_hideChat",
         R"({"animated":true,"callback":2324})"},
        {"share none", [&] { ZendriIM::ShareChat([](std::string, ChatType) {}, {}); },
         "vrk_shareChatUI", R"({"conversations":[],"callback":1305})"},
        {"share list",
         [&] {
             ZendriIM::ShareChat([](std::string, ChatType) {},
                                 {ParamTable{{"targetId", "x"}, {"conversationType", 0}}});
         },
         "vrk_shareChatUI",
         R"({"conversations":[{"targetId":"x","conversationType":0}],"callback":1305})"},
        {"parsed", [&] { ZendriIM::SendParsedMessageContent("t2", -12, 9000000000, content); },
         "vrk_parsedMessageContent",
         R"({"messageId":"-12","showContent":)" + BridgeJson::Write(ParamValue(card.ToJson())) +
             R"(,"messageUid":9000000000,"targetId":"t2","status":1})"},
        {"share message",
         [&] {
             ZendriIM::SendShareMessage("g", ChatType::Group, IMShareType::RichShare, 3, "c", true,
                                        [](bool, std::string, std::string) {});
         },
         "vrk_sendShareMessage",
         R"({"targetId":"g","conversationType":1,"shareType":1005,"content":"c","callback":2313,"bizType":3,"isTop":true})"},
        {"assistant", [&] { ZendriIM::SetGameAssistantConfig("i", "l", [](std::string) {}); },
         "vrk_setGameAssistantConfig", R"({"icon":"i","label":"l","callback":2314})"},
        {"assistant list",
         [&] {
             // Two empty tables stay two empty objects; they are not dropped from the list.
             ZendriIM::SetGameAssistantConversations({{}, {}});
         },
         "vrk_setGameAssistantConversations", R"({"gameAssistantInfos":[{},{}]})"},
        {"conversations", [&] { ZendriIM::GetConversationListAsync([](auto) {}); },
         "vrk_getConversationList", R"({"callback":1320})"},
        {"current", [&] { ZendriIM::SetCurrentConversation(ChatType::Group, "t3"); },
         "vrk_setCurConversation", R"({"type":1,"targetId":"t3"})"},
        {"latest", [&] { ZendriIM::GetLatestMessages(ChatType::Group, "t4", -2); },
         "vrk_getLatestMessages", R"({"conversationType":1,"targetId":"t4","count":-2})"},
        {"add friend", [&] { ZendriIM::AddFriend("u", [](int32_t) {}); }, "vrk_addFriend",
         R"({"userId":"u","callback":2318})"},
        {"delete friend", [&] { ZendriIM::DeleteFriend("u", [](int32_t) {}); }, "vrk_deleteFriend",
         R"({"userId":"u","callback":2321})"},
        {"friend updates", [&] { ZendriIM::RegisterFriendUpdatedEvent([](auto) {}); },
         "vrk_registerFriendsUpdatedCallback", R"({"callback":2319})"},
        {"blacklist updates", [&] { ZendriIM::RegisterBlacklistUpdatedEvent([](auto) {}); },
         "vrk_registerBlacklistUpdatedCallback", R"({"callback":2320})"},
        {"group updates", [&] { ZendriIM::RegisterGroupInfoUpdatedEvent([](auto) {}); },
         "vrk_registerGroupInfoUpdatedEvent", R"({"callback":2322})"},
        {"blacklist", [&] { ZendriIM::SetOrCancelBlacklist("u", true, [](std::string) {}); },
         "vrk_setOrCancelBlacklist", R"({"userId":"u","isBlacklisted":true,"callback":10001})"},
        {"config", [&] { ZendriIM::SetFunctionConfig(setting); }, "vrk_setFunctionConfig",
         R"({"blacklistEnabled":true})"},
        {"address", [&] { ZendriIM::SetTempAddress("http://a"); }, "vrk_setTempAddress",
         R"({"address":"http://a"})"},
        {"resource", [&] { ZendriIM::GetResourceRootPath(ResourceType::Vip); },
         "vrk_getResourceRootPath", R"({"resourceType":2})"},
        {"marquee", [&] { ZendriIM::SetMarqueeConfig(1.5f, 2, 0.25f, 3.f, 4.f); },
         "vrk_setMarqueeConfig",
         R"({"speed":1.5,"repeatCount":2,"originY":0.25,"displayInterval":3,"dismissTimeInterval":4})"},
        {"marquee messages",
         [&] {
             ZendriIM::AddMarqueeMessages({"a", "b"});
         },
         "vrk_addMarqueeMessages", R"({"messages":["a","b"]})"},
        {"mute", [&] { ZendriIM::IsMute(); }, "vrk_getMuteStatus", ""},
        {"destroy", [&] { ZendriIM::DestroyChat(); }, "vrk_destroyChatUI", ""},
    };
    for (const RequestCase& c : cases) {
        // Clearing before each call lets the comparison prove that the call sends exactly one
        // request.
        SdkSimulator::ClearRequests();
        c.call();
        EXPECT_EQ(RequestTexts(), std::vector<std::string>{Envelope(c.method, c.params)}) << c.name;
    }
    EXPECT_EQ(ZendriIM::VersionNumber(), "5.5.0.1");
}

TEST_F(ChatModuleTest, BadArgumentsSendNothing) {
    std::vector<int32_t> codes;
    // An empty id is answered locally with NotAllow, without asking the SDK.
    EXPECT_EQ(ZendriIM::IsFriend(""), IMFriendStatus::NotAllow);
    ZendriIM::AddFriend("", [&](int32_t code) { codes.push_back(code); });
    ZendriIM::DeleteFriend("", [&](int32_t code) { codes.push_back(code); });
    // From here on, missing content, empty ids, a zero count and missing callbacks are refused as
    // well; the check further down shows that none of these calls sends a request.
    ZendriIM::SendParsedMessageContent("t", 1, 1, nullptr);
    ZendriIM::SendParsedMessageContent("", 1, 1, std::make_shared<IMParsedMessageContent>());
    ZendriIM::GetLatestMessages(ChatType::Single, "t", 0);
    ZendriIM::GetLatestMessages(ChatType::Single, "", 5);
    ZendriIM::SetCurrentConversation(ChatType::Single, "");
    ZendriIM::ShareChat(nullptr, {});
    ZendriIM::GetConversationListAsync(nullptr);
    ZendriIM::RegisterSendMessageListener(nullptr);
    std::vector<std::string> messages;
    ZendriIM::SetOrCancelBlacklist("", true, [&](std::string m) { messages.push_back(m); });
    EXPECT_TRUE(RequestTexts().empty());
    // AddFriend and DeleteFriend only log when the id is empty; their callbacks are not told.
    EXPECT_TRUE(codes.empty());
    // SetOrCancelBlacklist behaves differently: it hands the error text to its callback at once,
    // before any frame is run.
    EXPECT_EQ(messages, std::vector<std::string>{"GameUserId is Empty!!"});
    for (const char* line :
         {"IsMyFriend params error!", "AddFriend params error!", "DeleteFriend params error!"})
        EXPECT_EQ(Lines(Orvel::LogType::Error, line).size(), 1u) << line;
    // An empty id takes no per-call key.
    ZendriIM::SetOrCancelBlacklist("u", false, nullptr);
    EXPECT_EQ(SdkSimulator::Requests(kIM, "vrk_setOrCancelBlacklist").at(0).callback, 10001);
}

TEST_F(ChatModuleTest, OfflineRemovesListenersBeforeItGoesOffline) {
    // Nothing was registered beforehand, so the unregister requests do not depend on earlier
    // registrations. They must come before the offline request, and the list comparison fixes that
    // order.
    ZendriIM::Offline();
    EXPECT_EQ(RequestTexts(),
              (std::vector<std::string>{Envelope("vrk_unRegisterSendMessageListener"),
                                        Envelope("vrk_unregisterFriendUpdatedCallback"),
                                        Envelope("vrk_unregisterGroupInfoUpdatedEvent"),
                                        Envelope("vrk_offline")}));
}

// --- Listener -------------------------------------------------------------------

TEST_F(ChatModuleTest, ListenerKeysReachTheListenerOnceEvenAfterASecondInitialize) {
    auto recorder = std::make_shared<Recorder>();
    ZendriIM::Initialize(recorder);
    // The second call sends its request again but must swap the listener records and not add to
    // them; otherwise each event would arrive twice.
    ZendriIM::Initialize(recorder);
    EXPECT_EQ(RequestTexts(kIM, "vrk_initIMSDK").size(), 2u);
    std::vector<std::string> expected;
    for (const ListenerCase& c : kListenerCases) {
        // Checked before each answer, so it also shows that answering one listener key does not
        // remove the record of a later one.
        EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(c.key), 1u) << c.key;
        Answer(c.key, c.params);
        expected.push_back(c.event);
    }
    EXPECT_EQ(Events(recorder), expected);
    EXPECT_EQ(ZendriIM::CurrentListener(), recorder);
}

TEST_F(ChatModuleTest, NothingReachesTheListenersAfterOffline) {
    auto recorder = std::make_shared<Recorder>();
    ZendriIM::Initialize(recorder);
    int friendUpdates = 0, blacklistUpdates = 0, groupUpdates = 0;
    std::vector<std::string> shares;
    ZendriIM::RegisterFriendUpdatedEvent([&](auto) { ++friendUpdates; });
    ZendriIM::RegisterBlacklistUpdatedEvent([&](auto) { ++blacklistUpdates; });
    ZendriIM::RegisterGroupInfoUpdatedEvent([&](auto) { ++groupUpdates; });
    // Registered before Offline and left unanswered until the end, so it is in flight while the
    // listeners are removed.
    ZendriIM::SendShareMessage(
        "g", ChatType::Single, IMShareType::RichText, 0, "c", false,
        [&](bool ok, std::string, std::string) { shares.push_back(ok ? "ok" : "no"); });
    ZendriIM::Offline();
    // The keys are answered although the module is offline; a record left behind would show up as
    // an event or in one of the counters.
    for (const ListenerCase& c : kListenerCases) Answer(c.key, c.params);
    Answer(2310, "{}");
    Answer(2319, R"({"friendList":[]})");
    Answer(2320, R"({"blacklist":[]})");
    Answer(2322, "{}");
    EXPECT_TRUE(Events(recorder).empty());
    EXPECT_EQ(friendUpdates + blacklistUpdates + groupUpdates, 0);
    // A request still in flight keeps its record.
    Answer(2313, R"({"result":"1"})");
    EXPECT_EQ(shares, std::vector<std::string>{"ok"});
    // The listener itself stays stored.
    EXPECT_EQ(ZendriIM::CurrentListener(), recorder);
}

TEST_F(ChatModuleTest, TheStoredListenerIsAWeakHandle) {
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> weak = recorder;
    ZendriIM::Initialize(recorder);
    // The test held the last strong reference. The module and its records must hold none, so
    // whoever calls Initialize has to keep the listener alive for as long as it wants events.
    recorder.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(ZendriIM::CurrentListener(), nullptr);
    Answer(2308, "{}");  // reaches nobody and does not crash
    // The record whose listener is gone does not stay under the key after the answer.
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(2308), 0u);
}

TEST_F(ChatModuleTest, LatestMessagesAreDecodedAndABadTypeOnlyLogs) {
    auto recorder = std::make_shared<Recorder>();
    ZendriIM::Initialize(recorder);
    // Content, original content and name are decoded from Base64, while bizType is taken as it is.
    // The missing hasMentioned gives false. The second message has a type that cannot be read: it
    // is still delivered, with type 0 and empty or zero values for its other missing fields.
    Answer(1303, R"({"messages":[
        {"targetId":"t","content":"aGk=","originContent":"b3Jp","name":"Qm9i",
         "conversationType":1,"timestamp":1700000000123,"bizType":"7","messageUid":42},
        {"targetId":"u","conversationType":"abc"}]})");
    EXPECT_EQ(Events(recorder),
              std::vector<std::string>{"messages false [t|hi|ori|Bob|1|1700000000123|7|42] "
                                       "[u||||0|0||0]"});
    // One bad type gives one error line, and the answer goes on to the listener.
    EXPECT_EQ(Lines(Orvel::LogType::Error, "解析聊天类型错误").size(), 1u);
    // One invalid Base64 text fails the whole answer.
    Answer(1303, R"({"hasMentioned":true,"messages":[{"content":"aGk="},{"content":"%%"}]})");
    // The count stays at one: the first message of the second answer was valid, yet it is not
    // delivered on its own.
    EXPECT_EQ(Events(recorder).size(), 1u);
}

TEST_F(ChatModuleTest, GamePageAnswersFallBackToUnknowAndAnEmptyTable) {
    auto recorder = std::make_shared<Recorder>();
    ZendriIM::Initialize(recorder);
    // In order: an unknown page gives 0 and keeps its args; args that are a list become an empty
    // table; a missing page gives 0 and an empty table even though args were sent; the page name
    // must match in case, so "friendentry" gives 0; the number 1 is accepted as a page.
    for (const char* params :
         {R"({"page":"Other","args":{"a":1}})", R"({"page":"FriendEntry","args":[1,2]})",
          R"({"args":{"a":1}})", R"({"page":"friendentry"})", R"({"page":1})"})
        Answer(2326, params);
    EXPECT_EQ(Events(recorder), (std::vector<std::string>{R"(page 0 {"a":1})", "page 1 {}",
                                                          "page 0 {}", "page 0 {}", "page 1 {}"}));
}

TEST_F(ChatModuleTest, AnUnconvertibleAnswerDoesNotCallTheListener) {
    auto recorder = std::make_shared<Recorder>();
    ZendriIM::Initialize(recorder);
    // Called directly so that the exception reaches the test. Without a table there is no code or
    // message to read, and the listener must not be called with made-up values.
    EXPECT_ANY_THROW(NativeAgentManager::Instance().OnNativeCallback(2309, nullptr));
    EXPECT_TRUE(Events(recorder).empty());
}

// --- Answers to calls -------------------------------------------------------------

TEST_F(ChatModuleTest, PerCallKeysCompleteOnlyTheirOwnCall) {
    std::vector<std::string> first, second;
    // The prepared answer must be in place before the call whose request it answers.
    SdkSimulator::AddAnswer(kIM, "vrk_setOrCancelBlacklist",
                            SdkSimulator::CallbackAnswer(R"({"msg":"one"})"));
    ZendriIM::SetOrCancelBlacklist("a", true, [&](std::string m) { first.push_back(m); });
    // Takes away the prepared answer so that the second call gets a different one. The request
    // already recorded stays, as two are counted below, and the first call still receives "one".
    SdkSimulator::Clear(kIM, "vrk_setOrCancelBlacklist");
    SdkSimulator::AddAnswer(kIM, "vrk_setOrCancelBlacklist",
                            SdkSimulator::CallbackAnswer(R"({"other":1})"));
    ZendriIM::SetOrCancelBlacklist("b", false, [&](std::string m) { second.push_back(m); });
    const auto requests = SdkSimulator::Requests(kIM, "vrk_setOrCancelBlacklist");
    // An assert, because the next lines index both requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].callback, 10001);
    EXPECT_EQ(requests[1].callback, 10002);
    Frames(3);
    EXPECT_EQ(first, std::vector<std::string>{"one"});
    // The second answer has no msg field; its callback still runs, with an empty text.
    EXPECT_EQ(second, std::vector<std::string>{""});
    // Both keys are empty again, so a per-call key does not gather records after its call has been
    // answered.
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(10001), 0u);
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(10002), 0u);
}

TEST_F(ChatModuleTest, ConversationListRecordsAreSharedByRequestsInFlight) {
    std::vector<std::string> got;
    // Makes a callback that writes its tag and the conversations it got on one line. It keeps the
    // tag as a pointer, which is enough for the string literals passed here, and refers to the
    // list outside.
    const auto record = [&](const char* tag) {
        return [&got, tag](std::vector<IMConversationInfo> list) {
            std::string line = tag;
            for (const auto& c : list) line += " " + Recorder::Of(c);
            got.push_back(line);
        };
    };
    // Both requests name key 1320, so their answers cannot be told apart. The first answer
    // completes A and B together, and the second finds no record, which leaves two lines instead
    // of four.
    ZendriIM::GetConversationListAsync(record("A"));
    ZendriIM::GetConversationListAsync(record("B"));
    // The conversations may come as a JSON text; null elements are dropped.
    Answer(1320, R"({"conversations":"[{\"targetId\":\"x\",\"conversationType\":1},null]"})");
    Answer(1320, R"({"conversations":[]})");
    EXPECT_EQ(got, (std::vector<std::string>{"A x/1/", "B x/1/"}));
}

// The simulator reads the key from the request itself, so the test names no key. Values sent as
// text are converted: "5" becomes the code 5 and "True" becomes true.
TEST_F(ChatModuleTest, SimulatorAnswersOnTheKeyTheRequestNames) {
    std::vector<int32_t> codes;
    std::vector<bool> started;
    SdkSimulator::AddAnswer(kIM, "vrk_addFriend", SdkSimulator::CallbackAnswer(R"({"code":"5"})"));
    SdkSimulator::AddAnswer(kIM, "vrk_startChat",
                            SdkSimulator::CallbackAnswer(R"({"success":"True"})"));
    ZendriIM::AddFriend("u", [&](int32_t code) { codes.push_back(code); });
    ZendriIM::StartChat(ZendriIM::SuccessCallback([&](bool ok) { started.push_back(ok); }));
    // A request naming no key has nowhere to be answered.
    SdkSimulator::AddAnswer(kIM, "vrk_showMarquee", SdkSimulator::CallbackAnswer());
    ZendriIM::ShowMarquee();
    Frames(3);
    EXPECT_EQ(codes, std::vector<int32_t>{5});
    EXPECT_EQ(started, std::vector<bool>{true});
    EXPECT_EQ(SdkSimulator::Requests(kIM, "vrk_showMarquee").at(0).callback, std::nullopt);
}

TEST_F(ChatModuleTest, ReplaceAndListenerRegistrations) {
    std::vector<std::string> got;
    ZendriIM::StartChat(ZendriIM::SuccessCallback([&](bool) { got.push_back("old"); }));
    // Starting the chat again replaces the waiting callback, so "old" does not run for either
    // answer.
    ZendriIM::StartChat(
        ZendriIM::SuccessCallback([&](bool ok) { got.push_back(ok ? "new" : "new false"); }));
    ZendriIM::RegisterFriendUpdatedEvent(
        [&](std::vector<std::string> l) { got.push_back("f1 " + std::to_string(l.size())); });
    // Friend updates add up instead: the first callback stays, and both run for one answer in the
    // order they were registered.
    ZendriIM::RegisterFriendUpdatedEvent([&](std::vector<std::string> l) {
        got.push_back("f2 " + (l.empty() ? std::string() : l.back()));
    });
    Answer(2323, R"({"success":"false"})");
    Answer(2323, R"({"success":"true"})");  // replace, but kept as a listener
    // The list arrives as JSON text and is parsed before the callbacks see it: f1 notes its size,
    // 2, and f2 its last element, "b".
    Answer(2319, R"({"friendList":"[\"a\",\"b\"]"})");
    // Removes both friend callbacks at once, so the list with "c" reaches neither.
    ZendriIM::UnregisterFriendUpdatedEvent();
    Answer(2319, R"({"friendList":["c"]})");
    EXPECT_EQ(got, (std::vector<std::string>{"new false", "new", "f1 2", "f2 b"}));
}

TEST_F(ChatModuleTest, SynchronousQueriesReadTheResult) {
    // Replies to synchronous queries are set before the calls, which return the result without
    // running a frame. The result may be a list written as text, as here, or a real list, as in
    // the next line.
    SdkSimulator::SetReply(kIM, "vrk_getFriendList", R"({"code":1,"result":"[\"a\",\"b\"]"})");
    SdkSimulator::SetReply(kIM, "vrk_getBlacklist", R"({"code":1,"result":["z"]})");
    SdkSimulator::SetReply(kIM, "vrk_isFriend", R"({"code":1,"result":"2"})");
    SdkSimulator::SetReply(kIM, "vrk_getMuteStatus", R"({"code":1,"result":true})");
    SdkSimulator::SetReply(kIM, "vrk_getResourceRootPath", R"({"code":1,"result":"/r"})");
    EXPECT_EQ(ZendriIM::GetFriendList(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ZendriIM::GetBlacklist(), std::vector<std::string>{"z"});
    // The text "2" is read as the number behind Requested.
    EXPECT_EQ(ZendriIM::IsFriend("u"), IMFriendStatus::Requested);
    EXPECT_TRUE(ZendriIM::IsMute());
    EXPECT_EQ(ZendriIM::GetResourceRootPath(ResourceType::Chat), "/r");
    // An element that is not a text fails the query as a whole; the valid "a" is not returned
    // alone.
    SdkSimulator::SetReply(kIM, "vrk_getFriendList", R"({"code":1,"result":["a",3]})");
    EXPECT_THROW(ZendriIM::GetFriendList(), std::invalid_argument);
}

TEST_F(ChatModuleTest, ShareSelectionReadsTheTypeByNameOrNumber) {
    std::vector<std::string> got;
    ZendriIM::ShareChat(
        [&](std::string id, ChatType type) {
            got.push_back(id + " " + std::to_string(static_cast<int>(type)));
        },
        {});
    // The first answer gives the type by name and the second by number. Both reach the same
    // callback, so this registration lasts beyond one answer.
    Answer(1305, R"({"targetId":"a","conversationType":"Group"})");
    Answer(1305, R"({"targetId":"b","conversationType":0})");
    // An unreadable type is an error here and stops the callback, whereas in a received message it
    // is logged and replaced by 0. The direct call lets the exception reach the test.
    const ParamTable bad{{"targetId", "c"}, {"conversationType", "abc"}};
    EXPECT_ANY_THROW(NativeAgentManager::Instance().OnNativeCallback(1305, &bad));
    EXPECT_EQ(got, (std::vector<std::string>{"a 1", "b 0"}));
}

}  // namespace

namespace {

// The older members stay callable for the host code that still uses them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

struct ListRecorder final : IMGetConversationListCallback {
    std::vector<std::string> got;
    // Tables are written back as JSON to show that they arrive as sent, without default values
    // filled in.
    void OnSuccess(const std::vector<ParamTable>& list) override {
        for (const ParamTable& table : list) got.push_back(BridgeJson::Write(table));
    }
};

// These forms differ from the newer ones: the chat type goes out by name ("Group") and not as 1,
// no callback key is named, and the parsed message takes its id and content as ready text, without
// a target or a uid.
TEST_F(ChatModuleTest, OlderMembersSendTheirOwnForms) {
    ZendriIM::StartChat(true);
    ZendriIM::StartChat(std::string("t"), ChatType::Group);
    ZendriIM::startDetailChatUI("u", ChatType::Single);
    ZendriIM::parsedMessageContent("m", "{}", IMRichShareState::Invalid);
    EXPECT_EQ(RequestTexts(),
              (std::vector<std::string>{
                  Envelope("vrk_startChat", R"({"animated":true})"),
                  Envelope("vrk_startDetailChatUI", R"({"targetId":"t","type":"Group"})"),
                  Envelope("vrk_startDetailChatUI", R"({"targetId":"u","type":"Single"})"),
                  Envelope("vrk_parsedMessageContent",
                           R"({"messageId":"m","showContent":"{}","status":1})")}));
    std::vector<std::string> shared;
    ZendriIM::shareChatUI(
        [&](std::string id, int32_t type) { shared.push_back(id + std::to_string(type)); });
    // This form reads the type from the field "type", not "conversationType", and its record ends
    // with the first answer, so just "a1" is noted.
    Answer(1305, R"({"targetId":"a","type":1})");
    Answer(1305, R"({"targetId":"b","type":0})");  // once-only
    EXPECT_EQ(shared, std::vector<std::string>{"a1"});
    auto list = std::make_shared<ListRecorder>();
    ZendriIM::GetConversationList(list);
    // Elements that are not tables, the 3 and the null, are dropped before the callback is called;
    // the two tables keep their order.
    Answer(1320, R"({"conversations":[{"targetId":"x"},3,null,{"bizType":"b"}]})");
    EXPECT_EQ(list->got, (std::vector<std::string>{R"({"targetId":"x"})", R"({"bizType":"b"})"}));
}

#pragma GCC diagnostic pop

}  // namespace
