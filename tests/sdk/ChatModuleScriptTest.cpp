/*
 * Drives the chat module from Lua and checks the bridge both ways: the JSON requests that script
 * calls send out, and the values that script callbacks get back. Scripts note their events in a
 * global table, which the tests read after running frames to deliver the simulator's answers. The
 * last test disposes the environment and checks that none of its records outlive the next answers.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/HostState.h"
#include "sdk/ScriptBridgeFixture.h"
#include "sdk/SdkRequests.h"
#include "sdk/modules/im/Counter.h"
#include "sdk/modules/im/ZendriIM.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

constexpr const char* kPrelude = R"(
calls = {}
function note(text) calls[#calls + 1] = text end
IM = Host.Zendri.SDK.IM
)";

class ChatModuleScriptTest : public ScriptBridgeTest {
protected:
    ChatModuleScriptTest() : ScriptBridgeTest(kPrelude) {}

    // The counter restarts so that the first per-call key in a test is 10001, which the last test
    // relies on.
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        IM::Counter::ResetForTests();
    }

    // Frames are run after sending so that the callbacks have finished when this returns.
    static void Answer(int32_t key, const std::string& params) {
        SdkSimulator::SendNativeCallback(key, params);
        Frames(2);
    }
};

TEST_F(ChatModuleScriptTest, AScriptListenerGetsTheChatEvents) {
    // A plain table with some of the events serves as the listener. It is passed to Initialize
    // twice, yet each answer must be noted once.
    Run(R"(
        local listener = {}
        function listener:OnInitCompleted() note('init') end
        function listener:OnReceivedLastMessages(mentioned, list)
            note('messages ' .. tostring(mentioned) .. ' ' .. #list .. ' ' .. list[1].Content
                 .. ' ' .. list[1].ChatUIType)
        end
        function listener:OnSelectedConversation(c)
            note('selected ' .. c.TargetId .. ' ' .. c.ConversationType)
        end
        function listener:OpenGamePage(scene, args)
            note('page ' .. tostring(scene == IM.GamePageScene.FriendEntry) .. ' ' .. args.a)
        end
        IM.ZendriIM.Initialize(listener)
        IM.ZendriIM.Initialize(listener)
    )");
    Answer(2308, "{}");
    // Content arrives as Base64 and reaches the script decoded as "hi"; the script reads the first
    // message at index 1, as usual in Lua.
    Answer(1303, R"({"hasMentioned":true,"messages":[{"content":"aGk=","conversationType":1}]})");
    Answer(2307, R"({"targetId":"t","conversationType":1})");
    Answer(2326, R"({"page":"FriendEntry","args":{"a":1}})");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"init", "messages true 1 hi 1", "selected t 1",
                                                 "page true 1"}));
    Run("IM.ZendriIM.Offline()");
    Answer(2308, "{}");
    EXPECT_EQ(Calls().size(), 4u);
}

TEST_F(ChatModuleScriptTest, CallsSendTheirRequestsAndGetTheirAnswers) {
    // The answer is prepared before the call and comes back on the key that the request names, so
    // this call needs no Answer below.
    SdkSimulator::AddAnswer("ZendriIM", "vrk_setOrCancelBlacklist",
                            SdkSimulator::CallbackAnswer(R"({"msg":"done"})"));
    // The arguments choose the StartChat form: a function alone, or an id and a type before it.
    // VersionNumber returns at once, so its note comes first in the list although it is written
    // last.
    Run(R"(
        local Z = IM.ZendriIM
        Z.StartChat(function(ok) note('start ' .. tostring(ok)) end)
        Z.StartChat('t', IM.ChatType.Group, function(ok) note('detail ' .. tostring(ok)) end)
        Z.ShareChat(function(id, t) note('share ' .. id .. ' ' .. t) end)
        Z.SetOrCancelBlacklist('u', true, function(m) note('black ' .. m) end)
        Z.GetConversationListAsync(function(list)
            note('list ' .. #list .. ' ' .. list[1].TargetId)
        end)
        Z.RegisterFriendUpdatedEvent(function(l) note('friends ' .. table.concat(l, ',')) end)
        local content = IM.IMParsedMessageContent()
        content.MainTitle = 'm'
        Z.SendParsedMessageContent('t', 3, 4, content)
        note(Z.VersionNumber())
    )");
    EXPECT_EQ(
        OnlyRequest("ZendriIM", "vrk_startChat"),
        R"({"method_class":"ZendriIM","method_name":"vrk_startChat","method_params":{"animated":false,"callback":2323}})");
    EXPECT_EQ(
        OnlyRequest("ZendriIM", "vrk_shareChatUI"),
        R"({"method_class":"ZendriIM","method_name":"vrk_shareChatUI","method_params":{"conversations":[],"callback":1305}})");
    // The card travels as JSON text inside the JSON request, so its quotes and line breaks are
    // escaped. Of the card's own fields, only the title that was set appears in that text.
    EXPECT_EQ(
        OnlyRequest("ZendriIM", "vrk_parsedMessageContent"),
        R"({"method_class":"ZendriIM","method_name":"vrk_parsedMessageContent","method_params":{"messageId":"3","showContent":"{\n  \"mainTitle\": \"m\"\n}","messageUid":4,"targetId":"t","status":0}})");
    Answer(2323, R"({"success":true})");
    // Answers may carry values as text: "False" here becomes a boolean, and "1" in the next answer
    // becomes a chat type.
    Answer(2325, R"({"success":"False"})");
    Answer(1305, R"({"targetId":"x","conversationType":"1"})");
    Answer(1320, R"({"conversations":[{"targetId":"c"}]})");
    Answer(2319, R"({"friendList":["a","b"]})");
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"5.5.0.1", "black done", "start true", "detail false",
                                        "share x 1", "list 1 c", "friends a,b"}));
}

TEST_F(ChatModuleScriptTest, ScriptRecordsEndWithTheirEnvironment) {
    Run(R"(
        local Z = IM.ZendriIM
        Z.Initialize({OnInitCompleted = function() note('init') end})
        Z.GetConversationListAsync(function() end)
        Z.RegisterFriendUpdatedEvent(function() end)
        Z.RegisterSendMessageListener({OnSent = function() end})
        Z.AddFriend('u', function() end)
        Z.SetOrCancelBlacklist('u', true, function() end)
    )");
    // The global pointer is cleared first, so it does not point to a disposed environment while
    // the frames run.
    HostState::CurrentEnv = nullptr;
    env_.Dispose();
    EXPECT_EQ(IM::ZendriIM::CurrentListener(), nullptr);
    // One key for each call in the script, in the same order; 10001 is the blacklist call's own
    // key. Once-only records and lasting listeners alike must be gone after the answers, without
    // an error line.
    const std::vector<int32_t> keys = {2308, 1320, 2319, 2310, 2318, 10001};
    for (int32_t key : keys) SdkSimulator::SendNativeCallback(key, R"({"friendList":[]})");
    Frames(2);
    for (int32_t key : keys)
        EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(key), 0u) << key;
    EXPECT_TRUE(log.errors().empty());
}

}  // namespace
