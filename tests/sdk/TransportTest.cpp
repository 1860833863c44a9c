/*
 * Checks both ways a request travels to the platform SDK: CallNative on NativeAgentManager, and
 * Orvel2SDK on OrvelAgent, whose envelope also carries a register type and a session number. A
 * test first tells SdkSimulator what to reply or how to fail, then makes the call, then compares
 * the recorded request texts, the returned table and the captured log lines. The session counter,
 * the recorded requests and the log are shared state, and the expected session numbers hold only
 * if a test starts counting at 0.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/AndroidJavaClass.h"
#include "sdk/BridgeFixture.h"
#include "sdk/bridge/HashtablePool.h"
#include "sdk/bridge/ParamConvert.h"

using namespace Zendri::SDK;
using Platform::SdkSimulator;
using Zendri::SDK::Log::SDKLog;

namespace {

class Transports : public BridgeTest {
protected:
    // Keeps the order in which the requests were recorded, so comparing the whole vector also
    // proves their order and that nothing else was sent.
    static std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& request : SdkSimulator::Requests()) texts.push_back(request.text);
        return texts;
    }
    // Drops its answer but is still a real callable, so the session it is passed with counts as
    // registered.
    static OrvelAgent::Callback Ignore() {
        return [](const ParamTable*) {};
    }
};

// Whole strings are compared, so member order, escapes and number formats are all fixed here.
// Members keep the order they have in the table, non-ASCII characters become lowercase Unicode
// escapes, and 1e20 is written as 1E+20.
TEST_F(Transports, CallbackKeyEnvelopesByteForByte) {
    NativeAgentManager::CallNative("ZendriSDK", "vrk_reline");
    NativeAgentManager::CallNative("ZendriSDK", "vrk_registerSdkInitCallback",
                                   ParamTable{{"callback", 101}});
    // A nullptr inside the table stays as a member with the value null, unlike an empty ParamValue
    // in place of the whole table.
    NativeAgentManager::CallNative("ZendriEventReport", "vrk_reportEvent",
                                   ParamTable{{"eventName", "登录"},
                                              {"quote", "a\"b\\"},
                                              {"flag", true},
                                              {"ratio", 0.5},
                                              {"big", 1e20},
                                              {"none", nullptr},
                                              {"list", ParamList{"x", 2}}});
    // Nothing as the parameter leaves the member out, as no parameter does.
    NativeAgentManager::CallNative("ZendriSDK", "vrk_getSdkStatus", ParamValue());
    EXPECT_EQ(
        Texts(),
        (std::vector<std::string>{
            R"({"method_class":"ZendriSDK","method_name":"vrk_reline"})",
            R"({"method_class":"ZendriSDK","method_name":"vrk_registerSdkInitCallback","method_params":{"callback":101}})",
            R"({"method_class":"ZendriEventReport","method_name":"vrk_reportEvent","method_params":{"eventName":"\u767b\u5f55","quote":"a\"b\\","flag":true,"ratio":0.5,"big":1E+20,"none":null,"list":["x",2]}})",
            R"({"method_class":"ZendriSDK","method_name":"vrk_getSdkStatus"})"}));
}

// The three calls take sessions 0, 1 and 2, so a number is used up even by the last one, which has
// no callback. Empty arguments are still written as an empty args object, where the other envelope
// drops its parameter member.
TEST_F(Transports, SessionEnvelopesByteForByteWithBothRegisterTypes) {
    OrvelAgent& agent = OrvelAgent::Instance();
    agent.Orvel2SDK("ZendriChat", "vrk_getGroups", ParamTable{{"uid", "中"}}, Ignore(),
                    RegisterType::AsyncCallback);
    agent.Orvel2SDK("ZendriChat", "vrk_onMessage", {}, Ignore(), RegisterType::Listener);
    // Any register type other than AsyncCallback travels as 1.
    agent.Orvel2SDK("ZendriAd", "vrk_show", {}, nullptr, static_cast<RegisterType>(7));
    EXPECT_EQ(
        Texts(),
        (std::vector<std::string>{
            R"({"methodName":"vrk_getGroups","className":"ZendriChat","args":{"uid":"\u4e2d"},"registerType":0,"session":0})",
            R"({"methodName":"vrk_onMessage","className":"ZendriChat","args":{},"registerType":1,"session":1})",
            R"({"methodName":"vrk_show","className":"ZendriAd","args":{},"registerType":1,"session":2})"}));
}

// An empty class or method name ends the call early with an empty table: nothing is sent,
// registered or counted.
TEST_F(Transports, ARequestWithoutClassOrMethodTakesNoSession) {
    OrvelAgent& agent = OrvelAgent::Instance();
    bool called = false;
    EXPECT_TRUE(agent
                    .Orvel2SDK(
                        "", "vrk_x", {}, [&](const ParamTable*) { called = true; },
                        RegisterType::AsyncCallback)
                    .empty());
    EXPECT_TRUE(agent.Orvel2SDK("ZendriChat", "", {}, Ignore(), RegisterType::Listener).empty());
    EXPECT_TRUE(SdkSimulator::Requests().empty());
    EXPECT_FALSE(agent.IsRegistered(0));
    // The first complete call afterwards gets session 0, which it could not if the two refused
    // calls had used up numbers.
    const ParamTable reply =
        agent.Orvel2SDK("ZendriChat", "vrk_x", {}, Ignore(), RegisterType::AsyncCallback);
    EXPECT_EQ(reply["session"], ParamValue("0"));
    EXPECT_TRUE(agent.IsRegistered(0));
}

// A reply with code 0 is logged as an error, yet its table is still returned, so a caller that
// cares about the code has to look at it.
TEST_F(Transports, RepliesComeBackWhateverTheirCode) {
    SdkSimulator::SetReply("ZendriSDK", "vrk_getSdkStatus", R"({"code":0,"result":3})");
    const ParamTable reply = NativeAgentManager::CallNative("ZendriSDK", "vrk_getSdkStatus");
    EXPECT_EQ(ReadInt(reply["result"]), 3);
    EXPECT_EQ(Lines(Orvel::LogType::Error),
              (std::vector<std::string>{
                  "Orvel call Native Bridge Method error. 错误参数: "
                  R"({"method_class":"ZendriSDK","method_name":"vrk_getSdkStatus"}. Code: 0)"}));
}

TEST_F(Transports, AReplyWithoutCodeIsLoggedAsCodeZero) {
    SdkSimulator::SetReply("ZendriChat", "vrk_x", R"({"result":"r"})");
    const ParamTable reply = OrvelAgent::Instance().Orvel2SDK("ZendriChat", "vrk_x", {}, Ignore(),
                                                              RegisterType::Listener);
    EXPECT_EQ(reply["result"], ParamValue("r"));
    EXPECT_EQ(
        Lines(Orvel::LogType::Error),
        (std::vector<std::string>{
            "错误参数 "
            R"({"methodName":"vrk_x","className":"ZendriChat","args":{},"registerType":1,"session":0})"
            ",\n orvel call Native Bridge Method error , error code is 0"}));
}

// The two transports differ here: with the switch off, a code of 2 leaves no trace from
// CallNative, but Orvel2SDK still writes its error line.
TEST_F(Transports, WithTheSwitchOffOnlyTheSessionErrorFormatLineIsWritten) {
    SDKLog::SetLogEnabled(false);
    SdkSimulator::SetReply("ZendriSDK", "vrk_a", R"({"code":2})");
    SdkSimulator::SetReply("ZendriChat", "vrk_b", R"({"code":2})");
    NativeAgentManager::CallNative("ZendriSDK", "vrk_a");
    EXPECT_TRUE(log.entries().empty());
    OrvelAgent::Instance().Orvel2SDK("ZendriChat", "vrk_b", {}, Ignore(), RegisterType::Listener);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].type, Orvel::LogType::Error);
    EXPECT_NE(log.entries()[0].message.find("error code is 2"), std::string::npos);
}

TEST_F(Transports, RequestsAndRepliesAreLoggedWhileTheSwitchIsOn) {
    SdkSimulator::SetReply("ZendriTool", "vrk_isNotchScreen", R"({"code":1,"result":true})");
    NativeAgentManager::CallNative("ZendriTool", "vrk_isNotchScreen");
    EXPECT_EQ(Lines(Orvel::LogType::Log),
              (std::vector<std::string>{"call native: {\n"
                                        "  \"method_class\": \"ZendriTool\",\n"
                                        "  \"method_name\": \"vrk_isNotchScreen\"\n"
                                        "}",
                                        "native response: {\n"
                                        "  \"code\": 1,\n"
                                        "  \"result\": true\n"
                                        "}"}));
}

TEST_F(Transports, SessionRequestsAreLoggedUnformattedAndRepliesWithTheirSession) {
    OrvelAgent::Instance();  // its construction logs a line of its own
    const auto before = log.entries().size();
    OrvelAgent::Instance().Orvel2SDK("ZendriChat", "vrk_x", {}, Ignore(), RegisterType::Listener);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), before + 2);
    EXPECT_EQ(
        entries[before].message,
        R"(call native, args = {"methodName":"vrk_x","className":"ZendriChat","args":{},"registerType":1,"session":0})");
    // The session member was put in by the agent, as text, although the request carries it as a
    // number.
    EXPECT_EQ(entries[before + 1].message,
              "native response: {\n  \"code\": 1,\n  \"session\": \"0\"\n}");
}

// The first four replies are not a whole JSON object, and the last two are objects whose code is
// no usable integer. 99999999999999999999 is above the largest 64-bit value, about 9.2e18, and
// must fail rather than wrap.
TEST_F(Transports, BrokenRepliesFailTheCall) {
    const std::pair<const char*, std::string> replies[] = {
        {"vrk_empty", ""},
        {"vrk_array", "[1]"},
        {"vrk_text", R"("ok")"},
        {"vrk_truncated", R"({"code":1)"},
        {"vrk_wordCode", R"({"code":"abc"})"},
        {"vrk_hugeCode", R"({"code":99999999999999999999})"}};
    for (const auto& [method, reply] : replies) {
        SdkSimulator::SetReply("ZendriSDK", method, reply);
        SdkSimulator::SetReply("ZendriChat", method, reply);
        EXPECT_ANY_THROW(NativeAgentManager::CallNative("ZendriSDK", method)) << method;
        EXPECT_ANY_THROW(OrvelAgent::Instance().Orvel2SDK("ZendriChat", method, {}, Ignore(),
                                                          RegisterType::AsyncCallback))
            << method;
    }
    // The session callbacks were registered before the calls failed.
    for (int64_t session = 0; session < 6; ++session)
        EXPECT_TRUE(OrvelAgent::Instance().IsRegistered(session)) << session;
}

// A reply padded after its object (a NUL, a second line) is still the reply.
TEST_F(Transports, APaddedReplyIsReadWithOneWarning) {
    SDKLog::SetLogEnabled(false);
    // The NUL is appended to a std::string because a plain literal would be cut off at it. The
    // second text ends in an object with code 0, which would cause an error line if it were read
    // as the reply.
    const std::string replies[] = {std::string(R"({"code":1,"result":7})") + '\0',
                                   "{\"code\":1,\"result\":7}\n{\"code\":0}"};
    for (const std::string& reply : replies) {
        SdkSimulator::SetReply("ZendriSDK", "vrk_padded", reply);
        SdkSimulator::SetReply("ZendriChat", "vrk_padded", reply);
        EXPECT_EQ(ReadInt(NativeAgentManager::CallNative("ZendriSDK", "vrk_padded")["result"]), 7);
        const ParamTable session = OrvelAgent::Instance().Orvel2SDK(
            "ZendriChat", "vrk_padded", {}, Ignore(), RegisterType::AsyncCallback);
        EXPECT_EQ(ReadInt(session["result"]), 7);
    }
    // Two replies over two transports give four warnings, and they are written even with the
    // switch off.
    EXPECT_EQ(Lines(Orvel::LogType::Warning, "after the value").size(), 4u);
    EXPECT_TRUE(Lines(Orvel::LogType::Error).empty());
}

// The agent adds the session member itself, so a reply that already has one is an error even
// though its code is 1. The callback was registered before the reply was read and stays in place.
TEST_F(Transports, ASessionReplyThatNamesASessionFailsButKeepsTheCallback) {
    SdkSimulator::SetReply("ZendriChat", "vrk_x", R"({"code":1,"session":"99"})");
    EXPECT_THROW(OrvelAgent::Instance().Orvel2SDK("ZendriChat", "vrk_x", {}, Ignore(),
                                                  RegisterType::AsyncCallback),
                 std::runtime_error);
    EXPECT_TRUE(OrvelAgent::Instance().IsRegistered(0));
}

TEST_F(Transports, APlatformFailureReachesTheCaller) {
    SdkSimulator::SetFailure("ZendriTool", "vrk_carrier", "no carrier service");
    try {
        NativeAgentManager::CallNative("ZendriTool", "vrk_carrier");
        FAIL() << "expected the platform's failure";
    } catch (const Platform::JavaException& error) {
        EXPECT_STREQ(error.what(), "no carrier service");
    }
}

// Runs the same secrets through both transports. Reply codes 0 and 3 make each of them write the
// error line that quotes the request, on top of its normal request and reply lines.
TEST_F(Transports, CredentialsNeverReachTheLog) {
    SdkSimulator::SetReply("ZendriAccount", "vrk_checkSafePassword",
                           R"({"code":0,"result":{"token":"tk-777"}})");
    SdkSimulator::SetReply("ZendriAccount", "vrk_login", R"({"code":3})");
    // Two secrets sit one level down, so masking has to descend into nested tables, while user
    // must stay readable.
    const ParamTable secrets{{"password", "hunter2"},
                             {"inner", ParamTable{{"authId", "A-1"}, {"access_token", "T-9"}}},
                             {"user", "bob"}};
    NativeAgentManager::CallNative("ZendriAccount", "vrk_checkSafePassword", secrets);
    OrvelAgent::Instance().Orvel2SDK("ZendriAccount", "vrk_login", secrets, Ignore(),
                                     RegisterType::AsyncCallback);
    ASSERT_FALSE(log.entries().empty());
    for (const auto& entry : log.entries()) {
        for (const char* secret : {"hunter2", "A-1", "T-9", "tk-777"})
            EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
    }
    EXPECT_TRUE(Logged(R"("password":"***")"));    // the unformatted and error lines
    EXPECT_TRUE(Logged("\"password\": \"***\""));  // the indented lines
    EXPECT_TRUE(Logged("bob"));
    // What reaches the platform is untouched.
    EXPECT_NE(SdkSimulator::Requests()[0].text.find("hunter2"), std::string::npos);
}

// A padded text reads as its first value, so whatever follows it was never
// searched for credentials: it never reaches the log.
TEST(SDKLogSecrets, TextAfterTheValueIsNeverShown) {
    // In the second case reading stops when the first object closes, so the token object is
    // dropped rather than masked. In the last case the first object is masked as well.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {R"({"user":"bob"})", R"({"user":"bob"})"},
        {R"({"user":"bob"}{"token":"tk-777"})", R"({"user":"bob"})"},
        {"[1]\n{\"password\":\"hunter2\"}", "[1]"},
        {R"({"password":"hunter2"} {"authId":"A-1"})", R"({"password":"***"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(SDKLog::MaskedText(c.text), c.shown) << c.text;
}

TEST(SDKLogSecrets, CredentialKeysInTheirUsualSpellings) {
    // The same word counts whether its parts are joined by capitals, an underscore or a hyphen,
    // and also behind a prefix, as in safePassword.
    for (const char* key : {"password", "safePassword", "authId", "auth_id", "token", "accessToken",
                            "refresh-token", "clientSecret", "apiKey"})
        EXPECT_TRUE(SDKLog::IsSecretKey(key)) << key;
    for (const char* key : {"session", "eventName", "uid", "method_name", "callback"})
        EXPECT_FALSE(SDKLog::IsSecretKey(key)) << key;
}

TEST_F(Transports, UnreadableLogPayloadsAreReportedAndFormattedAsNothing) {
    // Text that cannot be parsed gives an empty string and one line of type Log; it does not
    // throw.
    EXPECT_EQ(SDKLog::FormatJsonIfNeeded(ParamValue("{not json")), "");
    EXPECT_EQ(Lines(Orvel::LogType::Log).size(), 1u);
    EXPECT_EQ(SDKLog::FormatJsonIfNeeded(ParamValue(ParamTable{{"a", 1}})), "{\n  \"a\": 1\n}");
}

TEST_F(Transports, EnvelopeTablesAreRecycled) {
    Core::HashtablePool& pool = Core::HashtablePool::Instance();
    // The first call fills the pool, so the count taken next is the settled one.
    NativeAgentManager::CallNative("ZendriSDK", "vrk_reline");
    const std::size_t pooled = pool.Count();
    ASSERT_GE(pooled, 1u);
    for (int i = 0; i < 3; ++i)
        NativeAgentManager::CallNative("ZendriSDK", "vrk_reline", ParamTable{{"i", i}});
    // An unchanged count means the calls put back what they took; a shrinking one would mean that
    // tables are lost.
    EXPECT_EQ(pool.Count(), pooled);
    // A recycled table must come out empty, or members of an earlier envelope would turn up in the
    // next request.
    EXPECT_TRUE(pool.Get().empty());
}

}  // namespace
