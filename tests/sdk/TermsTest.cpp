/*
 * Checks the terms, consent and share wrappers: the exact requests they send, how they read
 * answers, and how long their callbacks live. Agreement listeners on key 801 stay and add up,
 * while the policy terms callback on 800 and the share callbacks on 600 are gone after one answer.
 * The tests also follow a declined agreement through to the application's quit request, and a last
 * test repeats the main paths from Lua.
 */
#include "sdk/modules/ZendriTerms.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "sdk/AccountScriptFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/modules/ZendriCMP.h"
#include "sdk/modules/ZendriShare.h"
#include "sdk/modules/ZendriTermsAndPrivacy.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

class TermsTest : public BridgeTest {};

// Compares the full request log in call order, so the calls and the expected texts must be changed
// together. Enums go out as numbers, for example GameSetting as 3 and Twitter as 2.
TEST_F(TermsTest, EveryRequestByteForByte) {
    ZendriTerms::ShowTermsPrivacyAgreementPage(true);
    ZendriTerms::RegisterTermsPrivacyAgreementCallback([](bool) {});
    ZendriTerms::showPolicyTerms([](bool) {});
    ZendriTerms::hidePolicyTerms();
    ZendriCMP::ShowFirstLayer(ModifySource::GameSetting);
    ZendriCMP::ShowSecondLayer(ModifySource::AutoInit);
    ZendriCMP::IsInEurope();
    ZendriShare::shareLink(ZendriSharePlatform::Twitter, "https://l", "t", "中", "https://i", "n",
                           [](ZendriShareResult) {});
    ZendriShare::sharePhoto(ZendriSharePlatform::More, "/p.png", "n", "c", nullptr);
    EXPECT_EQ(
        RequestTexts(),
        (std::vector<std::string>{
            R"({"method_class":"ZendriTerms","method_name":"vrk_showTermsPrivacyAgreementPage","method_params":{"isForced":true}})",
            R"({"method_class":"ZendriTerms","method_name":"vrk_registerTermsPrivacyAgreementPageCallback"})",
            R"({"method_class":"ZendriTerms","method_name":"vrk_showPolicyTerms"})",
            R"({"method_class":"ZendriTerms","method_name":"vrk_hidePolicyTerms"})",
            R"({"method_class":"ZendriCMP","method_name":"vrk_showFirstLayer","method_params":{"source":3}})",
            R"({"method_class":"ZendriCMP","method_name":"vrk_showSecondLayer","method_params":{"source":1}})",
            R"({"method_class":"ZendriCMP","method_name":"vrk_isInEU"})",
            R"({"method_class":"ZendriShare","method_name":"vrk_shareLink","method_params":{"platform":2,"url":"https://l","title":"t","content":"\u4e2d","imageUrl":"https://i","shareName":"n"}})",
            R"({"method_class":"ZendriShare","method_name":"vrk_sharePhoto","method_params":{"platform":8,"imageLocalPath":"/p.png","shareName":"n","shareContent":"c"}})"}));
    // Two share calls were made, but only shareLink passed a callback. The null one given to
    // sharePhoto must leave no record.
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(600), 1u) << "no callback, no record";
}

TEST_F(TermsTest, InEuropeReadsTheResult) {
    // With no reply set, the query falls back to false.
    EXPECT_FALSE(ZendriCMP::IsInEurope());
    SdkSimulator::SetReply("ZendriCMP", "vrk_isInEU", R"({"code":1,"result":true})");
    EXPECT_TRUE(ZendriCMP::IsInEurope());
}

// Share callbacks share key 600. An answer serves those waiting at that moment, then removes them.
TEST_F(TermsTest, ShareResultsAreOnceAndTakenAsNumbers) {
    std::vector<int32_t> got;
    // Packs the callback's tag and the result into one number: tag 1 with result 2 gives 102.
    const auto note = [&got](int32_t tag) {
        return [&got, tag](ZendriShareResult r) {
            got.push_back(tag * 100 + static_cast<int32_t>(r));
        };
    };
    ZendriShare::sharePhoto(ZendriSharePlatform::Facebook, "/a", "n", "c", note(1));
    SdkSimulator::SendNativeCallback(600, R"({"result":2})");
    // Delivers the first answer before the next shares start, so that only callback 1 hears it.
    Frames(2);
    ZendriShare::shareLink(ZendriSharePlatform::Facebook, "u", "t", "c", "i", "n", note(2));
    ZendriShare::sharePhoto(ZendriSharePlatform::Facebook, "/b", "n", "c", note(3));
    // 42 must come through unchanged, and it reaches both waiting callbacks as 242 and 342. Had
    // they stayed, the later 0 would have added 200 and 300.
    SdkSimulator::SendNativeCallback(600, R"({"result":42})");
    SdkSimulator::SendNativeCallback(600, R"({"result":0})", 2);
    Frames(3);
    EXPECT_EQ(got, (std::vector<int32_t>{102, 242, 342}));
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(600), 0u);
}

TEST_F(TermsTest, AgreementListenersAccumulateAndAnEmptyOneIsAnError) {
    std::vector<bool> got;
    ZendriTerms::RegisterTermsPrivacyAgreementCallback([&](bool agree) { got.push_back(agree); });
    ZendriTerms::RegisterTermsPrivacyAgreementCallback([&](bool agree) { got.push_back(agree); });
    // Forgets the requests of the two valid registrations, so the check for an empty list below
    // concerns the null one alone.
    SdkSimulator::ClearRequests();
    ZendriTerms::RegisterTermsPrivacyAgreementCallback(nullptr);
    EXPECT_EQ(Lines(Orvel::LogType::Error, "RegisterTermsPrivacyAgreementCallback callback is null")
                  .size(),
              1u);
    EXPECT_TRUE(RequestTexts().empty());
    // Sent as the string "true", which must be read as a boolean. Both listeners hear it, and the
    // refused null one left nothing to call.
    SdkSimulator::SendNativeCallback(801, R"({"isAgree":"true"})");
    Frames(2);
    EXPECT_EQ(got, (std::vector<bool>{true, true}));
    // With the log switched off, a second null registration must add no line, so the count stays
    // at the 1 from before.
    Log::SDKLog::SetLogEnabled(false);
    ZendriTerms::RegisterTermsPrivacyAgreementCallback(nullptr);
    EXPECT_EQ(Lines(Orvel::LogType::Error, "callback is null").size(), 1u)
        << "the bridge's error log follows its switch";
}

// The second answer says false, so a callback that stayed would have added a second entry.
TEST_F(TermsTest, PolicyTermsAnswerOnce) {
    std::vector<bool> got;
    ZendriTerms::showPolicyTerms([&](bool agree) { got.push_back(agree); });
    SdkSimulator::SendNativeCallback(800, R"({"isAgree":true})");
    SdkSimulator::SendNativeCallback(800, R"({"isAgree":false})", 2);
    Frames(3);
    EXPECT_EQ(got, std::vector<bool>{true});
}

// Each registration adds its own handler, and the handlers stay after an answer. The agreement
// therefore changes nothing, and the refusal after it still reaches both, giving two quit lines in
// the log.
TEST_F(TermsTest, ADeclinedAgreementQuitsOncePerHandlerAsked) {
    ZendriTermsAndPrivacy::RegisterTermsPrivacyAgreementCallback();
    ZendriTermsAndPrivacy::RegisterTermsPrivacyAgreementCallback();
    SdkSimulator::SendNativeCallback(801, R"({"isAgree":true})");
    Frames(2);
    EXPECT_FALSE(Orvel::Application::isQuitRequested());
    EXPECT_FALSE(Logged("执行退出游戏"));
    SdkSimulator::SendNativeCallback(801, R"({"isAgree":false})");
    Frames(2);
    EXPECT_TRUE(Orvel::Application::isQuitRequested());
    EXPECT_EQ(Lines(Orvel::LogType::Log, "执行退出游戏").size(), 2u);
}

// Needs the script environment on top of what TermsTest uses, so it has a fixture of its own.
class TermsScriptTest : public AccountScriptTest {};

TEST_F(TermsScriptTest, ScriptsShareAndDecide) {
    // The nil registration must not stop the chunk: it is logged as an error and the calls after
    // it still run. The last line adds the quitting handler to the same key as the script's
    // listener.
    Run(R"(
        local SDK = Host.Zendri.SDK
        SDK.ZendriShare.sharePhoto(SDK.ZendriSharePlatform.Instagram, "/x.png", "n", "c",
                                   function(r) shared = r end)
        SDK.ZendriTerms.RegisterTermsPrivacyAgreementCallback(function(agree) agreed = agree end)
        SDK.ZendriTerms.RegisterTermsPrivacyAgreementCallback(nil)
        SDK.ZendriCMP.ShowFirstLayer(SDK.ModifySource.GameSetting)
        Host.ZendriTermsAndPrivacy.RegisterTermsPrivacyAgreementCallback()
    )");
    EXPECT_EQ(
        OnlyRequest("ZendriCMP", "vrk_showFirstLayer"),
        R"({"method_class":"ZendriCMP","method_name":"vrk_showFirstLayer","method_params":{"source":3}})");
    EXPECT_TRUE(Logged("RegisterTermsPrivacyAgreementCallback callback is null"));
    SdkSimulator::SendNativeCallback(600, R"({"result":2})");
    // One refusal serves two listeners: it sets agreed to false in the script and makes the host
    // handler request the quit.
    SdkSimulator::SendNativeCallback(801, R"({"isAgree":false})");
    Frames(2);
    EXPECT_TRUE(Eval<bool>("return shared == Host.Zendri.SDK.ZendriShareResult.Cancel"));
    EXPECT_FALSE(Eval<bool>("return agreed"));
    EXPECT_TRUE(Orvel::Application::isQuitRequested());
}

}  // namespace
