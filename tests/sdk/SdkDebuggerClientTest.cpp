/*
 * Drives the client side of the debug channel without a socket: bodies are pushed straight into
 * the static receive queue, and SdkDebuggerClient takes them off, one per frame through its
 * routine or one per direct HandleMsg call. Each body is offered to two receivers, the callbacks
 * registered by number and the sessions registered with OrvelAgent, and its fields decide which of
 * them reacts. The remaining tests cover how the component's single instance is found or made and
 * how scene files create it by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ComponentFactory.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "sdk/BridgeFixture.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/debug/SdkDebugComponents.h"
#include "sdk/debug/SdkDebuggerClient.h"
#include "sdk/debug/SdkDebuggerServer.h"
#include "sdk/debug/SyncSocketClient.h"

using namespace Zendri::SDK;

namespace {

class DebugClient : public BridgeTest {
protected:
    void TearDown() override {
        // The queue is static and outlives the test. The first test leaves a body in it on
        // purpose, which would otherwise be handled by a later one.
        SyncSocketClient::recvQueue.Clear();
        BridgeTest::TearDown();
    }
    static void Receive(const std::string& body) {
        SdkPacket packet;
        packet.body = body;
        SyncSocketClient::recvQueue.Push(packet);
    }
};

TEST_F(DebugClient, EachFrameOneBodyReachesBothAnswerReceivers) {
    std::vector<int32_t> keyAnswers;
    // The first function reads the arguments out of the parameter table and the second receives
    // them, so the answer's x ends up in keyAnswers.
    AddOnceCallback(205,
                    MakeCallMethodInfo<int32_t>(
                        [](const ParamTable* info, int32_t& x) { x = ReadInt(Field(info, "x")); },
                        [&](int32_t x) { keyAnswers.push_back(x); }));
    std::vector<int64_t> sessionAnswers;
    OrvelAgent::Instance().Register(
        7, [&](const ParamTable* args) { sessionAnswers.push_back(ReadInt64(Field(args, "y"))); });
    Receive(R"({"method_name":"205","method_params":{"x":1}})");
    // The session arrives as text and has to be matched with the number 7 used to register.
    Receive(R"({"session":"7","registerType":"AsyncCallback","args":{"y":2}})");

    SdkDebuggerClient* client = SdkDebuggerClient::GetInstance();
    client->StartRoutine(client->StartHandleMsg());
    Frames(1);
    EXPECT_EQ(keyAnswers, std::vector<int32_t>{1});
    // The second body is still queued, as one frame handles just one.
    EXPECT_TRUE(sessionAnswers.empty());
    Frames(1);
    EXPECT_EQ(sessionAnswers, std::vector<int64_t>{2});
    // An AsyncCallback answer uses up its registration.
    EXPECT_FALSE(OrvelAgent::Instance().IsRegistered(7));
    EXPECT_TRUE(Logged(R"(client receive:{"method_name":"205","method_params":{"x":1}})"));

    // Stopping ends the routine after its next frame.
    client->isRunning = false;
    Receive(R"({"method_name":"205"})");
    Receive(R"({"method_name":"205"})");
    Frames(3);
    // Of the two bodies the routine still takes one in its last frame; the other stays however
    // many frames follow.
    EXPECT_EQ(SyncSocketClient::recvQueue.Count(), 1u);
}

TEST_F(DebugClient, TheSessionReceiversErrorIsSwallowed) {
    // Not an object: the session receiver raises, the other ignores key 0.
    Receive(R"({"session":"1","registerType":"Listener","args":[1]})");
    OrvelAgent::Instance().Register(1, [](const ParamTable*) {});
    // Called directly, without routine or frame. An exception leaving it would fail the test, and
    // the body must be gone from the queue despite the error.
    SdkDebuggerClient::GetInstance()->HandleMsg();
    EXPECT_TRUE(log.errors().empty());
    EXPECT_EQ(SyncSocketClient::recvQueue.Count(), 0u);
}

TEST_F(DebugClient, GetInstanceFindsOrMakesThePersistentObject) {
    SdkDebuggerClient* made = SdkDebuggerClient::GetInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject()->GetName(), "SdkDebuggerClient");
    EXPECT_EQ(made->gameObject()->scene(), &Orvel::SceneManager::GetPersistentScene());
    EXPECT_EQ(SdkDebuggerClient::GetInstance(), made);
    EXPECT_EQ(made->send(SdkPacket{}), "");

    // The made object has to go first, or GetInstance would keep answering it and never look for
    // the placed one by name.
    Orvel::Object::DestroyImmediate(made->gameObject());
    Orvel::GameObject* placed = Orvel::GameObject::Create("SdkDebuggerClient");
    SdkDebuggerClient* found = SdkDebuggerClient::GetInstance();
    EXPECT_EQ(found->gameObject(), placed);
}

TEST_F(DebugClient, SceneFilesKnowBothComponentsByTypeName) {
    // The factory can create the components from their names only after this registration.
    RegisterSdkDebugComponents();
    Orvel::GameObject* object = Orvel::GameObject::Create("tools");
    EXPECT_NE(dynamic_cast<SdkDebuggerServer*>(
                  Orvel::ComponentFactory::Create(object, "SdkDebuggerServer")),
              nullptr);
    EXPECT_NE(dynamic_cast<SdkDebuggerClient*>(
                  Orvel::ComponentFactory::Create(object, "SdkDebuggerClient")),
              nullptr);
    EXPECT_TRUE(Logged("init orvel agent:Zendri::SDK::OrvelAgent"));
    EXPECT_TRUE(OrvelAgent::HasInstance());
}

}  // namespace
