/*
 * Checks the public SDK calls by the requests they send and by what they do with replies and later
 * answers. An immediate reply is set up in SdkSimulator before the call, while a later answer is
 * sent by callback key or session number and arrives as Frames runs. Callbacks wait in
 * NativeAgentManager under their key or in OrvelAgent under their session, and the tests look
 * there to see when they are released.
 */
#include "sdk/core/ZendriSDK.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/SystemInfo.h"
#include "sdk/BridgeFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/core/NativeCBKey.h"
#include "sdk/core/ZendriPlayerInfo.h"
#include "sdk/core/ZendriSDKInitializer.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

class ZendriSDKTest : public BridgeTest {
protected:
    // The graphics device is set through a static function and could otherwise carry over into the
    // next test, so it is cleared before the base fixture tears down.
    void TearDown() override {
        Platform::SystemInfo::SetGraphicsDevice(std::nullopt, std::nullopt, std::nullopt);
        BridgeTest::TearDown();
    }
    static size_t Records(int32_t key) { return NativeAgentManager::Instance().CallbackCount(key); }
};

TEST_F(ZendriSDKTest, SDKInitSendsTheInitRequestThenTheGraphicsDevice) {
    // Has to be set before SDKInit, which sends it in its second request.
    Platform::SystemInfo::SetGraphicsDevice("Mali-G78", "OpenGL ES 3.2 v1.r32p1", "ARM");
    ZendriSDKInitializer::SDKInit();
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            R"({"method_class":"ZendriSDK","method_name":"vrk_registerSdkInitCallback","method_params":{"callback":101}})",
            R"({"method_class":"ZendriSDK","method_name":"vrk_setGpuInfo","method_params":{"gl_renderer":"Mali-G78","gl_version":"OpenGL ES 3.2 v1.r32p1","gl_vendor":"ARM"}})"}));
    EXPECT_EQ(Records(NativeCBKey::ZENDRISDK::InitCallback), 1u);
}

// Registering again under the same key adds a record and does not replace the first, and one
// answer on the key clears them all.
TEST_F(ZendriSDKTest, EveryBootAddsOneMoreInitRecordAndOneAnswerTakesThemAll) {
    ZendriSDKInitializer::SDKInit();
    ZendriSDKInitializer::SDKInit();
    EXPECT_EQ(Records(NativeCBKey::ZENDRISDK::InitCallback), 2u);
    SdkSimulator::SendNativeCallback(NativeCBKey::ZENDRISDK::InitCallback, "{}");
    Frames(2);
    EXPECT_EQ(Records(NativeCBKey::ZENDRISDK::InitCallback), 0u);
}

TEST_F(ZendriSDKTest, InitWithoutCompletionRegistersNothingButStillSends) {
    // Without a completion no record is kept, but the request still carries key 101, so the
    // platform can answer a key that nobody waits on.
    ZendriSDK::Init(nullptr);
    EXPECT_EQ(Records(NativeCBKey::ZENDRISDK::InitCallback), 0u);
    EXPECT_EQ(
        OnlyRequest("ZendriSDK", "vrk_registerSdkInitCallback"),
        R"({"method_class":"ZendriSDK","method_name":"vrk_registerSdkInitCallback","method_params":{"callback":101}})");
}

TEST_F(ZendriSDKTest, SecondStageCompletesOnceOnItsKey) {
    int completions = 0;
    // Set up before the call that triggers it. With a delay of 2 frames nothing has arrived after
    // the first frame, and the completion has run by the third.
    SdkSimulator::AddAnswer("ZendriSDK", "vrk_initThirdSDKs",
                            {.callbackKey = 102, .delayFrames = 2});
    ZendriSDK::InitThirdPartySDKs(ParamTable{{"adjust", true}}, [&] { ++completions; });
    EXPECT_EQ(
        OnlyRequest("ZendriSDK", "vrk_initThirdSDKs"),
        R"({"method_class":"ZendriSDK","method_name":"vrk_initThirdSDKs","method_params":{"options":{"adjust":true},"callback":102}})");
    Frames(1);
    EXPECT_EQ(completions, 0);
    Frames(2);
    EXPECT_EQ(completions, 1);
    // The first answer used up the record, so a second one on key 102 changes nothing.
    SdkSimulator::SendNativeCallback(102, "{}");
    Frames(2);
    EXPECT_EQ(completions, 1);
}

// The code does not matter here: a reply with code 0 still gives its result. A missing result
// reads as 0 and the text "7" as 7.
TEST_F(ZendriSDKTest, StatusReadsTheReplyResult) {
    const std::pair<const char*, int32_t> cases[] = {
        {R"({"code":1,"result":2})", 2}, {R"({"code":1})", 0}, {R"({"code":0,"result":"7"})", 7}};
    for (const auto& [reply, status] : cases) {
        SdkSimulator::SetReply("ZendriSDK", "vrk_getSdkStatus", reply);
        EXPECT_EQ(ZendriSDK::GetSDKStatus(), status) << reply;
    }
}

// The result is itself JSON text inside the JSON reply, so it is parsed a second time. Code 0, an
// empty or missing result and broken text all give nullopt.
TEST_F(ZendriSDKTest, AppInfoOnlyFromASuccessfulReplyHoldingAnObject) {
    struct Case {
        const char* reply;
        std::optional<ParamTable> info;
    };
    const Case cases[] = {
        {R"({"code":1,"result":"{\"bundle\":\"com.game\",\"build\":12}"})",
         ParamTable{{"bundle", "com.game"}, {"build", 12}}},
        {R"({"code":0,"result":"{\"bundle\":\"com.game\"}"})", std::nullopt},
        {R"({"code":1,"result":""})", std::nullopt},
        {R"({"code":1})", std::nullopt},
        {R"({"code":1,"result":"{broken"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SdkSimulator::SetReply("ZendriSDK", "vrk_getAppInfo", c.reply);
        EXPECT_EQ(ZendriSDK::getAppInfo(), c.info) << c.reply;
    }
    // This inner text is valid JSON but no object, and that throws where broken text does not, so
    // callers have to expect both outcomes.
    SdkSimulator::SetReply("ZendriSDK", "vrk_getAppInfo", R"({"code":1,"result":"[1,2]"})");
    EXPECT_THROW(ZendriSDK::getAppInfo(), std::runtime_error);
}

// The enum values are part of what is sent: renumbering Malay (21), Beta (20) or Verbose (31)
// changes the request. The last call has no parameters and so no method_params member.
TEST_F(ZendriSDKTest, SettingsTravelAsTheirNumbersAndTexts) {
    ZendriSDK::setAppLanguage(ZendriAppLanguage::Malay);
    ZendriSDK::setAppEnvironment(ZendriAppEnvironment::Beta);
    ZendriSDK::setLogLevel(ZendriLogLevel::Verbose);
    ZendriSDK::setAppChannel("谷歌");
    ZendriSDK::setGameReviewing(true);
    ZendriSDK::SetChinaVersion(false);
    ZendriSDK::reline();
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            R"({"method_class":"ZendriSDK","method_name":"vrk_setAppLanguage","method_params":{"language":21}})",
            R"({"method_class":"ZendriSDK","method_name":"vrk_setAppEnvironment","method_params":{"env":20}})",
            R"({"method_class":"ZendriSDK","method_name":"vrk_setLogLevel","method_params":{"level":31}})",
            R"({"method_class":"ZendriSDK","method_name":"vrk_setAppChannel","method_params":{"channel":"\u8c37\u6b4c"}})",
            R"({"method_class":"ZendriSDK","method_name":"vrk_setGameReviewing","method_params":{"reviewing":true}})",
            R"({"method_class":"ZendriSDK","method_name":"vrk_setChinaVersion","method_params":{"isChinaVersion":false}})",
            R"({"method_class":"ZendriSDK","method_name":"vrk_reline"})"}));
}

TEST_F(ZendriSDKTest, LanguageCodes) {
    EXPECT_EQ(ZendriSDK::getAppLanguageCodeString(ZendriAppLanguage::SimplifiedCH), "zh-CN");
    EXPECT_EQ(ZendriSDK::getAppLanguageCodeString(ZendriAppLanguage::Malay), "ms");
    EXPECT_EQ(ZendriSDK::getAppLanguageCodeString(ZendriAppLanguage::Arabic), "ar");
    EXPECT_THROW(ZendriSDK::getAppLanguageCodeString(static_cast<ZendriAppLanguage>(99)),
                 std::invalid_argument);
}

// An empty sub tag leaves the member out altogether. LogVerbose sends flag 16, not the 31 that
// setLogLevel sends for Verbose, so the two sets of numbers must not be mixed.
TEST_F(ZendriSDKTest, NativeLogLeavesOutAnEmptySubTag) {
    ZendriSDK::LogInfo("loaded", "");
    ZendriSDK::LogVerbose("x", "net");
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            R"({"method_class":"ZendriSDK","method_name":"vrk_log","method_params":{"flag":4,"msg":"loaded"}})",
            R"({"method_class":"ZendriSDK","method_name":"vrk_log","method_params":{"flag":16,"msg":"x","subTag":"net"}})"}));
}

// An empty zone becomes "0" and a missing extension becomes an empty object, so both members are
// present in the JSON. Neither is needed for validity, but an empty VIP level makes the record
// invalid.
TEST_F(ZendriSDKTest, PlayerRecordDefaultsAndJson) {
    const ZendriPlayerInfo player("1001", "小明", "s7", "", "3", std::nullopt);
    EXPECT_TRUE(player.IsValid());
    EXPECT_EQ(player.ZoneID, "0");
    EXPECT_EQ(
        player.ToJson(),
        R"({"playerId":"1001","playerName":"小明","serverId":"s7","vipLevel":"3","zoneId":"0","extension":{}})");
    const ZendriPlayerInfo withExtension("1", "a\"b", "s", "z9", "v",
                                         ParamTable{{"guild", "龙"}, {"lv", 5}});
    EXPECT_EQ(
        withExtension.ToJson(),
        R"({"playerId":"1","playerName":"a\"b","serverId":"s","vipLevel":"v","zoneId":"z9","extension":{"guild":"龙","lv":5}})");
    EXPECT_FALSE(ZendriPlayerInfo("1", "n", "s", "z", "", std::nullopt).IsValid());
    EXPECT_TRUE(ZendriPlayerInfo("1", "n", "s", std::nullopt, "v", std::nullopt).IsValid());
}

// The player JSON travels as a text value, so the envelope writer escapes its quotes. The name
// turns into Unicode escapes only at that step, since ToJson leaves it as it is.
TEST_F(ZendriSDKTest, OnlineReportCarriesThePlayerJsonEscapedOnceMore) {
    ZendriSDK::Online(ZendriPlayerInfo("1001", "小明", "s7", "", "3", std::nullopt), "1.2.0");
    EXPECT_EQ(
        OnlyRequest("ZendriSDK", "vrk_online_v2"),
        R"({"method_class":"ZendriSDK","method_name":"vrk_online_v2","method_params":{"playerInfo":"{\"playerId\":\"1001\",\"playerName\":\"\u5c0f\u660e\",\"serverId\":\"s7\",\"vipLevel\":\"3\",\"zoneId\":\"0\",\"extension\":{}}","version":"1.2.0"}})");
}

TEST_F(ZendriSDKTest, OnlineReportsWithMissingFieldsAreNotSent) {
    // The first call lacks the VIP level and the second the version; each writes one error line
    // and sends nothing. The empty zone does not matter.
    ZendriSDK::Online(ZendriPlayerInfo("1", "n", "s", "", "", std::nullopt), "1.0");
    ZendriSDK::Online(ZendriPlayerInfo("1", "n", "s", "", "v", std::nullopt), std::nullopt);
    EXPECT_TRUE(RequestTexts().empty());
    EXPECT_EQ(
        Lines(Orvel::LogType::Error),
        (std::vector<std::string>{"请检查playerInfo参数[ID, Name, ServerID, VipLevel]是否为空",
                                  "请检查gameVersion是否为空"}));

    // The older report writes its message whatever the bridge's switch says.
    Log::SDKLog::SetLogEnabled(false);
    ZendriSDK::online("1", "n", "s", "1.0", "");
    EXPECT_TRUE(RequestTexts().empty());
    EXPECT_TRUE(Logged("playerId, playerName, serverId, appVersion, vipLevel 不能为空"));
    ZendriSDK::online("1", "n", "s", "1.0", "v");
    EXPECT_EQ(
        OnlyRequest("ZendriSDK", "vrk_online"),
        R"({"method_class":"ZendriSDK","method_name":"vrk_online","method_params":{"playerId":"1","playerName":"n","serverId":"s","version":"1.0","vipLevel":"v"}})");
}

TEST_F(ZendriSDKTest, PlayerUpdateAnswersOnceWithItsFlag) {
    std::vector<bool> answers;
    // The name comes first in the argument list and the id second, while the request lists the id
    // first. Both are texts, so swapping them would still compile.
    ZendriSDK::updateGamePlayer("n", "1", "s", "p", "{}", [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(
        OnlyRequest("ZendriSDK", "vrk_updateGamePlayer"),
        R"({"method_class":"ZendriSDK","method_name":"vrk_updateGamePlayer","method_params":{"playerId":"1","serverId":"s","playerName":"n","sysPhoto":"p","extension":"{}"}})");
    // The flag may come as text: "true" is read as true. The second answer finds the callback used
    // up, so its false is not added.
    SdkSimulator::SendNativeCallback(100, R"({"isSuccess":"true"})");
    SdkSimulator::SendNativeCallback(100, R"({"isSuccess":false})", 2);
    Frames(3);
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(ZendriSDKTest, LogUploadGoesOnTheSessionTransport) {
    struct Outcome {
        bool ok = false;
        std::optional<std::string> url, error;
        int calls = 0;
    } outcome;
    // The old call count is read before the assignment replaces outcome, so the count runs on
    // while the other fields are overwritten, including those left empty.
    auto action = [&](bool ok, std::optional<std::string> url, std::optional<std::string> error) {
        outcome = {ok, url, error, outcome.calls + 1};
    };
    ZendriSDK::UploadLog(action);
    EXPECT_EQ(
        OnlyRequest("ZendriSDK", "vrk_uploadLog"),
        R"({"methodName":"vrk_uploadLog","className":"ZendriSDK","args":{},"registerType":0,"session":0})");
    SdkSimulator::SendSessionAnswer(0, R"({"isSuccess":true,"url":"https://logs/1"})",
                                    "AsyncCallback");
    Frames(2);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.url, "https://logs/1");
    EXPECT_EQ(outcome.error, std::nullopt);
    // An AsyncCallback session is released once its answer has been handled.
    EXPECT_FALSE(OrvelAgent::Instance().IsRegistered(0));

    // Gets session 1, since the released number 0 is not given out again.
    ZendriSDK::UploadLog(action);
    SdkSimulator::SendSessionAnswer(1, R"({"isSuccess":false,"errorMsg":"disk full"})",
                                    "AsyncCallback");
    Frames(2);
    EXPECT_EQ(outcome.calls, 2);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.url, std::nullopt);
    EXPECT_EQ(outcome.error, "disk full");
}

TEST_F(ZendriSDKTest, LogUploadSuccessWithoutAddressDoesNotCallTheAction) {
    int calls = 0;
    ZendriSDK::UploadLog(
        [&](bool, std::optional<std::string>, std::optional<std::string>) { ++calls; });
    // Success without a url is not a usable answer: the action is not called, neither with true
    // nor with false.
    SdkSimulator::SendSessionAnswer(0, R"({"isSuccess":true})", "AsyncCallback");
    Frames(2);
    EXPECT_EQ(calls, 0);
    // The failed answer left the session in place for a proper one.
    EXPECT_TRUE(OrvelAgent::Instance().IsRegistered(0));
}

}  // namespace
