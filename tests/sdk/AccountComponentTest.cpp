/*
 * Runs the account component against the simulated SDK with a script environment attached, and
 * follows events from native callback to script message. Creating the component registers it as
 * the account listener; events on key 200 then update its static user fields and send numbered
 * messages, which the scripts collect as text. A login also starts listening for unread counts,
 * which pass on as messages of their own. Other tests cover restart, quitting, creation by type
 * name and listeners written in script. Messages get through only while the current script
 * environment is set.
 */
#include "sdk/game/Account.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/ComponentFactory.h"
#include "engine/GameObject.h"
#include "sdk/AccountScriptFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/modules/ZendriAccount.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

class AccountComponentTest : public AccountScriptTest {
protected:
    // The returned pointer is not owned: the component belongs to its GameObject and dies with it.
    Game::Account* MakeAccount() {
        return Orvel::GameObject::Create("Account")->AddComponent<Game::Account>();
    }
    // The frame is a delay counted from now, so events sent with rising values arrive one per
    // frame in a known order.
    static void Event(const std::string& params, int32_t frame = 1) {
        SdkSimulator::SendNativeCallback(200, params, frame);
    }
};

// First in the suite: nothing has logged in yet in this process.
TEST_F(AccountComponentTest, BeforeAnyLoginTheUserIdIsMinusOne) {
    // Both fields are static and outlive any one component. The next test leaves "" in the user id
    // and not "-1", so this check holds only before it.
    EXPECT_EQ(Game::Account::kUserId, "-1");
    EXPECT_EQ(Game::Account::kdeviceId, "");
}

constexpr const char* kLogin =
    R"({"action":0,"data":{"userId":"u7","deviceId":"d7","authId":"secret-auth"}})";

TEST_F(AccountComponentTest, AccountEventsBecomeMessages) {
    SdkSimulator::SetReply("ZendriAccount", "vrk_getAccountBindStatus",
                           R"({"code":1,"result":true})");
    Game::Account* account = MakeAccount();
    // No frame has run yet, so the listener is registered while the component is being added.
    EXPECT_EQ(OnlyRequest("ZendriAccount", "vrk_setAccountCallBack"),
              R"({"method_class":"ZendriAccount","method_name":"vrk_setAccountCallBack"})");
    Event(kLogin, 1);
    Event(R"({"action":0})", 2);
    Event(R"({"action":4,"data":{"errorCode":"E","errorMsg":"m"}})", 3);
    Event(R"({"action":6})", 4);
    Event(R"({"action":2})", 5);
    Event(R"({"action":9})", 6);
    Event(R"({"action":1,"data":{"platform":2}})", 7);
    Event(R"({"action":3})", 8);
    Event(R"({"action":5})", 9);
    Frames(10);
    // Nine events give five messages. A login without data still counts as a success, with empty
    // fields, and the reload carries no table, hence "8:nil". Actions 1, 3 and 5 send nothing, and
    // the unsupported 9 is just logged.
    EXPECT_EQ(Received(), (std::vector<std::string>{
                              "7:{authId=secret-auth,deviceId=d7,status=success,userId=u7}",
                              "7:{authId=,deviceId=,status=success,userId=}", "7:{status=fail}",
                              "7:{status=cancel}", "8:nil"}));
    EXPECT_TRUE(Logged(" 不支持的action：9"));
    EXPECT_FALSE(Logged("secret-auth")) << "the scripts get authId, the log does not";
    EXPECT_EQ(Game::Account::kUserId, "");
    EXPECT_EQ(Game::Account::kdeviceId, "");
    EXPECT_EQ(account->isGCBind, "是否绑定GC:True");
    // The bind status is asked for twice over the nine events, each time with platform 10, the
    // number Google is sent as.
    EXPECT_EQ(
        RequestTexts("ZendriAccount", "vrk_getAccountBindStatus"),
        std::vector<std::string>(
            2,
            R"({"method_class":"ZendriAccount","method_name":"vrk_getAccountBindStatus","method_params":{"platform":10}})"));
    EXPECT_FALSE(Orvel::Application::isQuitRequested());
}

TEST_F(AccountComponentTest, LoginKeepsTheUserAndListensForUnreadReplies) {
    MakeAccount();
    Event(kLogin);
    Frames(2);
    EXPECT_EQ(Game::Account::kUserId, "u7");
    EXPECT_EQ(Game::Account::kdeviceId, "d7");
    EXPECT_EQ(OnlyRequest("ZendriFAQ", "vrk_setUnreadMessageBlock"),
              R"({"method_class":"ZendriFAQ","method_name":"vrk_setUnreadMessageBlock"})");
    SdkSimulator::SendNativeCallback(400, R"({"isSuccess":false,"unreadCount":4})");
    SdkSimulator::SendNativeCallback(400, R"({"isSuccess":true,"unreadCount":5})", 2);
    Frames(3);
    // The failed answer with count 4 is logged but never reaches the scripts, so the two messages
    // are the login and this one.
    EXPECT_EQ(Received().back(), "32:{unreadCount=5}");
    EXPECT_EQ(Received().size(), 2u);
    EXPECT_TRUE(Logged("unreadCount4"));
    // A second login adds a second listener: each answer now counts twice.
    Event(kLogin);
    // The delay of 2 lets the login in frame 1 add its listener first. The total is then 2 earlier
    // messages, the second login and this answer twice, which makes 5.
    SdkSimulator::SendNativeCallback(400, R"({"isSuccess":true,"unreadCount":1})", 2);
    Frames(3);
    const std::vector<std::string> all = Received();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3], "32:{unreadCount=1}");
    EXPECT_EQ(all[4], "32:{unreadCount=1}");
}

// Two queries send two requests, but a single answer on key 401 serves both waiting callbacks,
// giving two messages. Without a script environment the answer is still handled and logged, and no
// message goes out.
TEST_F(AccountComponentTest, TheUnreadQueryIsOnceAndNeedsScripts) {
    Game::Account::GetFaqUnreadMessage();
    Game::Account::GetFaqUnreadMessage();
    EXPECT_EQ(RequestTexts("ZendriFAQ", "vrk_getFaqUnreadMessage").size(), 2u);
    SdkSimulator::SendNativeCallback(401, R"({"isSuccess":true,"unreadCount":2})");
    Frames(2);
    EXPECT_EQ(Received(), std::vector<std::string>(2, "32:{unreadCount=2}"));
    HostState::CurrentEnv = nullptr;
    Game::Account::GetFaqUnreadMessage();
    SdkSimulator::SendNativeCallback(401, R"({"isSuccess":true,"unreadCount":3})");
    Frames(2);
    EXPECT_EQ(Received().size(), 2u);
    EXPECT_TRUE(Logged("unreadCount3"));
}

TEST_F(AccountComponentTest, ARestartLeavesNoDuplicateAndNoCallIntoTheOldAccount) {
    Game::Account* first = MakeAccount();
    Event(kLogin);
    Frames(2);
    // From here on the first pointer is dangling and must not be used.
    Orvel::Object::DestroyImmediate(first->gameObject());
    Frames(1);
    MakeAccount();
    Event(kLogin);
    Frames(2);
    SdkSimulator::SendNativeCallback(400, R"({"isSuccess":true,"unreadCount":8})");
    Frames(2);
    EXPECT_EQ(Received(), (std::vector<std::string>{
                              "7:{authId=secret-auth,deviceId=d7,status=success,userId=u7}",
                              "7:{authId=secret-auth,deviceId=d7,status=success,userId=u7}",
                              "32:{unreadCount=8}"}));
    // One record per key shows that the destroyed component took its callbacks with it. Had the
    // old ones stayed, the unread count would have come twice, as it does after a second login on
    // a single component.
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(200), 1u);
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(400), 1u);
}

TEST_F(AccountComponentTest, ExitGameQuitsTheEngine) {
    MakeAccount();
    Event(R"({"action":7})");
    Frames(1);
    EXPECT_TRUE(Orvel::Application::isQuitRequested());
}

TEST_F(AccountComponentTest, ASceneFileCarriesItByItsTypeName) {
    // The factory finds the component by its type name, so it has to be registered before Create
    // is called.
    RegisterAccountComponent();
    Orvel::GameObject* object = Orvel::GameObject::Create("FromScene");
    auto* made = Orvel::ComponentFactory::Create(object, "Zendri.SDK.Game.Account");
    EXPECT_NE(dynamic_cast<Game::Account*>(made), nullptr);
    // The cast to the interface matters: that base may sit at another address than the component
    // itself, and the listener is held as an interface pointer.
    EXPECT_EQ(ZendriAccount::CurrentListener().get(),
              static_cast<IAccountCallback*>(dynamic_cast<Game::Account*>(made)));
}

TEST_F(AccountComponentTest, ScriptListenersAndTheirLife) {
    // The script function stores its arguments only if self is the registered table, so the later
    // check on got also covers how the method is called. Registering nil is logged and leaves the
    // first listener in place.
    Run(R"(
        listener = {}
        function listener:OnAccountCallbackLogin(u, d, a) got = self == listener and u .. d .. a end
        Host.Zendri.SDK.ZendriAccount.registerAccountListener(listener)
        Host.Zendri.SDK.ZendriAccount.registerAccountListener(nil)
    )");
    EXPECT_TRUE(Logged(" IAccountCallback is null"));
    Event(kLogin);
    Frames(2);
    EXPECT_EQ(Eval<std::string>("return got"), "u7d7secret-auth");
    EXPECT_NE(Eval<std::string>("return tostring(Host.Zendri.SDK.ZendriAccount())"), "");
    // This listener has no reload function. The event is logged and does not raise a script error.
    Event(R"({"action":2})");
    Frames(2);
    EXPECT_TRUE(Logged("the listener has no function OnAccountCallbackReload"));
    // The shared pointer to the environment is cleared before the environment goes, so no later
    // message can try to use a disposed one. The script listener then counts as gone, and its
    // record on key 200 disappears too.
    HostState::CurrentEnv = nullptr;
    env_.Dispose();
    EXPECT_EQ(ZendriAccount::CurrentListener(), nullptr);
    Event(kLogin);
    Frames(2);
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(200), 0u);
}

}  // namespace
