/*
 * Checks how messages from the native side are parsed and routed to waiting C++ callbacks. There
 * are two routes: answers addressed by key go to NativeAgentManager records, and answers addressed
 * by session go to OrvelAgent callbacks. Tests register a callback, send raw text to the receiver
 * by name, let frames pass, and compare the notes collected in ran. Malformed input must produce
 * an error line and leave the registration in place, while answers to nobody and empty messages
 * are dropped without an error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "native/LuaEnv.h"
#include "sdk/BridgeFixture.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/ParamConvert.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;

namespace {

// Fixture for both routes. The callbacks it hands out capture this and append to ran, so they may
// only run while the fixture is alive.
class Receivers : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Touches both singletons before a test starts, because some tests send a message without
        // having used either of them first.
        NativeAgentManager::Instance();
        OrvelAgent::Instance();
    }

    // A once-only record on the key that notes the "isSuccess" it read.
    void ExpectOnKey(int32_t key) {
        // The record works in two steps: the first lambda reads the flag from the answer and the
        // second runs with the value. If reading fails, the second step is not reached and the
        // record stays. A missing flag reads as false.
        auto record = MakeCallMethodInfo<bool>(
            [](const ParamTable* info, bool& ok) { ok = ReadFlag(Field(info, "isSuccess")); },
            [this, key](bool ok) {
                ran.push_back(std::to_string(key) + (ok ? ":true" : ":false"));
            });
        AddOnceCallback(key, record);
    }
    // A session callback that notes the answer's "args".
    OrvelAgent::Callback Noting() {
        return [this](const ParamTable* args) {
            // "nothing" stands for an answer without args, which arrives as a null pointer.
            ran.push_back(args ? BridgeJson::Write(*args) : "nothing");
        };
    }
    // Sends raw text as the native side would and lets one frame pass so the receiver has handled
    // it on return.
    static void Send(const char* receiver, const char* method, std::string text) {
        SdkSimulator::SendMessage(receiver, method, std::move(text));
        Frames(1);
    }
    static void SendKeyAnswer(std::string text) {
        Send("NativeCallbackManager", "NativeCallback", std::move(text));
    }
    static void SendSessionAnswer(std::string text) {
        Send("SDK2OrvelManager", "SDK2Orvel", std::move(text));
    }

    std::vector<std::string> ran;
};

TEST_F(Receivers, AKeyAnswerArrivesFramesLaterOnTheMainThread) {
    // The answer has to be scripted before the call that triggers it. Its delay of 2 means that
    // nothing has run after the first frame and the record runs on the second.
    SdkSimulator::AddAnswer("ZendriSDK", "vrk_registerSdkInitCallback",
                            SdkSimulator::KeyAnswer(101, R"({"isSuccess":true})", 2));
    ExpectOnKey(101);
    NativeAgentManager::CallNative("ZendriSDK", "vrk_registerSdkInitCallback",
                                   ParamTable{{"callback", 101}});
    Frames(1);
    EXPECT_TRUE(ran.empty());
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"101:true"}));
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(101), 0u);
}

// The key may be text or a number, and a missing one counts as key 0. Null params are accepted,
// and a flag of 1 reads as true.
TEST_F(Receivers, KeysAsTextAsNumberOrMissing) {
    ExpectOnKey(205);
    ExpectOnKey(300);
    ExpectOnKey(0);
    SendKeyAnswer(R"({"method_name":"205","method_params":{}})");
    SendKeyAnswer(R"({"method_name":300,"method_params":{"isSuccess":1}})");
    SendKeyAnswer(R"({"method_params":null})");
    EXPECT_EQ(ran, (std::vector<std::string>{"205:false", "300:true", "0:false"}));
    EXPECT_TRUE(log.errors().empty());
}

// The same answer is sent twice, but the first one ends the session, so the second finds no
// callback and leaves no note.
TEST_F(Receivers, SessionAnswersRunTheirCallbackAndAsyncOnesForgetIt) {
    OrvelAgent::Instance().Register(7, Noting());
    const std::string answer = R"({"session":"7","registerType":"AsyncCallback","args":{"x":1}})";
    SendSessionAnswer(answer);
    SendSessionAnswer(answer);
    EXPECT_EQ(ran, (std::vector<std::string>{R"({"x":1})"}));
    EXPECT_FALSE(OrvelAgent::Instance().IsRegistered(7));
}

TEST_F(Receivers, PaddedAnswersAreDispatchedWithOneWarningEach) {
    // The warnings are still expected below with this log switched off.
    Zendri::SDK::Log::SDKLog::SetLogEnabled(false);
    ExpectOnKey(101);
    OrvelAgent::Instance().Register(7, Noting());
    // The NUL is appended as a character because it would end a plain string literal when
    // converted to std::string.
    SendKeyAnswer(std::string(R"({"method_name":101,"method_params":{"isSuccess":true}})") + '\0');
    // Only the first object is dispatched. The second one after the line break is reported as
    // trailing text and not treated as another answer.
    SendSessionAnswer(
        "{\"session\":\"7\",\"registerType\":\"AsyncCallback\",\"args\":{\"x\":1}}\n"
        "{\"session\":\"7\"}");
    EXPECT_EQ(ran, (std::vector<std::string>{"101:true", R"({"x":1})"}));
    EXPECT_EQ(Lines(Orvel::LogType::Warning, "after the value").size(), 2u);
    EXPECT_TRUE(log.errors().empty());
}

// Four answers are queued and three are heard: the two Listener answers keep the session, the
// AsyncCallback one is delivered and closes it, and the last has nowhere to go.
TEST_F(Receivers, AListenerSessionTakesAnswersUntilOneSaysAsync) {
    for (const char* type : {"Listener", "Listener", "AsyncCallback", "Listener"})
        SdkSimulator::AddAnswer(
            "ZendriChat", "vrk_onMessage",
            SdkSimulator::SessionAnswer(R"({"t":")" + std::string(type) + "\"}", type));
    const ParamTable reply = OrvelAgent::Instance().Orvel2SDK("ZendriChat", "vrk_onMessage", {},
                                                              Noting(), RegisterType::Listener);
    EXPECT_EQ(SdkSimulator::Requests()[0].registerType, 1);
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{R"({"t":"Listener"})", R"({"t":"Listener"})",
                                             R"({"t":"AsyncCallback"})"}));
    EXPECT_FALSE(OrvelAgent::Instance().IsRegistered(0));
}

// A register type may be a name, a number or numeric text, and 5 is accepted although it has no
// name here. Only the 0 at the end closes the session. Blanks around the session number are
// tolerated.
TEST_F(Receivers, RegisterTypesByNameOrAnyNumber) {
    OrvelAgent::Instance().Register(3, Noting());
    SendSessionAnswer(R"({"session":3,"registerType":"5"})");
    SendSessionAnswer(R"({"session":" 3 ","registerType":1})");
    EXPECT_TRUE(OrvelAgent::Instance().IsRegistered(3));
    SendSessionAnswer(R"({"session":"3","registerType":"0"})");
    EXPECT_EQ(ran, (std::vector<std::string>{"nothing", "nothing", "nothing"}));
    EXPECT_FALSE(OrvelAgent::Instance().IsRegistered(3));
}

TEST_F(Receivers, InvalidSessionsAndRegisterTypesAreLoggedAndDropped) {
    // Session 0 is registered on purpose: if a bad session such as "abc" or an empty string were
    // read as 0, this callback would run and the test would notice.
    OrvelAgent::Instance().Register(0, Noting());
    // Each answer is paired with the exact error it must log. Twenty nines exceed the 64-bit
    // range, "0.5" is not a whole number, and the lower-case type name shows that names are
    // matched by case.
    const std::pair<const char*, const char*> answers[] = {
        {R"({"session":"abc","registerType":"AsyncCallback"})", "Invoke cb error: invalid session"},
        {R"({"registerType":"AsyncCallback"})", "Invoke cb error: invalid session"},
        {R"({"session":"","registerType":"AsyncCallback"})", "Invoke cb error: invalid session"},
        {R"({"session":"0.5","registerType":"AsyncCallback"})", "Invoke cb error: invalid session"},
        {R"({"session":"99999999999999999999","registerType":0})",
         "Invoke cb error: invalid session"},
        {R"({"session":{"v":0},"registerType":0})", "Invoke cb error: invalid session"},
        {R"({"session":"0"})", "Invoke cb error: invalid registerType"},
        {R"({"session":"0","registerType":"asynccallback"})",
         "Invoke cb error: invalid registerType"},
        {R"({"session":"0","registerType":[0]})", "Invoke cb error: invalid registerType"},
    };
    for (const auto& [answer, error] : answers) {
        const auto before = log.errors().size();
        SendSessionAnswer(answer);
        const auto errors = log.errors();
        // Exactly one new error per answer. The assertion stops the test here because the next
        // line reads the last element.
        ASSERT_EQ(errors.size(), before + 1) << answer;
        EXPECT_EQ(errors.back(), error) << answer;
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(OrvelAgent::Instance().IsRegistered(0));
}

TEST_F(Receivers, AnswersForUnknownSessionsAreDroppedSilently) {
    SendSessionAnswer(R"({"session":"41","registerType":"AsyncCallback","args":{}})");
    EXPECT_TRUE(log.entries().size() <= 3u);  // the receiver's own "native callback" line
    EXPECT_TRUE(log.errors().empty());
}

// Covers broken JSON, values that are not objects, unusable keys, wrongly typed params and a flag
// that cannot be read. The last kind does find the record, yet must not use it up.
TEST_F(Receivers, MalformedKeyAnswersAreLoggedAndLeaveTheRecordInPlace) {
    ExpectOnKey(101);
    const char* answers[] = {
        "{",
        "[]",
        "null",
        R"("text")",
        R"({"method_name":101,"method_params":[1]})",
        R"({"method_name":101,"method_params":"x"})",
        R"({"method_name":"abc","method_params":{}})",
        R"({"method_name":1e99,"method_params":{}})",
        R"({"method_name":[101],"method_params":{}})",
        R"({"method_name":99999999999999999999})",
        R"({"method_name":101,"method_params":{"isSuccess":"maybe"}})",
        "{\"method_name\":101,\"method_params\":{\"isSuccess\":true}",
    };
    for (const char* answer : answers) {
        const auto before = log.errors().size();
        SendKeyAnswer(answer);
        EXPECT_EQ(log.errors().size(), before + 1) << answer;
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(101), 1u);
    // A valid answer still reaches the record, so surviving the bad ones left it usable and not
    // merely counted.
    SendKeyAnswer(R"({"method_name":101,"method_params":{"isSuccess":true}})");
    EXPECT_EQ(ran, (std::vector<std::string>{"101:true"}));
}

// The session counterpart: bad args are rejected before the callback runs, even with a valid
// session and a type that would close it. The number 1e999 is too large for a double.
TEST_F(Receivers, MalformedSessionAnswersAreLoggedAndKeepTheSession) {
    OrvelAgent::Instance().Register(0, Noting());
    for (const char* answer :
         {"{", "[]", R"("s")", R"({"session":"0","registerType":0,"args":[1]})",
          R"({"session":"0","registerType":0,"args":"x"})",
          R"({"session":1e999,"registerType":0})"}) {
        const auto before = log.errors().size();
        SendSessionAnswer(answer);
        EXPECT_EQ(log.errors().size(), before + 1) << answer;
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(OrvelAgent::Instance().IsRegistered(0));
}

// Key 0 and session 0 are both occupied, because a missing key counts as 0. An empty message
// treated like an empty object would run the record on key 0.
TEST_F(Receivers, EmptyMessagesAreIgnored) {
    ExpectOnKey(0);
    OrvelAgent::Instance().Register(0, Noting());
    SendKeyAnswer("");
    SendSessionAnswer("");
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(log.errors().empty());
}

// An exception from a callback is logged and does not escape into the frame loop. The session is
// kept although the answer is of the closing type, so a callback has to return normally for its
// session to end.
TEST_F(Receivers, ACallbackErrorLeavesTheReceiverAndTheSessionStays) {
    OrvelAgent::Instance().Register(
        0, [](const ParamTable*) { throw std::runtime_error("callback failed"); });
    SendSessionAnswer(R"({"session":"0","registerType":"AsyncCallback"})");
    EXPECT_TRUE(log.HasError("callback failed"));
    EXPECT_TRUE(OrvelAgent::Instance().IsRegistered(0));
}

// Both registrations are tied to the script environment through ScriptLife. After Dispose a late
// answer must not run them, but it does remove them, even the Listener session that would
// otherwise stay open.
TEST_F(Receivers, LateAnswersAfterTheScriptsRestartedTouchNothing) {
    auto env = std::make_unique<Lua::Env>();
    OrvelAgent::Instance().Orvel2SDK("ZendriChat", "vrk_x", {}, Noting(), RegisterType::Listener,
                                     ScriptLife(*env));
    auto record = MakeCallMethodInfoA([this] { ran.push_back("key"); });
    record->Life = ScriptLife(*env);
    AddOnceCallback(700, record);
    env->Dispose();

    SendSessionAnswer(R"({"session":"0","registerType":"Listener","args":{}})");
    SendKeyAnswer(R"({"method_name":700})");
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(log.errors().empty());
    EXPECT_FALSE(OrvelAgent::Instance().IsRegistered(0));
    EXPECT_EQ(NativeAgentManager::Instance().CallbackCount(700), 0u);
}

// Loads an empty scene first, so the answers get through only if the receiver objects are not
// destroyed with the previous scene. The frame after the load gives it time to take effect.
TEST_F(Receivers, ReceiverObjectsSurviveSceneLoads) {
    Orvel::SceneManager::RegisterSceneBuilder("Scenes/Boot", [](Orvel::Scene&) {});
    Orvel::SceneManager::LoadScene("Scenes/Boot");
    Frames(1);
    ExpectOnKey(102);
    OrvelAgent::Instance().Register(0, Noting());
    SendKeyAnswer(R"({"method_name":102})");
    SendSessionAnswer(R"({"session":"0","registerType":"AsyncCallback"})");
    EXPECT_EQ(ran, (std::vector<std::string>{"102:false", "nothing"}));
}

}  // namespace
