/*
 * Checks the push module, the local push module and the notification manager from C++ against the
 * simulated native side. Push calls are answered by numeric key, while local push calls carry a
 * session number that the answer must repeat. A typical test issues a call, compares the request
 * text or injects an answer, advances frames, and then reads what a callback or the log recorded.
 * The clock, the notification counter and the pooled singletons are shared by the whole process,
 * so the fixture resets them around each test.
 */
#include "sdk/modules/ZendriPush.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/SingletonPool.h"
#include "platform/AndroidUtils.h"
#include "sdk/BridgeFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/modules/AppNotification.h"
#include "sdk/modules/ZendriLocalPush.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;
using Zendri::SDK::KIV::AppNotification;

namespace {

constexpr const char* kPush = "ZendriPush";
// This spelling is the class name the requests carry, and lookups in the simulator match on it, so
// it has to stay as it is.
constexpr const char* kLocal = "ZendriLoalPush";
// Fire dates in the expected requests are this value plus the delay in seconds, for example
// 1700000060 for a delay of 60.
constexpr int64_t kNow = 1700000000;

// Fixture for both push modules. SetUp prepares the base bridge first and TearDown releases it
// last, so the singletons are purged while the bridge still exists.
class PushTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        Platform::AndroidUtils::ResetForTests();
        AppNotification::SetClock([] { return kNow; });
        // Expectations such as the id list {7, 2} hold only for a manager that starts empty, so no
        // instance may carry over from an earlier test.
        SingletonPool::PurgeAllInstances();
    }
    void TearDown() override {
        SingletonPool::PurgeAllInstances();
        AppNotification::SetClock(nullptr);
        Platform::AndroidUtils::ResetForTests();
        BridgeTest::TearDown();
    }

    // Takes the session from the newest request for the method, so a test that repeats a call
    // answers its latest one. The result is -1 if nothing was sent, and a request that was sent
    // must carry a session because the optional is dereferenced unchecked.
    static int64_t SessionOf(const char* method) {
        const auto requests = SdkSimulator::Requests(kLocal, method);
        return requests.empty() ? -1 : *requests.back().session;
    }
    // Must follow the call it answers, since the session is looked up in the recorded requests.
    // The default type ends the session, whereas "Listener" lets it take further answers.
    static void Answer(const char* method, const std::string& args,
                       const char* registerType = "AsyncCallback") {
        SdkSimulator::SendSessionAnswer(SessionOf(method), args, registerType);
        // The answer is queued, not run on the spot, so frames have to pass before a test looks at
        // the outcome.
        Frames(2);
    }
};

// Builds the exact text of a key-style request. The params argument must already be JSON, and when
// it is null the method_params member is left out altogether rather than written as null.
std::string Envelope(const char* method, const char* params = nullptr) {
    std::string text =
        std::string(R"({"method_class":"ZendriPush","method_name":")") + method + "\"";
    if (params) text += std::string(R"(,"method_params":)") + params;
    return text + "}";
}

// Builds the exact text of a session-style request. The member order matters because tests compare
// whole strings, and registerType and session are written as bare numbers.
std::string Session(const char* method, const std::string& args, int registerType,
                    int64_t session) {
    return std::string(R"({"methodName":")") + method +
           R"(","className":"ZendriLoalPush","args":)" + args + R"(,"registerType":)" +
           std::to_string(registerType) + R"(,"session":)" + std::to_string(session) + "}";
}

// Stands in for all three handler interfaces and turns each call into one line of text, so a
// single comparison covers which method ran, with what, and in what order.
struct Recorder final : LocalPushHandler,
                        AddLocalPushCompletionHandler,
                        SearchLocalPushCompletionHandler {
    void OnReceived(int32_t action, std::optional<ParamTable> data) override {
        // "none" marks an absent table, which keeps it distinct from an empty one.
        heard.push_back("received " + std::to_string(action) + " " +
                        (data ? BridgeJson::Write(ParamValue(*data)) : "none"));
    }
    void OnSuccess() override { heard.push_back("success"); }
    void OnError(const std::string& errMsg) override { heard.push_back("error " + errMsg); }
    void OnCompleted(const std::vector<ParamTable>& result) override {
        heard.push_back("completed " + BridgeJson::Write(ParamValue(result)));
    }
    std::vector<std::string> heard;
};

// Calls with null callbacks still send their requests, in call order, and the switch status goes
// out as a JSON boolean.
TEST_F(PushTest, PushRequestsByteForByte) {
    ZendriPush::registerForPushNotifications(nullptr);
    ZendriPush::registerDidReceiveMessageListener(nullptr);
    ZendriPush::pushAuthorizationState();
    ZendriPush::getPushSwitch(nullptr, nullptr);
    ZendriPush::setPushSwitch("chat", true, nullptr, nullptr);
    ZendriPush::setPushSwitch("guild", false, nullptr, nullptr);
    ZendriPush::openPushNotificationsSettings();
    EXPECT_EQ(RequestTexts(),
              (std::vector<std::string>{
                  Envelope("vrk_registerForPushNotifications"),
                  Envelope("vrk_registerDidReceiveMessageListener"),
                  Envelope("vrk_pushAuthorizationState"),
                  Envelope("vrk_getPushSwitch"),
                  Envelope("vrk_setPushSwitch", R"({"type":"chat","status":true})"),
                  Envelope("vrk_setPushSwitch", R"({"type":"guild","status":false})"),
                  Envelope("vrk_openPushNotificationsSettings"),
              }));
    // Without callbacks nothing waits for an answer.
    for (int32_t key : {504, 1100, 1101, 1102, 1103})
        EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(key), 0u) << key;
}

TEST_F(PushTest, ListenersHearEveryAnswer) {
    std::vector<std::string> heard;
    ZendriPush::registerForPushNotifications(
        [&](bool granted) { heard.push_back(granted ? "granted" : "denied"); });
    ZendriPush::registerDidReceiveMessageListener(
        [&](std::string action, std::optional<ParamTable> data) {
            heard.push_back(action + " " + (data ? BridgeJson::Write(ParamValue(*data)) : "none"));
        });
    // The flag is accepted as the text "True" as well as a JSON boolean.
    SdkSimulator::SendNativeCallback(504, R"({"granted":"True"})");
    SdkSimulator::SendNativeCallback(504, R"({"granted":false})", 2);
    // A numeric action reaches the listener as the text "3".
    SdkSimulator::SendNativeCallback(1100, R"({"action":3,"data":{"k":"v"}})");
    // An array is not a parameter table, so the listener still runs but gets no data. Both answers
    // sent with 2 land a frame later, which is why "denied" follows the first message.
    SdkSimulator::SendNativeCallback(1100, R"({"action":"open","data":[1]})", 2);
    Frames(3);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"granted", R"(3 {"k":"v"})", "denied", "open none"}));
}

TEST_F(PushTest, SwitchOperationsOnSuccessAndFailure) {
    // One operation, the key its answer arrives on, and the single line expected. The rows show
    // that a wrongly typed list still reports success, that a numeric errorCode becomes text, and
    // that a missing errorMsg becomes an empty string.
    struct Case {
        const char* name;
        bool set;
        int32_t key;
        const char* answer;
        const char* heard;
    };
    const Case cases[] = {
        {"get", false, 1101, R"({"list":[{"type":"chat","status":true}]})",
         R"(list [{"type":"chat","status":true}])"},
        {"get, no list", false, 1101, R"({"list":"x"})", "list none"},
        {"get fails", false, 1103, R"({"errorCode":7,"errorMsg":"off"})", "fail 7/off"},
        {"set", true, 1102, "{}", "set"},
        {"set fails", true, 1103, R"({"errorCode":"e2"})", "fail e2/"},
    };
    for (const Case& c : cases) {
        // A success leaves the failure record waiting on 1103. Without the reset the next failing
        // case would also run that old record, whose lambda refers to the previous round's heard,
        // which no longer exists.
        ResetBridge();
        std::vector<std::string> heard;
        const auto fail = [&](PushSwitchRespError e) {
            heard.push_back("fail " + e.errorCode + "/" + e.errorMsg);
        };
        if (c.set)
            ZendriPush::setPushSwitch(
                "chat", true, [&] { heard.push_back("set"); }, fail);
        else
            ZendriPush::getPushSwitch(
                [&](std::optional<ParamList> list) {
                    heard.push_back("list " +
                                    (list ? BridgeJson::Write(ParamValue(*list)) : "none"));
                },
                fail);
        SdkSimulator::SendNativeCallback(c.key, c.answer);
        SdkSimulator::SendNativeCallback(c.key, c.answer, 2);
        Frames(3);
        // Once-only: the second answer finds nobody.
        EXPECT_EQ(heard, std::vector<std::string>{c.heard}) << c.name;
    }
}

// Failure records of both operations share key 1103, so one error answer reaches each of them in
// the order they were added.
TEST_F(PushTest, OneFailureAnswerRunsEveryWaitingFailureRecord) {
    std::vector<std::string> heard;
    ZendriPush::getPushSwitch([&](std::optional<ParamList>) { heard.push_back("got"); },
                              [&](PushSwitchRespError e) { heard.push_back("get " + e.errorMsg); });
    // This completes the get, yet its failure record remains and fires on the later error, giving
    // "get busy" after "got".
    SdkSimulator::SendNativeCallback(1101, R"({"list":[]})");
    Frames(2);
    ZendriPush::setPushSwitch(
        "chat", false, [&] { heard.push_back("set"); },
        [&](PushSwitchRespError e) { heard.push_back("set " + e.errorMsg); });
    SdkSimulator::SendNativeCallback(1103, R"({"errorCode":"1","errorMsg":"busy"})");
    Frames(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"got", "get busy", "set busy"}));
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(1103), 0u);
    // The set's success record still waits for its own answer.
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(1102), 1u);
}

TEST_F(PushTest, AuthorizationStateReadsTheResultNumber) {
    // The reply, the status it must give, and how many error lines it adds. Numeric text is
    // accepted, an unusable value falls back to NotDetermined with an error line, and a missing
    // result gives the same status silently.
    struct Case {
        const char* reply;
        ZendriPushAuthorizationStatus status;
        std::size_t errorLines;
    };
    const Case cases[] = {
        {R"({"code":1,"result":2})", ZendriPushAuthorizationStatus::RestrictedOpenSetting, 0},
        {R"({"code":1,"result":"1"})", ZendriPushAuthorizationStatus::Authorized, 0},
        {R"({"code":1,"result":"x"})", ZendriPushAuthorizationStatus::NotDetermined, 1},
        {R"({"code":1,"result":70000})", ZendriPushAuthorizationStatus::NotDetermined, 1},
        {R"({"code":1})", ZendriPushAuthorizationStatus::NotDetermined, 0},
    };
    for (const Case& c : cases) {
        // The log grows across the cases, so each one is judged by the difference and not by the
        // total.
        const std::size_t before = Lines(Orvel::LogType::Error, "推送返回结果类型出错").size();
        SdkSimulator::SetReply(kPush, "vrk_pushAuthorizationState", c.reply);
        EXPECT_EQ(ZendriPush::pushAuthorizationState(), c.status) << c.reply;
        EXPECT_EQ(Lines(Orvel::LogType::Error, "推送返回结果类型出错").size() - before,
                  c.errorLines)
            << c.reply;
    }
}

// Pins the whole text of local push requests. Sessions count up from 0 in call order across the
// different methods, and an absent id list is sent as an empty array.
TEST_F(PushTest, LocalPushRequestsByteForByte) {
    const auto manager = AppNotification::Instance();
    manager->AddNotification(7, "Title", "Body", 60, 0, false);
    manager->SearchNotification(std::nullopt);
    manager->RemoveNotification(std::nullopt);
    // Given ids are passed on in the order of the vector.
    manager->SearchNotification(std::vector<int32_t>{3, 4});
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            Session(
                "vrk_appendLocalPushContent",
                R"({"content":{"body":"Body","extras":null,"title":"Title","subTitle":null,"sound":null,"badge":1},"trigger":{"timeInterval":0,"isRepeat":false,"fireDate":1700000060},"notificationId":7})",
                0, 0),
            Session("vrk_searchLocalPushContent", R"({"notificationIds":[],"delivered":true})", 0,
                    1),
            Session("vrk_removeLocalPush", R"({"notificationIds":[],"type":0})", 0, 2),
            Session("vrk_searchLocalPushContent", R"({"notificationIds":[3,4],"delivered":true})",
                    0, 3),
        }));
}

// The id list keeps first-added order without duplicates, but it does not hold back requests: the
// second add of 7 is sent with its new content.
TEST_F(PushTest, AddingAnIdTwiceSendsTwiceAndListsItOnce) {
    const auto manager = AppNotification::Instance();
    manager->AddNotification(7, "a", "b", 1.5, 3600, true);
    manager->AddNotification(2, "a", "b", 0, 0, false);
    manager->AddNotification(7, "c", "d", 60, 0, false);
    EXPECT_EQ(RequestTexts(kLocal, "vrk_appendLocalPushContent").size(), 3u);
    EXPECT_EQ(manager->NotificationIdList, (std::vector<int32_t>{7, 2}));
    // The delay of 1.5 seconds keeps its fraction in the fire date, while 3600 is passed
    // separately as the repeat interval.
    EXPECT_NE(RequestTexts().front().find(
                  R"("trigger":{"timeInterval":3600,"isRepeat":true,"fireDate":1700000001.5})"),
              std::string::npos);
}

// Each call lacks one required pointer and must return before a request is recorded. For Search
// that is the handler, because absent ids are allowed.
TEST_F(PushTest, PreconditionsSendNothing) {
    const LocalPushContent content("t", "b");
    const LocalPushTrigger trigger(1, 0, false);
    ZendriLocalPush::ReigsterHandler(nullptr);
    ZendriLocalPush::Add(nullptr, &trigger, 1, nullptr);
    ZendriLocalPush::Add(&content, nullptr, 1, nullptr);
    ZendriLocalPush::Search(std::nullopt, false, nullptr);
    EXPECT_TRUE(RequestTexts().empty());
}

TEST_F(PushTest, AddAnswersReachTheCompletionHandler) {
    struct Case {
        const char* answer;
        const char* heard;
    };
    // Success may be text in differing letter case or a JSON boolean. A failure without errMsg
    // still reports an error, with empty text after the prefix.
    const Case cases[] = {
        {R"({"success":"False","errMsg":"full"})", "error full"},
        {R"({"success":"TRUE"})", "success"},
        {R"({"success":true})", "success"},
        {R"({"success":false})", "error "},
    };
    for (const Case& c : cases) {
        const auto recorder = std::make_shared<Recorder>();
        const LocalPushContent content("t", "b");
        const LocalPushTrigger trigger(1, 0, false);
        // Each round opens a new session, and Answer picks the newest, so earlier rounds need no
        // cleanup.
        ZendriLocalPush::Add(&content, &trigger, 1, recorder);
        Answer("vrk_appendLocalPushContent", c.answer);
        EXPECT_EQ(recorder->heard, std::vector<std::string>{c.heard}) << c.answer;
        // An AsyncCallback answer ends its session once it has been handled.
        EXPECT_FALSE(OrvelAgent::Instance().IsRegistered(SessionOf("vrk_appendLocalPushContent")));
    }
}

// A result that is missing or is not an array completes with an empty list. A lone object is not
// wrapped into a list of one.
TEST_F(PushTest, SearchAnswersGiveTheTablesFound) {
    struct Case {
        const char* answer;
        const char* heard;
    };
    const Case cases[] = {
        {R"({"result":[{"id":5},{"id":9}]})", R"(completed [{"id":5},{"id":9}])"},
        {R"({"result":"none"})", "completed []"},
        {R"({"result":{"id":5}})", "completed []"},
        {"{}", "completed []"},
        // An element that is not a table fails the answer.
        {R"({"result":[{"id":5},3]})", nullptr},
    };
    for (const Case& c : cases) {
        const auto recorder = std::make_shared<Recorder>();
        ZendriLocalPush::Search(std::nullopt, false, recorder);
        Answer("vrk_searchLocalPushContent", c.answer);
        // A null expectation means the handler is not called at all, not even with the valid table
        // that comes before the bad element.
        const auto expected =
            c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{};
        EXPECT_EQ(recorder->heard, expected) << c.answer;
    }
}

// The handler's session keeps taking Listener answers, and an answer that fails to parse does not
// end it. The session only observes the handler, so the owner decides how long it lives.
TEST_F(PushTest, HandlerHearsActionsWhileItsOwnerKeepsIt) {
    auto recorder = std::make_shared<Recorder>();
    ZendriLocalPush::ReigsterHandler(recorder);
    // 1 is the Listener type, which keeps the session open after an answer.
    EXPECT_EQ(*SdkSimulator::Requests(kLocal, "vrk_reigsterLocalPushHandler").front().registerType,
              1);
    Answer("vrk_reigsterLocalPushHandler", R"({"action":"4","data":{"id":5}})", "Listener");
    Answer("vrk_reigsterLocalPushHandler", R"({"action":2})", "Listener");
    // No integer action: the answer fails and reaches nothing.
    Answer("vrk_reigsterLocalPushHandler", R"({"action":"tap"})", "Listener");
    EXPECT_EQ(recorder->heard,
              (std::vector<std::string>{R"(received 4 {"id":5})", "received 2 none"}));
    EXPECT_FALSE(log.errors().empty());
    // The weak pointer shows that no other shared owner is left once the test drops its own.
    std::weak_ptr<Recorder> gone = recorder;
    recorder.reset();
    EXPECT_TRUE(gone.expired()) << "the session does not keep the handler alive";
    // The first answer after the handler is gone finds nobody to call and removes the session,
    // even though its type is Listener.
    Answer("vrk_reigsterLocalPushHandler", R"({"action":1})", "Listener");
    EXPECT_FALSE(OrvelAgent::Instance().IsRegistered(SessionOf("vrk_reigsterLocalPushHandler")));
}

// Initialize clears the shown notifications once and then sends its three registrations in a fixed
// order. The manager also makes itself the local push handler, so the last answer ends up in its
// own OnReceived.
TEST_F(PushTest, InitializeClearsAndRegistersTheListeners) {
    const auto manager = AppNotification::Instance();
    manager->Initialize();
    EXPECT_EQ(Platform::AndroidUtils::NotificationClears(), 1);
    const auto requests = SdkSimulator::Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].methodName, "vrk_registerDidReceiveMessageListener");
    EXPECT_EQ(requests[1].methodName, "vrk_registerForPushNotifications");
    EXPECT_EQ(requests[2].methodName, "vrk_reigsterLocalPushHandler");
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(1100), 1u);
    // The permission request goes out without a callback, so no record waits on 504.
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(504), 0u);

    SdkSimulator::SendNativeCallback(1100, R"({"action":"open","data":{"page":"mail"}})");
    Frames(2);
    EXPECT_TRUE(Logged("推送消息的action:open"));
    EXPECT_TRUE(Logged(R"({"page":"mail"})"));
    Answer("vrk_reigsterLocalPushHandler", R"({"action":4})", "Listener");
    EXPECT_TRUE(Logged("OnReceived: 4"));
}

TEST_F(PushTest, ManagerLogsEveryAnswer) {
    const auto manager = AppNotification::Instance();
    manager->AddNotification(1, "t", "m", 10, 0, false);
    Answer("vrk_appendLocalPushContent", R"({"success":"true"})");
    // This is the text the manager logs for a successful add, including its prefix.
    EXPECT_TRUE(Logged("OnError: Add OnSuccess"));
    manager->AddNotification(2, "t", "m", 10, 0, false);
    Answer("vrk_appendLocalPushContent", R"({"success":"False","errMsg":"full"})");
    EXPECT_TRUE(Logged("OnError:full"));
    manager->SearchNotification(std::vector<int32_t>{1});
    // A number in place of the result array still completes the search, so the completion line is
    // logged.
    Answer("vrk_searchLocalPushContent", R"({"result":7})");
    EXPECT_TRUE(Logged("search OnCompleted:"));
}

// One clear goes through the manager and one directly through the Java class, and both raise the
// same counter. The method takes no arguments, so a call with one finds no match and throws.
TEST_F(PushTest, ClearAllNotificationsIsRecordedByThePlatformSide) {
    AppNotification::Instance()->ClearAlllNotifications();
    Platform::AndroidJavaClass(Platform::AndroidUtils::kClassName)
        .CallStatic("ClearAllNotifications");
    EXPECT_EQ(Platform::AndroidUtils::NotificationClears(), 2);
    EXPECT_THROW(Platform::AndroidJavaClass(Platform::AndroidUtils::kClassName)
                     .CallStatic("ClearAllNotifications", 1),
                 Platform::JavaException);
}

}  // namespace
