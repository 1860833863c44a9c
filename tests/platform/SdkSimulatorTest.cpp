/*
 * Checks a simulator that answers SDK requests in place of the native side. Requests go in through
 * the bridge over two transports, one keyed by callback number and one by session, and get an
 * immediate reply. Later answers travel as engine messages to two named objects, where a receiver
 * notes each text with the frame it came in. Tests set replies, answers or failures by module and
 * method, send requests, step frames and compare the notes. The simulator's state is static, so
 * the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "platform/AndroidJavaClass.h"
#include "platform/MessageReceiver.h"
#include "platform/SdkBridge.h"
#include "platform/SdkDeviceTool.h"
#include "platform/SdkSimulator.h"

using Platform::SdkSimulator;

namespace {

// Stands where the SDK's receivers stand: notes every message with the frame.
class NotingReceiver : public Platform::MessageReceiver {
public:
    // The vector is borrowed, not owned, and must outlive the component. The fixture's own members
    // do, since the engine is torn down before they are destroyed.
    NotingReceiver(std::string method, std::vector<std::string>* got)
        : method_(std::move(method)), got_(got) {}

    bool ReceiveMessage(std::string_view method, const std::string& text) override {
        // Returning false tells the sender that nobody took the message, which ends in the "has no
        // receiver" warning checked in the last test.
        if (method != method_) return false;
        // The frame number comes first, so a text that arrived in frame 3 reads "3 {...}" and one
        // comparison covers both timing and content.
        got_->push_back(std::to_string(Orvel::Time::frameCount()) + " " + text);
        return true;
    }

private:
    std::string method_;
    std::vector<std::string>* got_;
};

// Sends one request from its Update, the way game code does mid-frame.
class RequestingBehaviour : public Orvel::Behaviour {
public:
    void Update() override {
        // Update runs each frame, so without the flag a new request would go out every time and
        // the answers would pile up.
        if (sent) return;
        sent = true;
        Platform::SdkBridge().OrvelNativeMethod(
            R"({"method_class":"ZendriTool","method_name":"vrk_getNotchScreen"})");
    }
    bool sent = false;
};

class SdkSimulatorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SdkSimulator::ResetForTests();
        // Messages find their target by object name, so the two objects must carry exactly the
        // names the simulator sends to.
        Orvel::GameObject::Create(SdkSimulator::NativeReceiver)
            ->AddComponent<NotingReceiver>(SdkSimulator::NativeReceiverMethod, &keyAnswers);
        Orvel::GameObject::Create(SdkSimulator::SessionReceiver)
            ->AddComponent<NotingReceiver>(SdkSimulator::SessionReceiverMethod, &sessionAnswers);
    }
    void TearDown() override {
        SdkSimulator::ResetForTests();
        // The disk space is set through SdkDeviceTool and not the simulator, so it is cleared by
        // its own call.
        Platform::SdkDeviceTool::SetAvailableDiskSpace(std::nullopt);
        EngineTest::TearDown();
    }

    // Pastes its arguments into the JSON unescaped, so params must already be valid JSON and a
    // method name may carry an escape sequence. With params null the method_params key is left out
    // altogether.
    static std::string Key(const char* cls, const char* method, const char* params = nullptr) {
        std::string text =
            std::string(R"({"method_class":")") + cls + R"(","method_name":")" + method + "\"";
        if (params) text += std::string(R"(,"method_params":)") + params;
        return bridge.OrvelNativeMethod(text + "}");
    }
    // The fixed args hold a "}" inside a string and nested brackets, so code that found the end of
    // the object by counting braces without regard to strings would get this request wrong.
    static std::string Session(const char* cls, const char* method, int64_t session, int type = 0) {
        return bridge.Orvel2SDK(std::string(R"({"methodName":")") + method + R"(","className":")" +
                                cls + R"(","args":{"a":[1,{"b":"}"}]},"registerType":)" +
                                std::to_string(type) + R"(,"session":)" + std::to_string(session) +
                                "}");
    }

    static inline Platform::SdkBridge bridge;
    std::vector<std::string> keyAnswers;
    std::vector<std::string> sessionAnswers;
};

TEST_F(SdkSimulatorTest, RepliesPerModuleAndMethod) {
    SdkSimulator::SetReply("ZendriTool", "vrk_carrier", R"({"code":1,"result":"中国移动"})");
    // The reply is worked out for each request, here by echoing the method name, instead of being
    // a fixed text.
    SdkSimulator::Set("ZendriTool", "vrk_platfom",
                      {.replyFn = [](const SdkSimulator::Request& request) {
                          return R"({"code":1,"result":")" + request.methodName + "\"}";
                      }});
    EXPECT_EQ(Key("ZendriTool", "vrk_carrier"), R"({"code":1,"result":"中国移动"})");
    EXPECT_EQ(Key("ZendriTool", "vrk_platfom"), R"({"code":1,"result":"vrk_platfom"})");
    // The same method of another module, and unset methods, answer the default.
    EXPECT_EQ(Key("ZendriSDK", "vrk_carrier"), R"({"code":1})");
    // Module and method name the operation whichever transport carries it.
    EXPECT_EQ(Session("ZendriTool", "vrk_carrier", 0), R"({"code":1,"result":"中国移动"})");
    // Clearing does not make the method unknown; it goes back to the default success reply.
    SdkSimulator::Clear("ZendriTool", "vrk_carrier");
    EXPECT_EQ(Key("ZendriTool", "vrk_carrier"), R"({"code":1})");
}

TEST_F(SdkSimulatorTest, FreeDiskSpaceComesFromTheDeviceTool) {
    // 5 shifted left by 32 is 5 * 4294967296 = 21474836480, too large for 32 bits, so a narrowed
    // value would show in the reply. No reply is set for the method; the number comes from the
    // device tool.
    Platform::SdkDeviceTool::SetAvailableDiskSpace(int64_t{5} << 32);
    EXPECT_EQ(Key("ZendriTool", "vrk_getAvailableDiskSpace"), R"({"code":1,"result":21474836480})");
}

TEST_F(SdkSimulatorTest, RecordsEveryRequestWithItsRoutingFields) {
    Key("ZendriSDK", "vrk_\\u0041bc", R"({"callback":101})");
    Session("ZendriChat", "vrk_getGroups", 41, 1);
    bridge.OrvelNativeMethod("not json");
    const auto requests = SdkSimulator::Requests();
    // An assertion that ends the test, because the lines below index into the list.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].channel, SdkSimulator::Channel::NativeMethod);
    EXPECT_EQ(requests[0].className, "ZendriSDK");
    EXPECT_EQ(requests[0].methodName, "vrk_Abc");
    EXPECT_EQ(
        requests[0].text,
        R"({"method_class":"ZendriSDK","method_name":"vrk_\u0041bc","method_params":{"callback":101}})");
    // Only the session transport carries a session number, so the field stays empty for this one.
    EXPECT_FALSE(requests[0].session);
    EXPECT_EQ(requests[1].channel, SdkSimulator::Channel::Session);
    EXPECT_EQ(requests[1].className, "ZendriChat");
    EXPECT_EQ(requests[1].methodName, "vrk_getGroups");
    EXPECT_EQ(requests[1].session, 41);
    EXPECT_EQ(requests[1].registerType, 1);
    EXPECT_EQ(requests[2].text, "not json");
    EXPECT_EQ(SdkSimulator::Requests("ZendriChat", "vrk_getGroups").size(), 1u);
    SdkSimulator::ClearRequests();
    EXPECT_TRUE(SdkSimulator::Requests().empty());
}

// In turn: no JSON, an array instead of an object, no method name, a name that is a number, and an
// object that is never closed. Each gets code 0, unlike an unset but well-formed method, which
// gets code 1.
TEST_F(SdkSimulatorTest, UnroutableRequestsFail) {
    for (const char* text :
         {"not json", "[]", R"({"method_class":"ZendriSDK"})",
          R"({"method_class":"ZendriSDK","method_name":7})", "{\"method_class\":\"A\""})
        EXPECT_EQ(bridge.OrvelNativeMethod(text), R"({"code":0,"message":"unknown method"})")
            << text;
}

// One request triggers both answers, and they arrive by delay and not in the order they were
// added. A delay of 0 still waits for the next frame, so 102 comes in frame 1 and 101 in frame 3.
TEST_F(SdkSimulatorTest, AnswersArriveAfterTheirDelayInFrames) {
    SdkSimulator::AddAnswer("ZendriSDK", "vrk_registerSdkInitCallback",
                            SdkSimulator::KeyAnswer(101, R"({"a":1})", 3));
    SdkSimulator::AddAnswer("ZendriSDK", "vrk_registerSdkInitCallback",
                            SdkSimulator::KeyAnswer(102, "{}", 0));
    Key("ZendriSDK", "vrk_registerSdkInitCallback");
    Frames(2);
    EXPECT_EQ(keyAnswers,
              (std::vector<std::string>{R"(1 {"method_name":"102","method_params":{}})"}));
    Frames(1);
    ASSERT_EQ(keyAnswers.size(), 2u);
    EXPECT_EQ(keyAnswers[1], R"(3 {"method_name":"101","method_params":{"a":1}})");
}

// After 2 frames, adding the largest 32-bit delay to the frame number would overflow a 32-bit sum
// into a negative frame, which would count as long due. Only callback 8 may arrive, in frame 2 + 1
// = 3.
TEST_F(SdkSimulatorTest, TheLongestDelayNeverComesRoundToAnEarlyFrame) {
    Frames(2);
    SdkSimulator::SendNativeCallback(7, "{}", std::numeric_limits<int32_t>::max());
    SdkSimulator::SendNativeCallback(8, "{}", 1);
    Frames(3);
    EXPECT_EQ(keyAnswers, (std::vector<std::string>{R"(3 {"method_name":"8","method_params":{}})"}));
}

TEST_F(SdkSimulatorTest, TheObserverSeesEveryRequestAsItArrives) {
    std::vector<std::string> seen;
    // The size is 1 at the first call, so a request is already recorded when the observer runs,
    // and the observer may read the list itself.
    SdkSimulator::SetRequestObserver([&seen](const SdkSimulator::Request& request) {
        seen.push_back(request.className + "." + request.methodName + " " +
                       std::to_string(SdkSimulator::Requests().size()));
    });
    Key("ZendriTool", "vrk_a");
    Session("ZendriChat", "vrk_b", 4);
    // The observer holds a reference to a local vector, so it is removed before the test ends; the
    // third request shows that it is no longer called.
    SdkSimulator::SetRequestObserver(nullptr);
    Key("ZendriTool", "vrk_c");
    EXPECT_EQ(seen, (std::vector<std::string>{"ZendriTool.vrk_a 1", "ZendriChat.vrk_b 2"}));
}

// The session goes in as the number 41 and comes back as the text "41". The registerType in the
// answer is the one given to SessionAnswer, not the number 1 from the request.
TEST_F(SdkSimulatorTest, SessionAnswersNameTheRequestsSession) {
    SdkSimulator::AddAnswer("ZendriChat", "vrk_onMessage",
                            SdkSimulator::SessionAnswer(R"({"m":"hi"})", "Listener"));
    SdkSimulator::AddAnswer("ZendriChat", "vrk_onMessage",
                            SdkSimulator::SessionAnswer("{}", "AsyncCallback", 2));
    Session("ZendriChat", "vrk_onMessage", 41, 1);
    Frames(2);
    EXPECT_EQ(sessionAnswers,
              (std::vector<std::string>{
                  R"(1 {"session":"41","registerType":"Listener","args":{"m":"hi"}})",
                  R"(2 {"session":"41","registerType":"AsyncCallback","args":{}})"}));
}

// The request is made during frame 1, and its answer is noted in frame 2. Game code may therefore
// rely on its own Update finishing before the answer comes.
TEST_F(SdkSimulatorTest, ARequestMadeMidFrameIsAnsweredInALaterFrame) {
    SdkSimulator::AddAnswer("ZendriTool", "vrk_getNotchScreen", SdkSimulator::KeyAnswer(1900));
    Orvel::GameObject::Create("game")->AddComponent<RequestingBehaviour>();
    Frames(1);
    EXPECT_TRUE(keyAnswers.empty());
    Frames(1);
    EXPECT_EQ(keyAnswers,
              (std::vector<std::string>{R"(2 {"method_name":"1900","method_params":{}})"}));
}

// The failure wins over the answer that was set up for the same method, yet the request is still
// recorded.
TEST_F(SdkSimulatorTest, AFailureRaisesAndAnswersNothing) {
    SdkSimulator::AddAnswer("ZendriTool", "vrk_carrier", SdkSimulator::KeyAnswer(1));
    SdkSimulator::SetFailure("ZendriTool", "vrk_carrier", "no carrier service");
    EXPECT_THROW(Key("ZendriTool", "vrk_carrier"), Platform::JavaException);
    Frames(3);
    EXPECT_TRUE(keyAnswers.empty());
    EXPECT_EQ(SdkSimulator::Requests().size(), 1u);
}

// Raw answers are neither parsed nor wrapped, so even broken JSON arrives unchanged. Each goes to
// the receiver of the transport its request used, while the two pushes need no request at all.
TEST_F(SdkSimulatorTest, RawAnswersAndPushesGoOutAsTheyStand) {
    SdkSimulator::AddAnswer("ZendriSDK", "vrk_x", SdkSimulator::RawAnswer("{broken"));
    SdkSimulator::AddAnswer("ZendriChat", "vrk_y", SdkSimulator::RawAnswer("[]"));
    Key("ZendriSDK", "vrk_x");
    Session("ZendriChat", "vrk_y", 0);
    SdkSimulator::SendNativeCallback(1902, R"({"path":"/a.png"})");
    SdkSimulator::SendSessionAnswer(9, "{}", "Listener");
    Frames(1);
    EXPECT_EQ(keyAnswers,
              (std::vector<std::string>{
                  "1 {broken", R"(1 {"method_name":"1902","method_params":{"path":"/a.png"}})"}));
    EXPECT_EQ(sessionAnswers,
              (std::vector<std::string>{
                  "1 []", R"(1 {"session":"9","registerType":"Listener","args":{}})"}));
}

// The answer was due in frame 2, so 3 frames would have shown it had it survived the reset.
TEST_F(SdkSimulatorTest, ResetDropsPendingAnswers) {
    SdkSimulator::AddAnswer("ZendriSDK", "vrk_x", SdkSimulator::KeyAnswer(1, "{}", 2));
    Key("ZendriSDK", "vrk_x");
    SdkSimulator::ResetForTests();
    Frames(3);
    EXPECT_TRUE(keyAnswers.empty());
    EXPECT_TRUE(SdkSimulator::Requests().empty());
}

TEST_F(SdkSimulatorTest, MessagesWithoutAReceiverAreLoggedAndDropped) {
    // The first message names an object that does not exist. The second reaches a real object
    // whose receiver refuses the method, and each case has its own warning.
    SdkSimulator::SendMessage("NoSuchObject", "NativeCallback", "{}");
    SdkSimulator::SendMessage(SdkSimulator::NativeReceiver, "NoSuchMethod", "{}");
    Frames(1);
    EXPECT_TRUE(keyAnswers.empty());
    std::vector<std::string> warnings;
    for (const auto& entry : log.entries())
        if (entry.type == Orvel::LogType::Warning) warnings.push_back(entry.message);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "SendMessage: object NoSuchObject not found",
                            "SendMessage NoSuchMethod has no receiver on NativeCallbackManager"}));
}

}  // namespace
