/*
 * Checks the account module at the level of its bridge traffic: the exact request text each call
 * sends, how immediate replies are read, and how later callbacks reach listeners. Replies and
 * callbacks come from the simulator, and callbacks are delivered as frames run. A recording
 * listener turns each account event into one line, so order and content are compared together.
 * Account listeners are not kept alive by the module, so tests that expect events hold their own
 * shared pointer. Secrets must reach the caller in full but stay out of the log.
 */
#include "sdk/modules/ZendriAccount.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/BridgeFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/bridge/ParamConvert.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

class AccountTest : public BridgeTest {};

// Every event as one line, prefixed with the listener's name.
class RecordingListener final : public IAccountCallback {
public:
    // Keeps a reference to the caller's vector, which therefore has to be declared before the
    // listener and outlive it.
    RecordingListener(std::string name, std::vector<std::string>& out)
        : name_(std::move(name)), out_(out) {}

    void OnAccountCallbackLogin(const std::string& u, const std::string& d,
                                const std::string& a) override {
        Note("login " + u + "," + d + "," + a);
    }
    void OnAccountCallbackReload() override { Note("reload"); }
    void OnAccountCallbackBind(int32_t platform) override {
        Note("bind " + std::to_string(platform));
    }
    void OnAccountCallbackUpdatePassword(const std::string& u, const std::string& d,
                                         const std::string& a) override {
        Note("password " + u + "," + d + "," + a);
    }
    // The code is text here but a number in the next method, so the same JSON field has to be
    // converted differently depending on the action.
    void OnAccountCallbackLoginFail(const std::string& code, const std::string& msg) override {
        Note("fail " + code + "," + msg);
    }
    void OnHikitsugiLoginFailed(int32_t code, const std::string& msg) override {
        Note("hikitsugi " + std::to_string(code) + "," + msg);
    }
    void OnAccountCallbackLoginCanceled() override { Note("cancel"); }
    void OnAccountCallbackExitGame() override { Note("exit"); }

private:
    // The name in front tells which listener was called when two are registered, as in "B reload".
    void Note(const std::string& line) { out_.push_back(name_ + " " + line); }
    std::string name_;
    std::vector<std::string>& out_;
};

// Builds the expected text by hand and not with the module's own JSON writer, so a change in key
// order or spacing shows up. With params null the key is absent, which is not the same as an empty
// object.
std::string Envelope(const char* method, const char* params = nullptr) {
    std::string text =
        std::string(R"({"method_class":"ZendriAccount","method_name":")") + method + "\"";
    if (params) text += std::string(R"(,"method_params":)") + params;
    return text + "}";
}

// The calls and the expected list run in the same order, so a new call must be added at the same
// place in both. Some wire names differ from the C++ ones: ShowForgotPasswordView sends
// vrk_showForgotSafePasswordView, for instance. Enum values go out as numbers, so GameHome becomes
// 3, Apple 21 and Google 10.
TEST_F(AccountTest, EveryRequestByteForByte) {
    const auto none = [](bool, std::optional<ParamTable>) {};
    ZendriAccount::login();
    // Sends the same method as login, but with an empty params object where login has none.
    ZendriAccount::loginWithParam();
    ZendriAccount::showUserCenter();
    ZendriAccount::showBindAccountView();
    ZendriAccount::showSwitchAccountView();
    ZendriAccount::showStartNewGameView();
    ZendriAccount::showAccountDeletedHintDialog();
    ZendriAccount::ShowSafePasswordSettingView();
    ZendriAccount::ShowForgotPasswordView();
    ZendriAccount::showHikitsugiManageView(ZendriHikitsugiOpenScenes::GameHome);
    ZendriAccount::getAccountBindStatus(ZendriAccountPlatform::Apple);
    ZendriAccount::isAccountBind();
    ZendriAccount::GetUserInfo();
    ZendriAccount::GetUserBindPlatformInfo(ZendriAccountPlatform::Google);
    ZendriAccount::GetSafePasswordStatus(none);
    ZendriAccount::CheckSafePassword("pw", none);
    std::vector<std::string> unused;
    // The listener is a temporary and is gone after this statement; only the request it causes
    // matters here.
    ZendriAccount::registerAccountListener(std::make_shared<RecordingListener>("A", unused));
    ZendriAccount::registerGoogleBindListener([](bool, std::string) {});
    ZendriAccount::registerGoogleLoginListener([](bool) {});
    ZendriAccount::unlockGoogleAchievement("ach1");
    ZendriAccount::incrementGoogleAchievement("ach2", 3);
    ZendriAccount::isGoogleAchievementUnlockable();
    ZendriAccount::viewGoogleAchievementInfo();
    ZendriAccount::showGoogleVideoOverlay();
    EXPECT_EQ(RequestTexts(),
              (std::vector<std::string>{
                  Envelope("vrk_login"),
                  Envelope("vrk_login", "{}"),
                  Envelope("vrk_showUserCenter"),
                  Envelope("vrk_showBindAccountView"),
                  Envelope("vrk_showSwitchAccountView"),
                  Envelope("vrk_showStartNewGameView"),
                  Envelope("vrk_showAccountDeletedHintDialog"),
                  Envelope("vrk_showSafePasswordSettingView"),
                  Envelope("vrk_showForgotSafePasswordView"),
                  Envelope("vrk_showHikitsugiManageView", R"({"openScenes":3})"),
                  Envelope("vrk_getAccountBindStatus", R"({"platform":21})"),
                  Envelope("vrk_isAccountBind"),
                  Envelope("vrk_getUserInfo"),
                  Envelope("vrk_getUserBindPlatformInfo", R"({"platform":10})"),
                  Envelope("vrk_getSafePasswordStatus"),
                  Envelope("vrk_checkSafePassword", R"({"password":"pw"})"),
                  Envelope("vrk_setAccountCallBack"),
                  Envelope("vrk_registerGoogleBindLister"),
                  Envelope("vrk_registerGoogleLoginListener"),
                  Envelope("vrk_unlockGoogleAchievement", R"({"achievement":"ach1"})"),
                  Envelope("vrk_incrementGoogleAchievement", R"({"achievement":"ach2","step":3})"),
                  Envelope("vrk_isGoogleAchievementUnlockable"),
                  Envelope("vrk_viewGoogleAchievementInfo"),
                  Envelope("vrk_showGoogleVideoOverlay"),
              }));
}

// A result counts as true whether it comes as a JSON boolean or as the text "true". The third
// query has no reply set, so it gets the default one, which holds no result.
TEST_F(AccountTest, FlagQueriesReadTheirResult) {
    SdkSimulator::SetReply("ZendriAccount", "vrk_getAccountBindStatus",
                           R"({"code":1,"result":true})");
    SdkSimulator::SetReply("ZendriAccount", "vrk_isAccountBind", R"({"code":1,"result":"true"})");
    EXPECT_TRUE(ZendriAccount::getAccountBindStatus(ZendriAccountPlatform::Google));
    EXPECT_TRUE(ZendriAccount::isAccountBind());
    EXPECT_FALSE(ZendriAccount::isGoogleAchievementUnlockable()) << "no result reads false";
}

TEST_F(AccountTest, UserInfoFromAJsonResultAnUnreadableOneOrTheReply) {
    // An expected value of nullopt means that the call returns no table at all, as opposed to an
    // empty one.
    struct Case {
        const char* reply;
        std::optional<ParamTable> expected;
    };
    // A result that is text is parsed again and must hold an object: plain words or an array give
    // nothing. If the result is missing or is not text, the whole reply is returned as the table,
    // code included, and a code of 0 does not prevent that.
    const Case cases[] = {
        {R"({"code":1,"result":"{\"uid\":\"u1\",\"level\":3}"})",
         ParamTable{{"uid", "u1"}, {"level", 3}}},
        {R"({"code":1,"result":"not json"})", std::nullopt},
        {R"({"code":1,"result":"[1,2]"})", std::nullopt},
        {R"({"code":0,"uid":"u2"})", ParamTable{{"code", 0}, {"uid", "u2"}}},
        {R"({"code":1,"result":{"uid":"u3"}})",
         ParamTable{{"code", 1}, {"result", ParamTable{{"uid", "u3"}}}}},
    };
    for (const Case& c : cases) {
        // Both queries get the same reply because they are expected to read it in the same way.
        SdkSimulator::SetReply("ZendriAccount", "vrk_getUserInfo", c.reply);
        SdkSimulator::SetReply("ZendriAccount", "vrk_getUserBindPlatformInfo", c.reply);
        EXPECT_EQ(ZendriAccount::GetUserInfo(), c.expected) << c.reply;
        EXPECT_EQ(ZendriAccount::GetUserBindPlatformInfo(ZendriAccountPlatform::Facebook),
                  c.expected)
            << c.reply;
    }
}

TEST_F(AccountTest, SafePasswordAnswersAreOnceAndThePasswordIsNeverLogged) {
    std::vector<std::string> got;
    // Code 0 makes the request itself report an error, which is logged, yet the callback stays
    // registered and is answered below.
    SdkSimulator::SetReply("ZendriAccount", "vrk_checkSafePassword", R"({"code":0})");
    ZendriAccount::CheckSafePassword("hunter2", [&](bool ok, std::optional<ParamTable> data) {
        got.push_back(std::string(ok ? "ok " : "no ") + (data ? ReadText((*data)["k"]) : "-"));
    });
    ZendriAccount::GetSafePasswordStatus([&](bool ok, std::optional<ParamTable> data) {
        got.push_back(std::string(ok ? "status ok " : "status no ") + (data ? "data" : "-"));
    });
    SdkSimulator::SendNativeCallback(210, R"({"isSuccess":true,"data":{"k":"v"}})");
    // The data is text and not a table, so the callback receives none and notes "-".
    SdkSimulator::SendNativeCallback(209, R"({"isSuccess":false,"data":"text"})");
    // A second answer on key 210, one frame later, finds no callback any more: each was removed
    // after its first use, so got stays at two entries.
    SdkSimulator::SendNativeCallback(210, R"({"isSuccess":true})", 2);
    Frames(3);
    EXPECT_EQ(got, (std::vector<std::string>{"ok v", "status no -"}));
    EXPECT_TRUE(Logged("Orvel call Native Bridge Method error"));
    // The request is logged with the password replaced by asterisks, so both the masked form and
    // the absence of the real one are checked.
    EXPECT_TRUE(Logged(R"("password": "***")"));
    EXPECT_FALSE(Logged("hunter2"));
}

// Each registration adds its own record on key 200, but a record looks up the current listener
// when it fires. With A and B registered, one event therefore reaches B twice and A not at all.
TEST_F(AccountTest, EveryKey200RecordDispatchesToTheLatestListener) {
    std::vector<std::string> got;
    auto a = std::make_shared<RecordingListener>("A", got);
    auto b = std::make_shared<RecordingListener>("B", got);
    ZendriAccount::registerAccountListener(a);
    ZendriAccount::registerAccountListener(b);
    SdkSimulator::SendNativeCallback(200, R"({"action":2})");
    Frames(2);
    EXPECT_EQ(got, (std::vector<std::string>{"B reload", "B reload"}));
    // A's record ends with A.
    a.reset();
    got.clear();
    SdkSimulator::SendNativeCallback(200, R"({"action":6})");
    Frames(2);
    EXPECT_EQ(got, std::vector<std::string>{"B cancel"});
    // Resetting a destroyed its only owner, so the next event drops A's record and a single one is
    // left for B.
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(200), 1u);
    // A listener that is gone counts as none.
    b.reset();
    // The module does not own the listener, so once the last shared pointer is gone there is no
    // current one. The event after that calls nobody and leaves no record behind.
    EXPECT_EQ(ZendriAccount::CurrentListener(), nullptr);
    SdkSimulator::SendNativeCallback(200, R"({"action":6})");
    Frames(2);
    EXPECT_EQ(got, std::vector<std::string>{"B cancel"});
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(200), 0u);
}

TEST_F(AccountTest, EachActionReachesItsOperation) {
    std::vector<std::string> got;
    auto listener = std::make_shared<RecordingListener>("L", got);
    ZendriAccount::registerAccountListener(listener);
    // Besides the actions, these cover loose typing: the platform "10" becomes the number 10, the
    // code 12 becomes text, and the code "13" becomes a number. Data that is missing or not a
    // table gives empty strings.
    const char* answers[] = {
        R"({"action":0,"data":{"userId":"u","deviceId":"d","authId":"a"}})",
        R"({"action":0})",
        R"({"action":1,"data":{"platform":"10"}})",
        R"({"action":2})",
        R"({"action":3,"data":{"userId":"u2","deviceId":"d2","authId":"a2"}})",
        R"({"action":4,"data":{"errorCode":12,"errorMsg":"m"}})",
        R"({"action":5,"data":{"errorCode":"13","errorMsg":"n"}})",
        R"({"action":6})",
        R"({"action":7})",
        R"({"action":9})",
        R"({"action":0,"data":"not a table"})",
    };
    int frame = 1;
    // Each answer gets a frame of its own, 1 to 11, which fixes the order. The counter ends at 12,
    // so the run below goes one frame past the last answer.
    for (const char* answer : answers) SdkSimulator::SendNativeCallback(200, answer, frame++);
    Frames(frame);
    // Eleven answers give ten lines, because action 9 is unsupported and is logged without calling
    // the listener.
    EXPECT_EQ(got,
              (std::vector<std::string>{"L login u,d,a", "L login ,,", "L bind 10", "L reload",
                                        "L password u2,d2,a2", "L fail 12,m", "L hikitsugi 13,n",
                                        "L cancel", "L exit", "L login ,,"}));
    EXPECT_EQ(Lines(Orvel::LogType::Log, "不支持的action").size(), 1u);
    EXPECT_TRUE(Logged(" 不支持的action：9"));
}

TEST_F(AccountTest, AnEmptyListenerChangesNothing) {
    std::vector<std::string> got;
    auto listener = std::make_shared<RecordingListener>("L", got);
    ZendriAccount::registerAccountListener(listener);
    // Drops the request from the valid registration above, so that an empty list below proves the
    // null call sent nothing.
    SdkSimulator::ClearRequests();
    ZendriAccount::registerAccountListener(nullptr);
    EXPECT_TRUE(Logged(" IAccountCallback is null"));
    EXPECT_TRUE(RequestTexts().empty());
    // The earlier listener stays in charge and still has exactly one record, so a null can't be
    // used to unregister.
    EXPECT_EQ(ZendriAccount::CurrentListener(), listener);
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(200), 1u);
}

// The listener receives the real authId while the bridge log shows asterisks. Masking must
// therefore work on the logged text and not on the data passed on.
TEST_F(AccountTest, AuthIdIsMaskedInTheBridgeLog) {
    std::vector<std::string> got;
    auto listener = std::make_shared<RecordingListener>("L", got);
    ZendriAccount::registerAccountListener(listener);
    SdkSimulator::SendNativeCallback(
        200, R"({"action":0,"data":{"userId":"u","deviceId":"d","authId":"tok-secret-9"}})");
    Frames(2);
    EXPECT_EQ(got, std::vector<std::string>{"L login u,d,tok-secret-9"});
    EXPECT_TRUE(Logged(R"("authId": "***")"));
    EXPECT_FALSE(Logged("tok-secret-9"));
}

// Bind answers come on key 203 and login answers on key 204. With the keys swapped the first line
// would start with "login", so the lines show which callback each key reached. The flag is printed
// as a number, which makes a successful bind with user info g read "bind 1g".
TEST_F(AccountTest, GoogleListenersAnswerOnTheirCrossedKeys) {
    std::vector<std::string> got;
    ZendriAccount::registerGoogleBindListener(
        [&](bool ok, std::string info) { got.push_back("bind " + std::to_string(ok) + info); });
    ZendriAccount::registerGoogleLoginListener(
        [&](bool ok) { got.push_back("login " + std::to_string(ok)); });
    SdkSimulator::SendNativeCallback(203, R"({"isSuccess":true,"userInfo":"g"})");
    SdkSimulator::SendNativeCallback(204, R"({"isSuccess":false})", 2);
    Frames(3);
    EXPECT_EQ(got, (std::vector<std::string>{"bind 1g", "login 0"}));
}

}  // namespace
