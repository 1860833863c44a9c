/*
 * Checks the C++ wrappers for support, FAQ and community in both directions: the exact JSON they
 * send, and how they read immediate replies and later callbacks. Immediate replies are set with
 * SetReply and come back as return values; callbacks are sent under a numeric key and arrive as
 * frames run. Callbacks are recorded per key in NativeAgentManager, so calls that use the same key
 * affect one another. Depending on the key, a record is used once, replaced by the next call, or
 * kept beside the earlier ones, and the tests pin which.
 */
#include "sdk/modules/ZendriSupport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/AccountScriptFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/modules/ZendriCommunity.h"
#include "sdk/modules/ZendriFAQ.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

class SupportTest : public BridgeTest {};

// Builds the expected request by hand, so the comparison does not lean on the serializer under
// test. params is pasted in as raw JSON and must already be valid; null leaves the member out
// entirely, as in {"method_class":"ZendriFAQ","method_name":"vrk_showFAQ"}.
std::string Envelope(const char* module, const char* method, const char* params = nullptr) {
    std::string text =
        std::string(R"({"method_class":")") + module + R"(","method_name":")" + method + "\"";
    if (params) text += std::string(R"(,"method_params":)") + params;
    return text + "}";
}

// The whole request log is compared as one list, so the calls and the expected envelopes must stay
// in the same order. A new wrapper call needs its envelope at the matching place. Member order
// inside method_params counts too, since the texts are compared as strings.
TEST_F(SupportTest, EveryRequestByteForByte) {
    // No answers are sent in this test, so these callbacks only fill the parameter.
    const auto none = [](bool, int32_t) {};
    const auto data = [](std::optional<ParamTable>, int32_t) {};
    ZendriSupport::showQuestionNaireView("https://q/1", nullptr);
    ZendriSupport::registerQuestionnaireDataUpdateListener(data);
    ZendriSupport::getQuestionnaireData(data);
    ZendriSupport::showEventNoticeView();
    // The native method name does not always follow the wrapper's: this one goes out as
    // vrk_setEventNoticeUnreadMessageBlock, and the FAQ listener as vrk_setUnreadMessageBlock.
    ZendriSupport::registerSetEventNoticeUnreadMessageListener(none);
    ZendriSupport::getEventNoticeUnreadMessage(none);
    ZendriSupport::registerSetGameSupportListener(
        [](ZDRGameSupportAction, std::optional<ParamTable>) {});
    ZendriSupport::showH5Page("https://h5");
    ZendriSupport::openLinkInBrowser("https://b");
    ZendriSupport::registerReachabilityStatusChangeListener([](ZDRReachabilityStatus) {});
    ZendriSupport::unRegisterReachabilityStatusChangeListener();
    ZendriSupport::getCurrentReachabilityStatus();
    ZendriSupport::getDeviceId();
    ZendriSupport::CommonRequest("/r", ParamTable{{"k", 1}}, "biz",
                                 [](bool, std::optional<ParamTable>) {});
    // Missing arguments are still sent, as "args":null. The customer service view below differs:
    // without a table its "extra" member is left out.
    ZendriSupport::CommonRequest("/r", std::nullopt, "biz", [](bool, std::optional<ParamTable>) {});
    ZendriFAQ::showFAQ();
    ZendriFAQ::showMyIssues("e1");
    ZendriFAQ::showFAQSection("s1");
    ZendriFAQ::showSingleFAQ("c1");
    ZendriFAQ::showAccountLogout("e2");
    // The wrapper takes the action first, but the request carries entry before action.
    ZendriFAQ::showCustomerServiceSpecificView("act", "e3", std::nullopt);
    ZendriFAQ::showCustomerServiceSpecificView("act", "e3", ParamTable{{"x", "y"}});
    ZendriFAQ::registerUnreadMessageListener(none);
    ZendriFAQ::getFaqUnreadMessage(none);
    ZendriCommunity::showCommunity();
    ZendriCommunity::registerUnreadMsgListener(none);
    ZendriCommunity::getCommunityUnreadMessage(none);
    const char* S = "ZendriSupport";
    const char* F = "ZendriFAQ";
    const char* C = "ZendriCommunity";
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            Envelope(S, "vrk_showQuestionNaireView", R"({"url":"https://q/1"})"),
            Envelope(S, "vrk_registerQuestionnaireDataUpdateListener"),
            Envelope(S, "vrk_getQuestionnaireData"),
            Envelope(S, "vrk_showEventNoticeView"),
            Envelope(S, "vrk_setEventNoticeUnreadMessageBlock"),
            Envelope(S, "vrk_getEventNoticeUnreadMessage"),
            Envelope(S, "vrk_setGameSupportCallback"),
            Envelope(S, "vrk_showH5Page", R"({"url":"https://h5"})"),
            Envelope(S, "vrk_openLinkInBrowser", R"({"url":"https://b"})"),
            Envelope(S, "vrk_registerReachabilityStatusChangeListener"),
            Envelope(S, "vrk_unRegisterReachabilityStatusChangeListener"),
            Envelope(S, "vrk_getCurrentReachabilityStatus"),
            Envelope(S, "vrk_getDeviceId"),
            Envelope(S, "vrk_commonRequest", R"({"url":"/r","args":{"k":1},"business":"biz"})"),
            Envelope(S, "vrk_commonRequest", R"({"url":"/r","args":null,"business":"biz"})"),
            Envelope(F, "vrk_showFAQ"),
            Envelope(F, "vrk_showMyIssues", R"({"entry":"e1"})"),
            Envelope(F, "vrk_showFAQSection", R"({"sectionCode":"s1"})"),
            Envelope(F, "vrk_showSingleFAQ", R"({"code":"c1"})"),
            Envelope(F, "vrk_showAccountLogout", R"({"entry":"e2"})"),
            Envelope(F, "vrk_showCustomerServiceSpecificView", R"({"entry":"e3","action":"act"})"),
            Envelope(F, "vrk_showCustomerServiceSpecificView",
                     R"({"entry":"e3","action":"act","extra":{"x":"y"}})"),
            Envelope(F, "vrk_setUnreadMessageBlock"),
            Envelope(F, "vrk_getFaqUnreadMessage"),
            Envelope(C, "vrk_showCommunity"),
            Envelope(C, "vrk_registerCommunityUnreadMsgListener"),
            Envelope(C, "vrk_getCommunityUnreadMessage"),
        }));
}

TEST_F(SupportTest, SynchronousQueriesReadTheirResult) {
    SdkSimulator::SetReply("ZendriSupport", "vrk_openLinkInBrowser", R"({"code":1,"result":true})");
    SdkSimulator::SetReply("ZendriSupport", "vrk_getDeviceId", R"({"code":1,"result":"dev-7"})");
    EXPECT_TRUE(ZendriSupport::openLinkInBrowser("u"));
    EXPECT_EQ(ZendriSupport::getDeviceId(), "dev-7");
    // A reply stays in force until it is cleared. With none set, the query gives an empty string
    // instead of failing.
    SdkSimulator::Clear("ZendriSupport", "vrk_getDeviceId");
    EXPECT_EQ(ZendriSupport::getDeviceId(), "");
}

// A number that fits the 16-bit status is passed through unchanged. One that cannot be read
// becomes -1 with one error line, and a reply without a result becomes 0 with no error.
TEST_F(SupportTest, ReachabilityStatusIsTakenAsIs) {
    struct Case {
        const char* reply;
        int16_t status;
        std::size_t errorLines;
    };
    // "abc" is not a number and 70000 is above the 16-bit maximum of 32767, so both give -1 and
    // one error line. 5 fits and stays 5.
    const Case cases[] = {
        {R"({"code":1,"result":2})", 2, 0},
        {R"({"code":1,"result":"abc"})", -1, 1},
        {R"({"code":1,"result":5})", 5, 0},
        {R"({"code":1,"result":70000})", -1, 1},
        {R"({"code":1})", 0, 0},
    };
    for (const Case& c : cases) {
        // The log keeps growing over the loop, so each case is judged by the lines it adds rather
        // than by the total.
        const std::size_t before = Lines(Orvel::LogType::Error, "推送返回结果类型出错").size();
        SdkSimulator::SetReply("ZendriSupport", "vrk_getCurrentReachabilityStatus", c.reply);
        EXPECT_EQ(static_cast<int16_t>(ZendriSupport::getCurrentReachabilityStatus()), c.status)
            << c.reply;
        EXPECT_EQ(Lines(Orvel::LogType::Error, "推送返回结果类型出错").size() - before,
                  c.errorLines)
            << c.reply;
    }
}

using Unread = std::vector<std::pair<bool, int32_t>>;

// Both callbacks wait on key 401 when the first answer comes. That answer serves them both and
// removes them, so the second answer finds nobody.
TEST_F(SupportTest, UnreadQueriesAreOnceAndSharedByRequestsInFlight) {
    Unread first, second;
    ZendriFAQ::getFaqUnreadMessage([&](bool ok, int32_t n) { first.emplace_back(ok, n); });
    ZendriFAQ::getFaqUnreadMessage([&](bool ok, int32_t n) { second.emplace_back(ok, n); });
    // The count comes as the string "3" and must still be read as the number 3.
    SdkSimulator::SendNativeCallback(401, R"({"isSuccess":true,"unreadCount":"3"})");
    SdkSimulator::SendNativeCallback(401, R"({"isSuccess":true,"unreadCount":4})", 2);
    Frames(3);
    EXPECT_EQ(first, (Unread{{true, 3}}));
    EXPECT_EQ(second, (Unread{{true, 3}}));
    // Nothing may stay recorded once the answer is delivered, or the next query's answer would
    // also reach old callbacks.
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(401), 0u);
}

// Unlike the one-time queries, these listeners stay after an answer, and registering again adds to
// them. The same check runs over the FAQ, community and event notice keys.
TEST_F(SupportTest, UnreadListenersAccumulateOnEveryKey) {
    struct Case {
        int32_t key;
        // A plain function pointer, so the lambdas in the table capture nothing and get the result
        // list as an argument.
        void (*registerTwice)(Unread&);
    };
    const Case cases[] = {
        {400,
         [](Unread& got) {
             for (int i = 0; i < 2; ++i)
                 ZendriFAQ::registerUnreadMessageListener(
                     [&got](bool ok, int32_t n) { got.emplace_back(ok, n); });
         }},
        {300,
         [](Unread& got) {
             for (int i = 0; i < 2; ++i)
                 ZendriCommunity::registerUnreadMsgListener(
                     [&got](bool ok, int32_t n) { got.emplace_back(ok, n); });
         }},
        {700,
         [](Unread& got) {
             for (int i = 0; i < 2; ++i)
                 ZendriSupport::registerSetEventNoticeUnreadMessageListener(
                     [&got](bool ok, int32_t n) { got.emplace_back(ok, n); });
         }},
    };
    for (const Case& c : cases) {
        // The listeners hold a reference to this list and stay registered after it is gone. Each
        // case therefore needs a key of its own, so that a later round never calls them.
        Unread got;
        c.registerTwice(got);
        SdkSimulator::SendNativeCallback(c.key, R"({"isSuccess":false,"unreadCount":2})");
        // The flag comes as the string "TRUE" and must be read as true, whatever its case. The
        // delay of 2 puts this answer after the first.
        SdkSimulator::SendNativeCallback(c.key, R"({"isSuccess":"TRUE","unreadCount":1})", 2);
        Frames(3);
        // Two listeners and two answers give four entries, grouped by answer: both hear {false, 2}
        // before either hears {true, 1}.
        EXPECT_EQ(got, (Unread{{false, 2}, {false, 2}, {true, 1}, {true, 1}})) << c.key;
    }
}

TEST_F(SupportTest, CommonRequestsInFlightShareTheFirstAnswer) {
    std::vector<std::string> got;
    // Makes a callback that writes its name, the outcome and the "v" entry, or "-" when there is
    // no data. An answer with v "a" to "one" becomes "one ok a".
    const auto record = [&got](const char* name) {
        return [&got, name](bool ok, std::optional<ParamTable> data) {
            got.push_back(std::string(name) + (ok ? " ok " : " no ") +
                          (data ? ReadText((*data)["v"]) : "-"));
        };
    };
    // Answered before the next request: each callback hears its own answer.
    SdkSimulator::AddAnswer("ZendriSupport", "vrk_commonRequest",
                            SdkSimulator::KeyAnswer(707, R"({"isSuccess":true,"data":{"v":"a"}})"));
    ZendriSupport::CommonRequest("/1", std::nullopt, "b", record("one"));
    Frames(2);
    // Without this the prepared answer would also serve the next two requests, which have to be in
    // flight together.
    SdkSimulator::Clear("ZendriSupport", "vrk_commonRequest");
    ZendriSupport::CommonRequest("/2", std::nullopt, "b", record("two"));
    ZendriSupport::CommonRequest("/3", std::nullopt, "b", record("three"));
    // The answers carry nothing that tells which request they belong to, so this failure ends both
    // "/2" and "/3". The later success finds no callback, which is why "late" is not in the
    // result.
    SdkSimulator::SendNativeCallback(707, R"({"isSuccess":false})");
    SdkSimulator::SendNativeCallback(707, R"({"isSuccess":true,"data":{"v":"late"}})", 2);
    Frames(3);
    EXPECT_EQ(got, (std::vector<std::string>{"one ok a", "two no -", "three no -"}));
}

TEST_F(SupportTest, DataThatIsNotAnObjectFailsItsAnswerAndKeepsTheRecord) {
    std::vector<int32_t> codes;
    // Records 1 when data arrives and 0 when it is absent, so an empty list means the callback was
    // not called.
    ZendriSupport::CommonRequest(
        "/1", std::nullopt, "b",
        [&](bool, std::optional<ParamTable> data) { codes.push_back(data ? 1 : 0); });
    // An array cannot become a ParamTable. The callback is not called and its record stays, so a
    // later answer can still complete the request.
    SdkSimulator::SendNativeCallback(707, R"({"isSuccess":true,"data":[1,2]})");
    Frames(2);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(707), 1u);
    // A null counts as absent data, not as a wrong type: the callback runs, without a table.
    SdkSimulator::SendNativeCallback(707, R"({"isSuccess":true,"data":null})");
    Frames(2);
    EXPECT_EQ(codes, std::vector<int32_t>{0});
}

// Two keys with different rules. On 704 a new query replaces the earlier callback, which then
// hears nothing, but the new one stays for further answers. On 706 the close callback also stays,
// and a later call with a null callback does not remove it.
TEST_F(SupportTest, QuestionnaireDataReplacesAndTheCloseCallbackStays) {
    std::vector<std::string> got;
    ZendriSupport::getQuestionnaireData([&](std::optional<ParamTable>, int32_t code) {
        got.push_back("A" + std::to_string(code));
    });
    ZendriSupport::getQuestionnaireData([&](std::optional<ParamTable>, int32_t code) {
        got.push_back("B" + std::to_string(code));
    });
    ZendriSupport::showQuestionNaireView("u", [&] { got.push_back("closed"); });
    ZendriSupport::showQuestionNaireView("u", nullptr);
    // The rising delays fix the order of the four answers. B hears 5 and then the string "6" as 6,
    // and each close is reported once.
    SdkSimulator::SendNativeCallback(704, R"({"errorCode":5})");
    SdkSimulator::SendNativeCallback(704, R"({"errorCode":"6"})", 2);
    SdkSimulator::SendNativeCallback(706, "{}", 3);
    SdkSimulator::SendNativeCallback(706, "{}", 4);
    Frames(5);
    EXPECT_EQ(got, (std::vector<std::string>{"B5", "B6", "closed", "closed"}));
}

// Action and status numbers are cast to their enums without a range check, so 7 and -1 arrive as
// sent.
TEST_F(SupportTest, SupportActionsAndReachabilityChangesTakeTheirNumbers) {
    std::vector<std::string> got;
    ZendriSupport::registerSetGameSupportListener(
        [&](ZDRGameSupportAction action, std::optional<ParamTable> data) {
            got.push_back("action " + std::to_string(static_cast<int32_t>(action)) +
                          (data ? " data" : ""));
        });
    ZendriSupport::registerReachabilityStatusChangeListener([&](ZDRReachabilityStatus status) {
        got.push_back("status " + std::to_string(static_cast<int32_t>(status)));
    });
    // Unregistering does not drop the callback recorded here, so the first listener still hears
    // status 1, ahead of the one registered next.
    ZendriSupport::unRegisterReachabilityStatusChangeListener();
    ZendriSupport::registerReachabilityStatusChangeListener([&](ZDRReachabilityStatus status) {
        got.push_back("again " + std::to_string(static_cast<int32_t>(status)));
    });
    SdkSimulator::SendNativeCallback(701, R"({"action":7,"data":{"k":1}})");
    // Without a data member the callback gets an empty optional, so the text has no " data" at its
    // end.
    SdkSimulator::SendNativeCallback(701, R"({"action":-1})", 2);
    SdkSimulator::SendNativeCallback(702, R"({"status":1})", 3);
    Frames(4);
    EXPECT_EQ(got, (std::vector<std::string>{"action 7 data", "action -1", "status 1", "again 1"}));
}

}  // namespace
