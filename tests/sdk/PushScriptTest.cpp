/*
 * Runs Lua snippets against the push module and the local notification manager and checks what
 * crosses the bridge both ways. A script's calls show up as request text recorded by the
 * simulator. Native answers go in by numeric key and reach the script's functions only once frames
 * advance. The scripts record what they heard through note, and the C++ side compares that list in
 * order. The last tests call the manager singleton straight from Lua and look at its requests, its
 * log lines and its id list.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/HostState.h"
#include "platform/AndroidUtils.h"
#include "sdk/ScriptBridgeFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/modules/AppNotification.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;
using Zendri::SDK::KIV::AppNotification;

namespace {

// Both names are Lua globals, so a later Run in the same test still finds them and appends after
// the earlier notes.
constexpr const char* kPrelude = R"(
calls = {}
function note(text) calls[#calls + 1] = text end
)";

class PushScriptTest : public ScriptBridgeTest {
protected:
    PushScriptTest() : ScriptBridgeTest(kPrelude) {}

    void SetUp() override {
        ScriptBridgeTest::SetUp();
        Platform::AndroidUtils::ResetForTests();
        // The clock is process-wide state, so it is fixed here for repeatable fire dates and
        // TearDown takes this lambda out again.
        AppNotification::SetClock([] { return int64_t{1700000000}; });
    }
    void TearDown() override {
        AppNotification::SetClock(nullptr);
        Platform::AndroidUtils::ResetForTests();
        ScriptBridgeTest::TearDown();
    }
};

TEST_F(PushScriptTest, SwitchCallbacksGetTheListAndTheError) {
    Run(R"(
        local P = Host.Zendri.SDK.ZendriPush
        P.getPushSwitch(function(list)
            note('list ' .. #list .. ' ' .. list[1].type .. ' ' .. tostring(list[1].status))
        end, function(e) note('get ' .. e.errorCode .. '/' .. e.errorMsg) end)
        P.setPushSwitch('chat', true, function() note('set') end,
                        function(e) note('set ' .. e.errorCode) end)
    )");
    EXPECT_EQ(
        OnlyRequest("ZendriPush", "vrk_setPushSwitch"),
        R"({"method_class":"ZendriPush","method_name":"vrk_setPushSwitch","method_params":{"type":"chat","status":true}})");
    // The list answer uses up only the get's success record on 1101. Its failure record stays on
    // 1103, which the set shares, so the one error answer below gives both "get 9/no" and "set 9".
    SdkSimulator::SendNativeCallback(1101, R"({"list":[{"type":"chat","status":false}]})");
    // The trailing 2 delivers this answer a frame after the list, which fixes the order of the
    // notes.
    SdkSimulator::SendNativeCallback(1103, R"({"errorCode":9,"errorMsg":"no"})", 2);
    Frames(3);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"list 1 chat false", "get 9/no", "set 9"}));
    Run(R"(Host.Zendri.SDK.ZendriPush.getPushSwitch(function(list) note(tostring(list)) end))");
    // An object in place of the array still counts as success, and the script receives nil instead
    // of a list.
    SdkSimulator::SendNativeCallback(1101, R"({"list":{"type":"chat"}})");
    Frames(2);
    EXPECT_EQ(Calls().back(), "nil");
}

TEST_F(PushScriptTest, AuthorizationStateAndListenersFromScripts) {
    // The state is returned by the call itself, so the reply must be in place before the script
    // runs and no frames are needed.
    SdkSimulator::SetReply("ZendriPush", "vrk_pushAuthorizationState", R"({"code":1,"result":2})");
    EXPECT_TRUE(
        Eval<bool>("return Host.Zendri.SDK.ZendriPush.pushAuthorizationState() == "
                   "Host.Zendri.SDK.ZendriPushAuthorizationStatus.RestrictedOpenSetting"));
    Run(R"(
        local P = Host.Zendri.SDK.ZendriPush
        P.registerForPushNotifications(function(granted) note('granted ' .. tostring(granted)) end)
        P.registerDidReceiveMessageListener(function(action, data) note(action .. ' ' .. data.k) end)
        assert(Host.Zendri.SDK.ZendriPush() ~= nil)
    )");
    SdkSimulator::SendNativeCallback(504, R"({"granted":true})");
    SdkSimulator::SendNativeCallback(1100, R"({"action":"open","data":{"k":"v"}})");
    Frames(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"granted true", "open v"}));
}

TEST_F(PushScriptTest, ScriptRecordsEndWithTheirEnvironment) {
    Run(R"(
        local P = Host.Zendri.SDK.ZendriPush
        P.registerForPushNotifications(function() end)
        P.registerDidReceiveMessageListener(function() end)
        P.getPushSwitch(function() end, function() end)
        P.setPushSwitch('chat', true, function() end, function() end)
    )");
    // Cleared before Dispose so that the global does not point at a disposed environment.
    HostState::CurrentEnv = nullptr;
    env_.Dispose();
    // The listeners on 504 and 1100 would normally outlive an answer. With their environment gone,
    // these records must vanish too, without running and without an error.
    for (int32_t key : {504, 1100, 1101, 1102, 1103})
        SdkSimulator::SendNativeCallback(key, R"({"list":[]})");
    Frames(2);
    for (int32_t key : {504, 1100, 1101, 1102, 1103})
        EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(key), 0u) << key;
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(PushScriptTest, ManagerThroughTheSingleton) {
    Run(R"(
        local N = Host.Zendri.SDK.KIV.AppNotification.Instance
        N:Initialize()
        N:AddNotification(4, 't', 'm', 60, 0, false)
        N:AddNotification(4, 't', 'm', 30, 0, false)
        N:SearchNotification({4})
        N:RemoveNotification(nil)
        N:RemoveNotificationWithLuaTable({5, 9})
        ids = N.NotificationIdList
        N:OnSuccess()
        N:OnError('full')
        N:OnReceived(3, {k = 1})
        N:OnCompleted({{id = 1}})
        N:UnInit()
    )");
    EXPECT_EQ(Platform::AndroidUtils::NotificationClears(), 1);
    // Adding id 4 twice lists it once, and RemoveNotification(nil) leaves it listed.
    EXPECT_EQ(env_.GetGlobal<std::vector<int32_t>>("ids"), std::vector<int32_t>{4});
    const auto removals = RequestTexts("ZendriLoalPush", "vrk_removeLocalPush");
    ASSERT_EQ(removals.size(), 2u);
    // A nil argument travels as an empty array, not as null or a missing field.
    EXPECT_NE(removals[0].find(R"("args":{"notificationIds":[],"type":0})"), std::string::npos);
    EXPECT_NE(removals[1].find(R"("args":{"notificationIds":[5,9],"type":0})"), std::string::npos);
    EXPECT_EQ(RequestTexts("ZendriLoalPush", "vrk_appendLocalPushContent").size(), 2u);
    for (const char* line :
         {"OnError: Add OnSuccess", "OnError:full", "OnReceived: 3", "search OnCompleted:"})
        EXPECT_TRUE(Logged(line)) << line;
}

TEST_F(PushScriptTest, RemovalTableTakesOnlyIntegerKeys) {
    Run(R"(Host.Zendri.SDK.KIV.AppNotification.Instance:RemoveNotificationWithLuaTable(
        {[1] = 5, [2.5] = 6, name = 7, [3] = 9}))");
    // Keys 2.5 and name are skipped, while 1 and 3 count despite the gap. Lua does not fix the
    // traversal order of a table, so either order passes.
    const std::string only = OnlyRequest("ZendriLoalPush", "vrk_removeLocalPush");
    EXPECT_TRUE(only.find(R"("notificationIds":[5,9])") != std::string::npos ||
                only.find(R"("notificationIds":[9,5])") != std::string::npos)
        << only;
    EXPECT_NE(
        ErrorOf(R"(Host.Zendri.SDK.KIV.AppNotification.Instance:RemoveNotificationWithLuaTable(
        {5, 'x'}))"),
        "");
    // 2^40 is 1099511627776, beyond the int32_t maximum of 2147483647, and raises an error instead
    // of being truncated.
    EXPECT_NE(
        ErrorOf(R"(Host.Zendri.SDK.KIV.AppNotification.Instance:RemoveNotificationWithLuaTable(
        {5, 2^40}))"),
        "");
    // Still the one request from the first call: a bad value stops the whole removal, even though
    // the valid 5 comes before it.
    EXPECT_EQ(RequestTexts("ZendriLoalPush", "vrk_removeLocalPush").size(), 1u);
}

}  // namespace
