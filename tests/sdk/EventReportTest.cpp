/*
 * Checks the exact JSON that the event, crash and ad strategy calls put on the bridge, and which
 * calls must put nothing there. The request tests compare the whole list of texts, so an extra
 * request, a lost one or a changed order fails as surely as a wrong field. The ad strategy tests
 * also follow the way back: a callback under key 1800 goes to the handler, and the record count
 * tells whether that handler is still waiting.
 */
#include "sdk/core/ZendriEventReport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/BridgeFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/core/Utils.h"
#include "sdk/core/ZDRFirebaseCrashReport.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

class EventReportTest : public BridgeTest {};

// The helper takes just a name and ends in the same request as ZDRReportEvent without a table. The
// parameters key is still written, with null as its value.
TEST_F(EventReportTest, BootEventsTravelWithNullParameters) {
    Utils::ReportEvent("10113015");
    EXPECT_EQ(
        RequestTexts(),
        std::vector<std::string>{
            R"({"method_class":"ZendriEventReport","method_name":"vrk_ZDRReportEvent","method_params":{"eventName":"10113015","parameters":null}})"});
}

// The calls differ in how they write an absent table: ZDRReportEvent sends null, ZDRReportClient
// sends {}, and reportEnterGameStore leaves out method_params altogether. A shared helper that
// treated them alike would change what the platform receives.
TEST_F(EventReportTest, EventRequestsByteForByte) {
    ZendriEventReport::ZDRReportEvent("10113012", std::nullopt);
    ZendriEventReport::ZDRReportEvent("shop", ParamTable{{"item", "金币"}});
    ZendriEventReport::ZDRReportClient("c", std::nullopt);
    ZendriEventReport::ZDRReportError("e", "bad \"x\"");
    ZendriEventReport::reportLevel(12);
    // The bridge name of this call is vrk_reportConsumerGold, so it cannot be derived from the C++
    // name by adding the prefix.
    ZendriEventReport::reportConsumerVirtualCurrency();
    ZendriEventReport::reportEnterGameStore(std::nullopt);
    ZendriEventReport::reportEnterGameStore(ParamTable{{"tab", 2}});
    // Platforms travel as names, not numbers, in the order the caller listed them.
    ZendriEventReport::reportCustomEvent("login", ParamTable{{"k", "v"}},
                                         {ZDRTracePlatform::Zendri, ZDRTracePlatform::Adjust});
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            R"({"method_class":"ZendriEventReport","method_name":"vrk_ZDRReportEvent","method_params":{"eventName":"10113012","parameters":null}})",
            R"({"method_class":"ZendriEventReport","method_name":"vrk_ZDRReportEvent","method_params":{"eventName":"shop","parameters":{"item":"\u91d1\u5e01"}}})",
            R"({"method_class":"ZendriEventReport","method_name":"vrk_ZDRReportClient","method_params":{"eventName":"c","eventParameter":{}}})",
            R"({"method_class":"ZendriEventReport","method_name":"vrk_ZDRReportError","method_params":{"eventName":"e","errorMsg":"bad \"x\""}})",
            R"({"method_class":"ZendriEventReport","method_name":"vrk_reportLevel","method_params":{"level":12}})",
            R"({"method_class":"ZendriEventReport","method_name":"vrk_reportConsumerGold"})",
            R"({"method_class":"ZendriEventReport","method_name":"vrk_reportEnterGameStore"})",
            R"({"method_class":"ZendriEventReport","method_name":"vrk_reportEnterGameStore","method_params":{"parameters":{"tab":2}}})",
            R"({"method_class":"ZendriEventReport","method_name":"vrk_reportCustomEvent","method_params":{"eventName":"login","parameters":{"k":"v"},"platforms":["Zendri","Adjust"]}})"}));
}

// An absent amount and an empty one both stop the report, while an absent currency is sent as
// null. The amount is text from end to end, so "4.99" goes out with its digits as given and no
// rounding.
TEST_F(EventReportTest, PurchaseNeedsAnAmount) {
    ZendriEventReport::ReportPurchase(std::nullopt, "USD", std::nullopt);
    ZendriEventReport::ReportPurchase("", "USD", std::nullopt);
    EXPECT_TRUE(RequestTexts().empty());
    ZendriEventReport::ReportPurchase("4.99", std::nullopt, std::nullopt);
    EXPECT_EQ(
        RequestTexts(),
        std::vector<std::string>{
            R"({"method_class":"ZendriEventReport","method_name":"vrk_reportPurchase","method_params":{"goodsAmount":"4.99","currency":null,"parameters":null}})"});
}

// An absent reason becomes null, but an empty frame list becomes [] and not null. Blank frame
// fields are kept as "" and 0, so each entry has the same four keys. The bridge class is
// ZDRFirebaseCrash, which is shorter than the C++ class name.
TEST_F(EventReportTest, ExceptionRecordsCarryTheirFrames) {
    ZDRFirebaseCrashReport::recordException("lua_exception", std::nullopt, {});
    ZDRFirebaseCrashReport::recordException(
        "n", "r", {{"", "update@line:3", "main.lua", 7}, {"lua", "", "", 0}});
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            R"({"method_class":"ZDRFirebaseCrash","method_name":"vrk_recordFirebaseException","method_params":{"name":"lua_exception","reason":null,"stackTrace":[]}})",
            R"({"method_class":"ZDRFirebaseCrash","method_name":"vrk_recordFirebaseException","method_params":{"name":"n","reason":"r","stackTrace":[{"className":"","methodName":"update@line:3","fileName":"main.lua","lineNumber":7},{"className":"lua","methodName":"","fileName":"","lineNumber":0}]}})"}));
}

// Log and SetUserID drop empty text before it reaches the bridge. The three requests that follow
// show bridge names that each follow their own pattern: vrk_log, vrk_setUserID and
// vrk_setFirebaseCustomValue.
TEST_F(EventReportTest, CrashLogAndUserIdNeedText) {
    ZDRFirebaseCrashReport::Log("");
    ZDRFirebaseCrashReport::SetUserID("");
    EXPECT_TRUE(RequestTexts().empty());
    ZDRFirebaseCrashReport::Log("entered shop");
    ZDRFirebaseCrashReport::SetUserID("u1");
    ZDRFirebaseCrashReport::setCustomValue("server", "s7");
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            R"({"method_class":"ZDRFirebaseCrash","method_name":"vrk_log","method_params":{"msg":"entered shop"}})",
            R"({"method_class":"ZDRFirebaseCrash","method_name":"vrk_setUserID","method_params":{"userID":"u1"}})",
            R"({"method_class":"ZDRFirebaseCrash","method_name":"vrk_setFirebaseCustomValue","method_params":{"key":"server","value":"s7"}})"}));
}

// One answer as the handler got it. The optional keeps a null response apart from a table that is
// merely empty.
struct StrategyAnswer {
    bool isSuccess = false;
    bool isMatch = false;
    std::optional<ParamTable> response;
};

// Copies the table while the call is running, because the pointer need not stay valid after
// OnCompleted returns. A null pointer is stored as nullopt.
class RecordingHandler : public FetchAdStrategyCompletionHandler {
public:
    void OnCompleted(bool isSuccess, bool isMatch, const ParamTable* response) override {
        answers.push_back(
            {isSuccess, isMatch, response ? std::optional<ParamTable>(*response) : std::nullopt});
    }
    std::vector<StrategyAnswer> answers;
};

// Each row fails a different check and must log its own message exactly once. The handler is valid
// in all of them, so the parameters alone are what stops the call.
TEST_F(EventReportTest, AdStrategyNeedsPlanAndMatchItem) {
    struct Case {
        std::optional<ParamTable> parameters;
        const char* error;
    };
    const Case cases[] = {
        {std::nullopt, "参数为空, 请添加必传参数:plan和match_item"},
        {ParamTable{{"match_item", "a"}}, "plan参数为空"},
        {ParamTable{{"plan", "p"}}, "match_item参数为空"},
    };
    // With the SDK's log switched off the error lines must still appear, so these messages may not
    // depend on that switch.
    Log::SDKLog::SetLogEnabled(false);
    for (const Case& c : cases) {
        auto handler = std::make_shared<RecordingHandler>();
        ZendriEventReport::FetchAdStrategy(c.parameters, handler);
        EXPECT_EQ(Lines(Orvel::LogType::Error, c.error).size(), 1u) << c.error;
    }
    // Checked after all the rows: a refused call neither sends a request nor leaves a handler
    // waiting under 1800.
    EXPECT_TRUE(RequestTexts().empty());
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(1800), 0u);
}

// Unlike missing parameters, a null handler does not stop the request. It only means that no
// record is made, so a later answer would have nowhere to go.
TEST_F(EventReportTest, AdStrategyWithoutHandlerSendsAndRegistersNothing) {
    ZendriEventReport::FetchAdStrategy(ParamTable{{"plan", "p"}, {"match_item", "m"}}, nullptr);
    EXPECT_EQ(
        RequestTexts(),
        std::vector<std::string>{
            R"({"method_class":"ZendriEventReport","method_name":"vrk_getAdvertisingStrategy","method_params":{"parameters":{"plan":"p","match_item":"m"}}})"});
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(1800), 0u);
}

// The text "False" must read as false and not as true for being a non-empty string. The second
// callback carries isMatch true, so if it were delivered the handler would hold two answers.
TEST_F(EventReportTest, AdStrategyAnswerReachesTheHandlerOnce) {
    auto handler = std::make_shared<RecordingHandler>();
    ZendriEventReport::FetchAdStrategy(ParamTable{{"plan", "p"}, {"match_item", "m"}}, handler);
    // A response that is not an object reads as nothing.
    SdkSimulator::SendNativeCallback(1800,
                                     R"({"isSuccess":true,"isMatch":"False","response":[1]})");
    SdkSimulator::SendNativeCallback(1800, R"({"isSuccess":true,"isMatch":true})", 2);
    Frames(3);
    ASSERT_EQ(handler->answers.size(), 1u);
    EXPECT_TRUE(handler->answers[0].isSuccess);
    EXPECT_FALSE(handler->answers[0].isMatch);
    EXPECT_EQ(handler->answers[0].response, std::nullopt);
}

// An answer without isMatch is passed over whole: the handler hears nothing and its record stays.
// The next answer has both flags, one of them as the text "true", and reaches the same handler, so
// a partial answer does not lose the request.
TEST_F(EventReportTest, AdStrategyAnswerMissingAFlagKeepsTheRecord) {
    auto handler = std::make_shared<RecordingHandler>();
    ZendriEventReport::FetchAdStrategy(ParamTable{{"plan", "p"}, {"match_item", "m"}}, handler);
    SdkSimulator::SendNativeCallback(1800, R"({"isSuccess":true})");
    Frames(2);
    EXPECT_TRUE(handler->answers.empty());
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(1800), 1u);
    SdkSimulator::SendNativeCallback(
        1800, R"({"isSuccess":"true","isMatch":true,"response":{"ad":"x"}})");
    Frames(2);
    ASSERT_EQ(handler->answers.size(), 1u);
    EXPECT_EQ(handler->answers[0].response, (ParamTable{{"ad", "x"}}));
}

}  // namespace
