/*
 * Drives the questionnaire, support, FAQ and community bindings from Lua and checks what the
 * scripts get back. A test runs a chunk, plays the native side by sending a JSON answer under a
 * numeric key, then runs frames, because the answers are delivered while frames pass. Outcomes are
 * read from the fixture's records of messages and task calls, from script globals through Eval, or
 * from the log.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/AccountScriptFixture.h"
#include "sdk/SdkRequests.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

class SupportScriptTest : public AccountScriptTest {};

constexpr const char* kUpdate = R"({"errorCode":3,"data":{"value":"v1","nested":{"value":2}}})";

// Registering twice adds a second listener and sends a second request, so two answers to two
// listeners make four messages. Both listeners hear the first answer before either hears the
// second.
TEST_F(SupportScriptTest, DataUpdatesReachTheScriptsAsMessage28WithAHostObject) {
    Run("Host.QuestionnaireApi.RegisterQuestionnaireDataUpdate()");
    Run("Host.QuestionnaireApi.RegisterQuestionnaireDataUpdate()");
    SdkSimulator::SendNativeCallback(703, kUpdate);
    SdkSimulator::SendNativeCallback(703, R"({"errorCode":4})", 2);
    Frames(3);
    // In the recorded text n is the entry count of a host object: data holds value and nested, so
    // n=2, and nested holds one entry. An answer without data gives a message with no data field
    // at all.
    const std::string withData =
        "28:{data=host{n=2,nested=host{n=1,value=2},value=v1},errorCode=3}";
    EXPECT_EQ(Received(), (std::vector<std::string>{withData, withData, "28:{errorCode=4}",
                                                    "28:{errorCode=4}"}));
    EXPECT_TRUE(Logged("QuestionnaireDataUpdate:3"));
    EXPECT_EQ(RequestTexts("ZendriSupport", "vrk_registerQuestionnaireDataUpdateListener").size(),
              2u);
}

TEST_F(SupportScriptTest, TheDataObjectIsReadByKey) {
    Run("Host.QuestionnaireApi.RegisterQuestionnaireDataUpdate()");
    // Keeps the object in a global, so the checks below read it after the handler has returned.
    Run(R"(function HostCallLuaMsgExistDataFunc(id, t) kept = t.data end)");
    SdkSimulator::SendNativeCallback(
        703, R"({"errorCode":0,"data":{"list":[1,{"a":"b"}],"flag":false,"none":null}})");
    Frames(2);
    // Lists are indexed from 1 here: [1] is the number 1 and [2] the object {"a":"b"}.
    EXPECT_EQ(Eval<std::string>("return kept:Get('list')[2]:Get('a')"), "b");
    EXPECT_EQ(Eval<int64_t>("return kept:Get('list')[1]"), 1);
    EXPECT_FALSE(Eval<bool>("return kept:Get('flag')"));
    // A JSON null still counts as a key. ContainsKey finds 'none' and Count is 3, while an absent
    // key reads as nil.
    EXPECT_TRUE(Eval<bool>("return kept:Get('missing') == nil and kept:ContainsKey('none')"));
    EXPECT_FALSE(Eval<bool>("return kept:ContainsKey('missing')"));
    EXPECT_EQ(Eval<int64_t>("return kept.Count"), 3);
}

TEST_F(SupportScriptTest, DataTaskEndsWithItsOutputAndOnlyTheLastStartedHears) {
    Run(R"(
        first = Host.QuestionnaireApi.TabGetQuestionnaireData()
        first:_OnLuaStart(NewTask())
        Host.QuestionnaireApi.TabGetQuestionnaireData():_OnLuaStart(NewTask())
    )");
    SdkSimulator::SendNativeCallback(704, R"({"errorCode":7,"data":{"value":"x","authId":"s3"}})");
    Frames(2);
    // One return for two started tasks: the second start took over the callback for 704. Here n=2
    // counts value and authId, though the text spells out only value.
    EXPECT_EQ(Calls(), std::vector<std::string>{"return {data=host{n=2,value=x},errorCode=7}"});
    EXPECT_TRUE(Logged(R"([问卷] {"value":"x","authId":"***"} 7)"));
    EXPECT_FALSE(Logged("s3"));
    // The first task heard nothing; the scripts end it themselves.
    Run("first:_OnLuaStop()");
    // The second task has already returned and the first is stopped, so another answer must not
    // add a call.
    SdkSimulator::SendNativeCallback(704, R"({"errorCode":8})");
    Frames(2);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(SupportScriptTest, ViewTaskEndsThroughTheStopCallback) {
    // The answer is tied to the request, so it has to be in place before the script sends it.
    SdkSimulator::AddAnswer("ZendriSupport", "vrk_showQuestionNaireView",
                            SdkSimulator::KeyAnswer(706, "{}", 2));
    Run(R"(Host.QuestionnaireApi.TabshowQuestionnaireView("https://q"):_OnLuaStart(NewTask()))");
    EXPECT_EQ(
        OnlyRequest("ZendriSupport", "vrk_showQuestionNaireView"),
        R"({"method_class":"ZendriSupport","method_name":"vrk_showQuestionNaireView","method_params":{"url":"https://q"}})");
    // The answer is delayed by 2, so after one frame the task must still be open.
    Frames(1);
    EXPECT_TRUE(Calls().empty());
    Frames(2);
    EXPECT_EQ(Calls(), std::vector<std::string>{"stop"});
    EXPECT_TRUE(Logged("问卷关闭了"));
}

TEST_F(SupportScriptTest, RecordsEndWithTheScriptsThatMadeThem) {
    Run(R"(
        Host.QuestionnaireApi.RegisterQuestionnaireDataUpdate()
        Host.QuestionnaireApi.TabGetQuestionnaireData():_OnLuaStart(NewTask())
        Host.Zendri.SDK.ZendriFAQ.registerUnreadMessageListener(function() end)
    )");
    // Cleared before the environment is disposed, so the answers sent below cannot reach a
    // disposed environment through this pointer.
    HostState::CurrentEnv = nullptr;
    env_.Dispose();
    for (int32_t key : {703, 704, 400}) SdkSimulator::SendNativeCallback(key, R"({"errorCode":1})");
    Frames(2);
    // Counted after the answers were delivered, so this holds whether a record goes at disposal or
    // at its next answer.
    for (int32_t key : {703, 704, 400})
        EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(key), 0u) << key;
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(SupportScriptTest, ScriptCallbacksGetTheirValues) {
    Run(R"(
        local S = Host.Zendri.SDK.ZendriSupport
        S.registerSetGameSupportListener(function(action, data) got = action .. ':' .. data.k end)
        S.registerReachabilityStatusChangeListener(function(status) net = status end)
        Host.Zendri.SDK.ZendriCommunity.getCommunityUnreadMessage(function(ok, n) unread = n end)
    )");
    SdkSimulator::SendNativeCallback(701, R"({"action":4,"data":{"k":"q9"}})");
    SdkSimulator::SendNativeCallback(702, R"({"status":2})");
    SdkSimulator::SendNativeCallback(301, R"({"isSuccess":true,"unreadCount":6})");
    Frames(2);
    EXPECT_EQ(Eval<std::string>("return got"), "4:q9");
    EXPECT_TRUE(Eval<bool>("return net == Host.Zendri.SDK.ZDRReachabilityStatus.ReachableViaWiFi"));
    EXPECT_EQ(Eval<int64_t>("return unread"), 6);
    // A nil callback is refused as a script error before anything is sent, hence no request below.
    EXPECT_NE(ErrorOf("Host.Zendri.SDK.ZendriFAQ.getFaqUnreadMessage(nil)").find("bad argument"),
              std::string::npos);
    EXPECT_TRUE(RequestTexts("ZendriFAQ", "vrk_getFaqUnreadMessage").empty());
}

}  // namespace
