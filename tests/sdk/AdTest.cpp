/*
 * Drives the ads module and the AdMobMgr tabs, from C++ and from Lua, against SdkSimulator in
 * place of a real platform. A test sets what the platform will say, with SetReply for a direct
 * return value and AddAnswer for one that comes later by session, then makes the call and compares
 * the JSON request. Listener events are pushed in by hand, and Frames runs before their results
 * are checked. The shows share one ZendriAd instance, whose cache of shown ads and single delegate
 * decide which event is reported and to whom.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/StoreFixture.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/modules/ZendriAd.h"
#include "sdk/modules/ZendriAdConsent.h"

using namespace Zendri::SDK;
using namespace Zendri::SDK::Ad;
using Platform::SdkSimulator;

namespace {

class AdTest : public StoreTest {
protected:
    // The session of the ads module's listener for one kind of event.
    static int64_t ListenerSession(const char* method) {
        // Creating the instance has to come first, since the lookup below reads the registrations
        // it has sent; with none recorded the session is -1.
        ZendriAd::Instance();
        const auto requests = SdkSimulator::Requests("ZendriAd", method);
        return requests.empty() ? -1 : *requests.front().session;
    }
    static void Event(const char* method, const std::string& args) {
        SdkSimulator::SendSessionAnswer(ListenerSession(method), args, "Listener");
    }
    // The reply is JSON within JSON: result is a string that must itself be read to get the ad
    // unit. The ID is pasted in as it is, so it must not contain characters that JSON escapes.
    static void ShowReplies(const std::string& adUnitID) {
        SdkSimulator::SetReply("ZendriAd", "vrk_show",
                               R"({"code":1,"result":"{\"adUnitID\":\")" + adUnitID + R"(\"}"})");
    }
};

// An unset content rating is left out of the table, while the two tag settings are sent as -1.
// Once set, the rating appears as a number, 3 for Teen.
TEST_F(AdTest, NewConfigTableForm) {
    EXPECT_EQ(
        BridgeJson::Write(ParamValue(Config{}.ToHashtable())),
        R"({"kAdApplicationMute":false,"kAdApplicationVolume":1,"kAdTagForChildDirectedTreatment":-1,"kAdRewardedConfigKeyTagForUnderAgeOfConsent":-1})");
    Config rated;
    rated.maxContentRating = MaxContentRating::Teen;
    EXPECT_EQ(rated.ToHashtable()["kAdMaxAdContentRating"], ParamValue(3));
}

// Both routes end in one string argument named parameters. Passing nil twice yields the bare text
// {}, while TabInitialize fills in mediation and configuration settings, here including
// maxContentRating as -1.
TEST_F(AdTest, ConsentStartParametersText) {
    Run("Host.Zendri.SDK.Ad.ZendriAdConsent.Start(nil, nil)");
    EXPECT_EQ(
        OnlyRequest("ZendriAd", "vrk_start"),
        R"({"methodName":"vrk_start","className":"ZendriAd","args":{"parameters":"{}"},"registerType":0,"session":0})");
    SdkSimulator::ClearRequests();
    Run("Host.AdMobMgr.TabInitialize(false, 0, ''):_OnLuaStart(NewTask())");
    const auto requests = SdkSimulator::Requests("ZendriAd", "vrk_start");
    ASSERT_EQ(requests.size(), 1u);
    const ParamTable sent = *BridgeJson::Read(requests[0].text).Get<ParamTable>();
    EXPECT_EQ(
        ReadText((*sent["args"].Get<ParamTable>())["parameters"]),
        "{\n  \"mediationInfo\": {\n    \"vungle\": {\n      \"logging_enable\": \"false\"\n    "
        "},\n"
        "    \"appLovin\": {\n      \"gpdr_enable\": \"false\",\n      \"ageRestricted_enable\": "
        "\"false\"\n    }\n  },\n"
        "  \"configuration\": {\n    \"applicationVolume\": 1,\n    \"maxContentRating\": -1,\n"
        "    \"tagForUnderAgeOfConsent\": -1,\n    \"tagForChildDirectedTreatment\": -1\n  }\n}");
}

TEST_F(AdTest, ConsentAwareStartOnceAndAfterwardsAtOnce) {
    SdkSimulator::AddAnswer("ZendriAd", "vrk_start",
                            SdkSimulator::SessionAnswer(R"({"errCode":0,"errMsg":"ok"})"));
    Run("Host.AdMobMgr.TabInitialize(true, 1, 'dev1'):_OnLuaStart(NewTask())");
    // The raw request is searched, so the inner JSON is still escaped: the pattern holds \" and \n
    // as two characters each.
    EXPECT_NE(OnlyRequest("ZendriAd", "vrk_start")
                  .find(R"(\"testDeviceIdentifierForCMP\": \"dev1\",\n  \"isCMPEnabled\": true)"),
              std::string::npos);
    Frames(2);
    EXPECT_TRUE(AdMobMgr::HasInitialized);
    EXPECT_TRUE(Logged("[ADMOB]初始化返回Trueok"));
    Run("Host.AdMobMgr.TabInitialize(true, 1, 'dev1'):_OnLuaStart(NewTask())");
    // One result per task: the first comes from the platform's errCode 0, the second from the
    // earlier success, without a new request.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"return true", "return true"}));
    EXPECT_TRUE(Logged("[ADMOB]已经初始化，直接返回"));
    EXPECT_EQ(SdkSimulator::Requests("ZendriAd", "vrk_start").size(), 1u);
}

// Two shows of the same ad unit make two cache entries, and each closing or failing event takes
// away one of them, so the count goes 2, 1, 0. Events that find no entry are not reported.
TEST_F(AdTest, ShowRequestAndTwoEqualEntriesRemovedOneByOne) {
    ShowReplies("u1");
    ZendriAd& ads = ZendriAd::Instance();
    EXPECT_TRUE(ZendriAd::Show("u1", "p", std::nullopt, true, "id-1"));
    // With no ext given, the request still carries one that holds the uuid. The session is 4
    // because the instance's listeners took the earlier numbers; a start sent before the instance
    // exists has 0.
    EXPECT_EQ(
        RequestTexts("ZendriAd", "vrk_show").front(),
        R"({"methodName":"vrk_show","className":"ZendriAd","args":{"placemendID":"p","uuid":"id-1","adUnitID":"u1","preload":true,"ext":{"uuid":"id-1"}},"registerType":0,"session":4})");
    EXPECT_TRUE(ZendriAd::Show("u1", "p", ParamTable{{"k", 1}}, false, "id-2"));
    EXPECT_EQ(ads._rewardAdCache().size(), 2u);
    struct Recorder : RewardedAdDelegate {
        std::vector<std::string> got;
        void OnAdClosed(const RewardedAd& ad) override { got.push_back("closed " + ad.adUnitID); }
        void OnAdFailedToShow(const RewardedAd& ad, int32_t code, const std::string& m) override {
            got.push_back("failed " + ad.adUnitID + std::to_string(code) + m);
        }
        void OnAdDidShow(const RewardedAd& ad) override { got.push_back("shown " + ad.adUnitID); }
        void OnUserEarnedReward(const RewardedAd& ad) override {
            got.push_back("earned " + ad.type + std::to_string(ad.amount));
        }
    };
    auto recorder = std::make_shared<Recorder>();
    ads.rewardedAdDelegate(recorder);
    Event("vrk_registerDidPresent", R"({"adUnitID":"u1"})");
    Event("vrk_registerUserDidEarnReward", R"({"adUnitID":"u1","type":"coin","amount":"2.5"})");
    // Neither a type nor a readable amount comes with this event; the values from the one before
    // stay on the ad, so coin2.500000 is recorded twice.
    Event("vrk_registerUserDidEarnReward", R"({"adUnitID":"u1","amount":"abc"})");
    Event("vrk_registerDidDismiss", R"({"adUnitID":"u1"})");
    Frames(2);
    EXPECT_EQ(ads._rewardAdCache().size(), 1u);
    Event("vrk_registerdidFailToPresent", R"({"adUnitID":"u1","code":"7","message":"m"})");
    // The failure above used up the last u1 entry, so this dismissal matches nothing, and neither
    // does the next one, for an ad that was not shown.
    Event("vrk_registerDidDismiss", R"({"adUnitID":"u1"})");
    Event("vrk_registerDidDismiss", R"({"adUnitID":"other"})");
    Frames(2);
    EXPECT_TRUE(ads._rewardAdCache().empty());
    EXPECT_EQ(recorder->got,
              (std::vector<std::string>{"shown u1", "earned coin2.500000", "earned coin2.500000",
                                        "closed u1", "failed u17m"}));
    EXPECT_TRUE(Logged("_rewardAdCache Count: 2"));
}

// Show fails without a reply, and also when the outer reply is valid but its inner text is not
// JSON. Neither attempt may leave a cache entry.
TEST_F(AdTest, ShowWithoutAnAdOrUnreadableReplyIsFalse) {
    EXPECT_FALSE(ZendriAd::Show("u1", "p", std::nullopt, false, "x"));
    SdkSimulator::SetReply("ZendriAd", "vrk_show", R"({"code":1,"result":"not json"})");
    EXPECT_FALSE(ZendriAd::Show("u1", "p", std::nullopt, false, "x"));
    EXPECT_TRUE(ZendriAd::Instance()._rewardAdCache().empty());
}

// A tab returns once. The reward ends it and frees the delegate, so the dismissal that follows
// reaches nobody but still has to remove the cache entry, which the reward leaves in place.
TEST_F(AdTest, EarnedThenDismissedReportsOnlyTheReward) {
    ShowReplies("u1");
    Run(R"(Host.AdMobMgr.TabShow("u1", "p", nil, false, "id"):_OnLuaStart(NewTask()))");
    Event("vrk_registerUserDidEarnReward", R"({"adUnitID":"u1","amount":"3"})");
    Event("vrk_registerDidDismiss", R"({"adUnitID":"u1"})");
    Frames(2);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].substr(0, 40), "return {RewardedAd=Zendri.SDK.Ad.Rewarde");
    EXPECT_NE(Calls()[0].find("op=OnUserEarnedReward"), std::string::npos);
    EXPECT_TRUE(ZendriAd::Instance()._rewardAdCache().empty());
    EXPECT_EQ(ZendriAd::Instance().rewardedAdDelegate(), nullptr);
}

// No reply is set for vrk_show, so Show returns false and the tab finishes inside _OnLuaStart,
// without a frame being run.
TEST_F(AdTest, NoAdEndsTheShowAtOnce) {
    Run(R"(Host.AdMobMgr.TabShow("u1", "p", nil, false, "id"):_OnLuaStart(NewTask()))");
    EXPECT_EQ(Calls(), std::vector<std::string>{"return {op=OnNoAd}"});
    EXPECT_TRUE(Logged("[ADMOB]无对应的广告"));
    EXPECT_EQ(ZendriAd::Instance().rewardedAdDelegate(), nullptr);
}

// Stopping a tab before any event takes its delegate away, so a dismissal that arrives later must
// not return into the stopped task.
TEST_F(AdTest, CancelledShowClearsItsDelegate) {
    ShowReplies("u1");
    Run(R"(
        tab = Host.AdMobMgr.TabShow("u1", "p", nil, false, "id")
        tab:_OnLuaStart(NewTask())
    )");
    EXPECT_NE(ZendriAd::Instance().rewardedAdDelegate(), nullptr);
    Run("tab:_OnLuaStop()");
    EXPECT_EQ(ZendriAd::Instance().rewardedAdDelegate(), nullptr);
    Event("vrk_registerDidDismiss", R"({"adUnitID":"u1"})");
    Frames(2);
    EXPECT_TRUE(Calls().empty());
}

// Starting the second show replaces the first one's delegate. Stopping the first may clear the
// delegate only if it is still its own; otherwise the running second show would lose its reward
// event.
TEST_F(AdTest, CancellingAnEarlierShowLeavesTheLaterOnesDelegate) {
    ShowReplies("u1");
    Run(R"(
        first = Host.AdMobMgr.TabShow("u1", "p", nil, false, "a")
        first:_OnLuaStart(setmetatable({ tag = "first" }, TaskClass))
        second = Host.AdMobMgr.TabShow("u1", "p", nil, false, "b")
        second:_OnLuaStart(NewTask())
    )");
    const auto secondDelegate = ZendriAd::Instance().rewardedAdDelegate();
    Run("first:_OnLuaStop()");
    EXPECT_EQ(ZendriAd::Instance().rewardedAdDelegate(), secondDelegate);
    Event("vrk_registerUserDidEarnReward", R"({"adUnitID":"u1"})");
    Frames(2);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_NE(Calls()[0].find("op=OnUserEarnedReward"), std::string::npos);
    EXPECT_EQ(ZendriAd::Instance().rewardedAdDelegate(), nullptr);
}

TEST_F(AdTest, TheEarlierOfTwoRunningShowsHearsNothing) {
    ShowReplies("u1");
    // The first task gets its own onCSReturn, which would add the plain text "first" to the calls
    // and so show up in the count below.
    Run(R"(
        FirstClass = setmetatable({}, { __index = TaskClass })
        FirstClass.__index = FirstClass
        function FirstClass:onCSReturn() calls[#calls + 1] = "first" end
        first = Host.AdMobMgr.TabShow("u1", "p", nil, false, "a")
        first:_OnLuaStart(setmetatable({}, FirstClass))
        Host.AdMobMgr.TabShow("u1", "p", nil, false, "b"):_OnLuaStart(NewTask())
    )");
    // Two dismissals are needed to empty the cache, as each removes one of the two u1 entries;
    // only one of them produces a result.
    Event("vrk_registerDidDismiss", R"({"adUnitID":"u1"})");
    Event("vrk_registerDidDismiss", R"({"adUnitID":"u1"})");
    Frames(2);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_NE(Calls()[0].find("op=OnAdClosed"), std::string::npos);
    EXPECT_TRUE(ZendriAd::Instance()._rewardAdCache().empty());
}

// Sessions are handed out in call order, 4, 5 and 6, and the call without a callback takes one
// too. testDeviceIdentifier appears only in the request that was given dev, and a nil
// mediationInfo is sent as null.
TEST_F(AdTest, StartAndConsentRequests) {
    SdkSimulator::AddAnswer("ZendriAd", "vrk_initialize",
                            SdkSimulator::SessionAnswer(R"({"success":"true","status":"ready"})"));
    SdkSimulator::AddAnswer("ZendriAd", "vrk_gatherConsentInfo",
                            SdkSimulator::SessionAnswer(R"({"errCode":2})"));
    Run(R"(
        got = {}
        local config = Host.Zendri.SDK.Ad.Config()
        config.maxContentRating = 2
        Host.Zendri.SDK.Ad.ZendriAd():StartWithMediationInfo(nil, config, function(ok, status)
            got[#got + 1] = tostring(ok) .. status
        end)
        Host.Zendri.SDK.Ad.ZendriAdConsent.GatherConsentInfo(1, true, "", function(code, message)
            got[#got + 1] = code .. tostring(message)
        end)
        Host.Zendri.SDK.Ad.ZendriAdConsent.RequestConsentInfo(2, false, "dev", nil)
    )");
    EXPECT_EQ(
        OnlyRequest("ZendriAd", "vrk_initialize"),
        R"({"methodName":"vrk_initialize","className":"ZendriAd","args":{"mediationInfo":null,"configuration":{"kAdApplicationMute":false,"kAdApplicationVolume":1,"kAdTagForChildDirectedTreatment":-1,"kAdMaxAdContentRating":2,"kAdRewardedConfigKeyTagForUnderAgeOfConsent":-1}},"registerType":0,"session":4})");
    EXPECT_EQ(
        OnlyRequest("ZendriAd", "vrk_gatherConsentInfo"),
        R"({"methodName":"vrk_gatherConsentInfo","className":"ZendriAd","args":{"debugGeography":1,"tagForUnderAgeOfConsent":true},"registerType":0,"session":5})");
    EXPECT_EQ(
        OnlyRequest("ZendriAd", "vrk_requestConsentInfo"),
        R"({"methodName":"vrk_requestConsentInfo","className":"ZendriAd","args":{"debugGeography":2,"tagForUnderAgeOfConsent":false,"testDeviceIdentifier":"dev"},"registerType":0,"session":6})");
    Frames(2);
    // The text "true" in success arrives as a boolean and the missing errMsg as nil, which gives
    // trueready and 2nil.
    EXPECT_EQ(env_.GetGlobal<std::vector<std::string>>("got"),
              (std::vector<std::string>{"trueready", "2nil"}));
}

TEST_F(AdTest, PreloadAnswersEveryTime) {
    Run(R"(Host.AdMobMgr.TabPreload("u1"):_OnLuaStart(NewTask()))");
    const auto requests = SdkSimulator::Requests("ZendriAd", "vrk_preload");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(*requests[0].registerType, 1);
    EXPECT_NE(requests[0].text.find(R"("args":{"adUnitID":"u1"})"), std::string::npos);
    SdkSimulator::SendSessionAnswer(*requests[0].session,
                                    R"({"result":"{\"adUnitID\":\"u1\",\"preloadedCount\":2}"})",
                                    "Listener");
    Frames(2);
    ASSERT_EQ(Calls().size(), 1u);
    Run(R"(
        last = nil
        Host.Zendri.SDK.Ad.ZendriAd():Preload("u2", function(r) last = r end)
    )");
    const auto second = SdkSimulator::Requests("ZendriAd", "vrk_preload");
    SdkSimulator::SendSessionAnswer(*second.back().session, R"({"result":"bad"})", "Listener");
    Frames(2);
    // An unreadable result still calls the function, with an object whose adUnitID is nil and
    // whose count is 0.
    EXPECT_EQ(Eval<std::string>("return tostring(last.adUnitID) .. last.preloadedCount"), "nil0");
}

// The platform names the status in words; a word that matches no enumerator becomes Unknown and is
// logged.
TEST_F(AdTest, ConsentStatusNamesAndNumbers) {
    SdkSimulator::SetReply("ZendriAd", "vrk_consentStatus", R"({"code":1,"result":"Obtained"})");
    EXPECT_EQ(ZendriAdConsent::ConsentStatus(), ZendriAdConsent::ZDRAdConsentStatus::Obtained);
    SdkSimulator::SetReply("ZendriAd", "vrk_consentStatus", R"({"code":1,"result":"yes"})");
    EXPECT_EQ(ZendriAdConsent::ConsentStatus(), ZendriAdConsent::ZDRAdConsentStatus::Unknown);
    EXPECT_TRUE(Logged("Invalid Enum Value: yes"));
}

// An empty answer counts as errorCode 0 and has no errorMessage at all.
TEST_F(AdTest, ConsentFormsAnswerCodeAndMessage) {
    SdkSimulator::AddAnswer("ZendriAd", "vrk_presentPrivacyOptions",
                            SdkSimulator::SessionAnswer("{}"));
    SdkSimulator::AddAnswer("ZendriAd", "vrk_loadAndPresentIfRequired",
                            SdkSimulator::SessionAnswer(R"({"errCode":3,"errMsg":"no"})"));
    Run(R"(
        Host.AdMobMgr.TabPresentPrivacyOptions():_OnLuaStart(NewTask())
        Host.AdMobMgr.TabLoadAndPresentIfRequired():_OnLuaStart(NewTask())
    )");
    Frames(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"return {errorCode=0}",
                                                 "return {errorCode=3,errorMessage=no}"}));
}

// Of the two HasLoadedAd calls only the one for u1 reaches the platform; the other is false
// although the prepared reply is true. IsPrivacyOptionsRequired has no reply set and is false.
TEST_F(AdTest, SynchronousQueriesAndSettings) {
    SdkSimulator::SetReply("ZendriAd", "vrk_hasLoadedAd", R"({"code":1,"result":true})");
    SdkSimulator::SetReply("ZendriAd", "vrk_canRequestAds", R"({"code":1,"result":true})");
    EXPECT_FALSE(Eval<bool>("return Host.AdMobMgr.HasLoadedAd('')"));
    EXPECT_TRUE(Eval<bool>("return Host.AdMobMgr.HasLoadedAd('u1')"));
    EXPECT_TRUE(Eval<bool>("return Host.Zendri.SDK.Ad.ZendriAdConsent.CanRequestAds()"));
    EXPECT_FALSE(
        Eval<bool>("return Host.Zendri.SDK.Ad.ZendriAdConsent.IsPrivacyOptionsRequired()"));
    // The assigned list goes out as a request and is not kept for reading, so the count here is 0
    // and not 1.
    EXPECT_EQ(Eval<int64_t>(R"(
        local ad = Host.Zendri.SDK.Ad.ZendriAd()
        ad.testDeviceIdentifiers = { "d1" }
        return #ad.testDeviceIdentifiers
    )"),
              0);
    EXPECT_EQ(SdkSimulator::Requests("ZendriAd", "vrk_hasLoadedAd").size(), 1u);
    EXPECT_NE(SdkSimulator::Requests("ZendriAd", "vrk_setTestDeviceIdentifiers")
                  .back()
                  .text.find(R"("args":{"testDeviceIdentifiers":["d1"]})"),
              std::string::npos);
}

}  // namespace
