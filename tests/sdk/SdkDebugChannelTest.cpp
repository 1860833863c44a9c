// The SDK debug channel over real TCP on the loopback address: the test plays
// the developer tool, and every wait ends by itself after a few seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/EnvConfig.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "sdk/BridgeFixture.h"
#include "sdk/DebugToolClient.h"
#include "sdk/bridge/SDKLog.h"
#include "sdk/debug/SdkDebuggerServer.h"
#include "sdk/debug/SyncSocketServer.h"

using Platform::SdkSimulator;
using Zendri::SDK::Log::SDKLog;

namespace {

// The body carries no isRpcCall text, so the channel replays it over the native method transport.
// Tests compare the simulator's recorded request with this constant byte for byte, so even its key
// order and spacing matter.
constexpr const char* kStatusRequest =
    R"({"method_class":"ZendriSDK","method_name":"vrk_getSdkStatus"})";
// The isRpcCall text sends this body over the session transport instead. Its session number 9
// belongs to the envelope and is unrelated to the session text of the packet around it.
constexpr const char* kChatRequest =
    R"({"methodName":"vrk_groups","className":"ZendriChat","args":{"isRpcCall":true},"registerType":0,"session":9})";

// Plays both ends of the channel: Start opens the server, a DebugToolClient connects to the port,
// and Ask sends a packet, runs the frame that replays it and reads the answer. SdkSimulator stands
// behind the server and records what was replayed, while the status log records what the server
// reported about itself.
class DebugChannel : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Taken before anything is changed: DevelopmentBuild builds on this copy and TearDown puts
        // it back, so the line has to precede the DevelopmentBuild call below.
        saved_ = {Orvel::Application::streamingAssetsPath(),
                  Orvel::Application::persistentDataPath(), Orvel::Application::isDebugBuild(),
                  Orvel::Application::platform()};
        DevelopmentBuild(true);
        server = Orvel::GameObject::Create("SdkDebuggerServer")->AddComponent<SdkDebuggerServer>();
        // The raw non-ASCII sign in this reply is deliberate, because the first test checks how it
        // is written on the way to the tool.
        SdkSimulator::SetReply("ZendriSDK", "vrk_getSdkStatus",
                               R"({"code":1,"result":{"name":"中","n":2}})");
        SdkSimulator::SetReply("ZendriChat", "vrk_groups", R"({"code":1,"result":["g1"]})");
    }
    void TearDown() override {
        // The socket server is reached through static calls and does not belong to the fixture
        // object, so it is stopped here for tests that leave it running. Tests that stopped it
        // themselves simply stop it twice.
        SyncSocketServer::Stop();
        BridgeTest::TearDown();
        Orvel::Application::Configure(saved_);
    }

    // Starts from the saved settings each time, so only the debug flag differs from the real ones
    // and a second call does not build on the first.
    void DevelopmentBuild(bool on) {
        Orvel::ApplicationSettings settings = saved_;
        settings.isDebugBuild = on;
        Orvel::Application::Configure(settings);
    }

    // Starts on a port the system picks and answers it.
    int32_t Start() {
        // With port 0 the number is known only after the start, so LocalPort is read afterwards.
        // Tests take 0 from it to mean that nothing is listening.
        server->StartServer(0, [statuses = statuses_](bool running) { statuses->Add(running); });
        return SyncSocketServer::LocalPort();
    }

    std::vector<bool> Statuses() const { return statuses_->Get(); }

    // Waits until the server has queued `count` packets, then runs one frame.
    static bool ReplayOnce(std::size_t count = 1) {
        // A frame that ran before the packet was queued would find nothing to replay, so the wait
        // has to come first. False means the packets never arrived in time, and then no frame is
        // run.
        if (!WaitFor([count] { return SyncSocketServer::QueuedCount() >= count; })) return false;
        Frames(1);
        return true;
    }

    // Expects an empty queue beforehand. One frame replays one packet, oldest first, so with an
    // earlier packet still waiting the answer read here would belong to that one. A failed send or
    // a timeout gives nullopt.
    std::optional<ToolPacket> Ask(DebugToolClient& client, const std::string& session,
                                  const std::string& body) {
        if (!client.Send(session, body) || !ReplayOnce()) return std::nullopt;
        return client.Read();
    }

    // The tool's side counts as connected as soon as TCP has completed the handshake, which can be
    // before the server accepts it. HasClient waits for that second step, but it is also true
    // while a different client is being served.
    static bool Connected(DebugToolClient& client) {
        return client.connected() && WaitFor([] { return SyncSocketServer::HasClient(); });
    }

    std::vector<std::string> LogLines(const std::string& prefix) const {
        // rfind with position 0 can match only at the start, so this is a prefix test. "rspData:"
        // for example finds both the line with the body and the line with the session.
        std::vector<std::string> found;
        for (const auto& entry : log.entries())
            if (entry.message.rfind(prefix, 0) == 0) found.push_back(entry.message);
        return found;
    }

    // Set by SetUp. Once a test destroys the component's object the pointer dangles, so from then
    // on it may only ask GetInstance.
    SdkDebuggerServer* server = nullptr;

private:
    // What the status callback reported, from whichever thread. Shared, so
    // the callback the server keeps after the test touches nothing freed.
    struct StatusLog {
        void Add(bool running) {
            std::lock_guard hold(lock);
            seen.push_back(running);
        }
        // Returns a copy made under the lock, so a test compares a stable list even if another
        // status is added meanwhile.
        std::vector<bool> Get() {
            std::lock_guard hold(lock);
            return seen;
        }
        std::mutex lock;
        std::vector<bool> seen;
    };

    Orvel::ApplicationSettings saved_;
    std::shared_ptr<StatusLog> statuses_ = std::make_shared<StatusLog>();
};

// Sends one request per transport and checks three things: the session text returns unchanged,
// also when it is not ASCII, the body is the simulator's reply, and the request text arrives
// unaltered.
TEST_F(DebugChannel, RequestsOfBothTransportsGetTheSimulatorsRepliesWithTheirSessions) {
    const int32_t port = Start();
    ASSERT_NE(port, 0);
    EXPECT_EQ(Statuses(), std::vector<bool>{true});
    DebugToolClient tool(port);
    ASSERT_TRUE(Connected(tool));

    const auto status = Ask(tool, "s-1", kStatusRequest);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->session, "s-1");
    EXPECT_EQ(status->body, R"({"code":1,"result":{"name":"\u4e2d","n":2}})");

    const auto chat = Ask(tool, "会话", kChatRequest);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->session, "会话");
    EXPECT_EQ(chat->body, R"({"code":1,"result":["g1"]})");

    // Each envelope reached its transport as it came.
    const auto requests = SdkSimulator::Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].channel, SdkSimulator::Channel::NativeMethod);
    EXPECT_EQ(requests[0].text, kStatusRequest);
    EXPECT_EQ(requests[1].channel, SdkSimulator::Channel::Session);
    EXPECT_EQ(requests[1].text, kChatRequest);
    // Nothing of the device's own session transport was taken for it.
    EXPECT_FALSE(Zendri::SDK::OrvelAgent::Instance().IsRegistered(9));
}

TEST_F(DebugChannel, IsRpcCallAnywhereInTheBodyChoosesTheSessionTransport) {
    DebugToolClient tool(Start());
    ASSERT_TRUE(Connected(tool));
    // Here isRpcCall is only part of a text value and not a key, yet the session transport is
    // chosen. The choice therefore follows the plain text of the body, not its parsed fields.
    const std::string inText =
        R"({"method_class":"ZendriSDK","method_name":"vrk_x","method_params":{"note":"no isRpcCall here"}})";
    ASSERT_TRUE(Ask(tool, "a", inText));
    ASSERT_TRUE(Ask(tool, "b", kStatusRequest));
    const auto requests = SdkSimulator::Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].channel, SdkSimulator::Channel::Session);
    EXPECT_EQ(requests[1].channel, SdkSimulator::Channel::NativeMethod);
}

TEST_F(DebugChannel, AnEmptySessionIsAnsweredUnderANewSessionText) {
    DebugToolClient tool(Start());
    ASSERT_TRUE(Connected(tool));
    const auto reply = Ask(tool, "", kStatusRequest);
    ASSERT_TRUE(reply);
    // 32 hex digits in groups of 8, 4, 4, 4 and 12 plus four hyphens make 36 characters, and the
    // first hyphen stands at index 8.
    EXPECT_EQ(reply->session.size(), 36u);
    EXPECT_EQ(reply->session[8], '-');
}

TEST_F(DebugChannel, TwoPacketsOfOneWriteAreReplayedOnTwoConsecutiveFrames) {
    DebugToolClient tool(Start());
    ASSERT_TRUE(Connected(tool));
    // Both packets go out in one write, so the server has to find the border between them from the
    // lengths and may not treat one read as one packet.
    std::vector<uint8_t> both = DebugToolClient::Encode("1", kStatusRequest);
    const std::vector<uint8_t> second = DebugToolClient::Encode("2", kChatRequest);
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(tool.SendBytes(both));
    // Both must be queued before the first frame. Otherwise the counts below would depend on when
    // the second one arrived.
    ASSERT_TRUE(WaitFor([] { return SyncSocketServer::QueuedCount() == 2; }));

    Frames(1);
    EXPECT_EQ(SdkSimulator::Requests().size(), 1u);
    EXPECT_EQ(SyncSocketServer::QueuedCount(), 1u);
    Frames(1);
    EXPECT_EQ(SdkSimulator::Requests().size(), 2u);
    // Neither reply has been read yet, so both wait in the connection and come out in the order in
    // which they were sent.
    const auto first = tool.Read();
    const auto then = tool.Read();
    ASSERT_TRUE(first && then);
    EXPECT_EQ(first->session, "1");
    EXPECT_EQ(then->session, "2");
}

TEST_F(DebugChannel, ANewClientAfterADisconnectJoinsNoPendingBytes) {
    const int32_t port = Start();
    {
        DebugToolClient gone(port);
        ASSERT_TRUE(Connected(gone));
        const std::vector<uint8_t> packet = DebugToolClient::Encode("x", kChatRequest);
        // Half a packet, then the tool goes away.
        ASSERT_TRUE(gone.SendBytes({packet.begin(), packet.begin() + 20}));
    }
    // Without this wait the Connected check below could be satisfied by the client that is just
    // leaving.
    ASSERT_TRUE(WaitFor([] { return !SyncSocketServer::HasClient(); }));
    DebugToolClient tool(port);
    ASSERT_TRUE(Connected(tool));
    const auto reply = Ask(tool, "fresh", kStatusRequest);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->session, "fresh");
    // Only the new client's request reached the simulator. The cut-off packet leaves nothing but
    // the two log lines checked next.
    EXPECT_EQ(SdkSimulator::Requests().size(), 1u);
    EXPECT_EQ(LogLines("断开连接").size(), 1u);
    EXPECT_EQ(LogLines("read error").size(), 1u);
}

TEST_F(DebugChannel, StopAndANewStartWhileAClientIsConnected) {
    DebugToolClient first(Start());
    ASSERT_TRUE(Connected(first));
    // Stopping must also close the connection being served, not only the listener, and forget both
    // the port and the client.
    server->StopServer();
    EXPECT_TRUE(first.SeesClose());
    EXPECT_EQ(SyncSocketServer::LocalPort(), 0);
    EXPECT_FALSE(SyncSocketServer::HasClient());
    EXPECT_EQ(LogLines("已停止调试服务器").size(), 1u);

    // The second Start may get a different port, so the new client takes the number from this call
    // and not from the first one.
    DebugToolClient second(Start());
    ASSERT_TRUE(Connected(second));
    const auto reply = Ask(second, "again", kStatusRequest);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->session, "again");
    EXPECT_EQ(Statuses(), (std::vector<bool>{true, false, true}));
}

TEST_F(DebugChannel, ASecondClientIsServedOnceTheFirstLeaves) {
    const int32_t port = Start();
    DebugToolClient first(port);
    ASSERT_TRUE(Connected(first));
    ASSERT_TRUE(Ask(first, "first", kStatusRequest));

    // The second waits in the listener's backlog: its request is not read.
    DebugToolClient second(port);
    // Checks connected() and not Connected(): HasClient is already true because of the first
    // client and would say nothing about this one.
    ASSERT_TRUE(second.connected());
    ASSERT_TRUE(second.Send("second", kChatRequest));
    // Several frames give a wrongly accepted second request the chance to be replayed; the counts
    // must stay where the first client left them.
    Frames(3);
    EXPECT_EQ(SyncSocketServer::QueuedCount(), 0u);
    EXPECT_EQ(SdkSimulator::Requests().size(), 1u);

    first.Close();
    // The request was sent long before the server accepted this client. Its bytes waited in the
    // socket, so nothing has to be sent again.
    ASSERT_TRUE(ReplayOnce());
    const auto reply = second.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->session, "second");
    EXPECT_EQ(reply->body, R"({"code":1,"result":["g1"]})");
}

// A queued packet is not tied to the connection it came from. Its reply goes to whichever client
// is connected when the frame replays it, still under the original session, so a tool can receive
// an answer to a question it never asked.
TEST_F(DebugChannel, APacketQueuedBeforeADisconnectIsAnsweredToTheNextClient) {
    const int32_t port = Start();
    {
        DebugToolClient gone(port);
        ASSERT_TRUE(Connected(gone));
        ASSERT_TRUE(gone.Send("from-first", kStatusRequest));
        // The tool may leave only after its packet is queued, or the test would cover a lost
        // packet instead.
        ASSERT_TRUE(WaitFor([] { return SyncSocketServer::QueuedCount() == 1; }));
    }
    ASSERT_TRUE(WaitFor([] { return !SyncSocketServer::HasClient(); }));
    DebugToolClient next(port);
    ASSERT_TRUE(Connected(next));
    Frames(1);
    const auto reply = next.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->session, "from-first");
}

TEST_F(DebugChannel, RefusedLengthsCloseOnlyTheirConnection) {
    const int32_t port = Start();
    // A negative length, one below the 12 bytes that the three length fields alone need, and one
    // of a gigabyte. Each has to be refused from the length itself.
    for (const int32_t totalLen : {-1, 5, 1 << 30}) {
        SCOPED_TRACE(totalLen);
        DebugToolClient bad(port);
        ASSERT_TRUE(Connected(bad));
        std::vector<uint8_t> bytes = DebugToolClient::Encode("s", "{}");
        // Overwrites totalLen, the first four bytes, lowest byte first. The unsigned cast keeps
        // the shift well defined for -1, which becomes four 0xFF bytes; 5 becomes 05 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(totalLen) >> (8 * i));
        ASSERT_TRUE(bad.SendBytes(bytes));
        EXPECT_TRUE(bad.SeesClose());
        ASSERT_TRUE(WaitFor([] { return !SyncSocketServer::HasClient(); }));
    }
    // Inconsistent lengths: totalLen 16 where the fields add up to 15.
    {
        DebugToolClient bad(port);
        ASSERT_TRUE(Connected(bad));
        std::vector<uint8_t> bytes = DebugToolClient::Encode("s", "{}x");
        // Index 9 is the low byte of bodyLen: totalLen and sessionLen take bytes 0 to 7 and the
        // one-byte session is byte 8.
        bytes[8 + 1] = 2;  // bodyLen 2 where 3 follow
        ASSERT_TRUE(bad.SendBytes(bytes));
        EXPECT_TRUE(bad.SeesClose());
        ASSERT_TRUE(WaitFor([] { return !SyncSocketServer::HasClient(); }));
    }
    // One error for each refused connection: three from the loop and one from the block above.
    EXPECT_EQ(log.errors().size(), 4u);
    EXPECT_EQ(SyncSocketServer::QueuedCount(), 0u);

    DebugToolClient good(port);
    ASSERT_TRUE(Connected(good));
    const auto reply = Ask(good, "ok", kStatusRequest);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->session, "ok");
    // The status callback was not called again, so refusing a connection does not count as
    // stopping the server.
    EXPECT_EQ(Statuses(), std::vector<bool>{true});
}

TEST_F(DebugChannel, AFailingBridgeCallIsAnsweredCodeZeroAndTheRoutineGoesOn) {
    SdkSimulator::SetFailure("ZendriSDK", "vrk_getSdkStatus", "no such service");
    DebugToolClient tool(Start());
    ASSERT_TRUE(Connected(tool));
    const auto failed = Ask(tool, "f", kStatusRequest);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->body, R"({"code":0})");
    EXPECT_TRUE(log.HasError("no such service"));
    // A reply that is not JSON fails the call the same way.
    SdkSimulator::SetReply("ZendriChat", "vrk_groups", "not json");
    const auto broken = Ask(tool, "g", kChatRequest);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->body, R"({"code":0})");
    // Clearing removes the failure and leaves no reply configured, so the call succeeds without a
    // result and the body is only the code.
    SdkSimulator::Clear("ZendriSDK", "vrk_getSdkStatus");
    const auto fine = Ask(tool, "h", kStatusRequest);
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->body, R"({"code":1})");
}

TEST_F(DebugChannel, AnEmptyBodyIsDroppedWithoutAReply) {
    DebugToolClient tool(Start());
    ASSERT_TRUE(Connected(tool));
    ASSERT_TRUE(tool.Send("empty", ""));
    ASSERT_TRUE(ReplayOnce());
    EXPECT_EQ(SyncSocketServer::QueuedCount(), 0u);
    // Had the empty packet been answered after all, that reply would be first in the connection
    // and the session read here would not be "next".
    const auto reply = Ask(tool, "next", kStatusRequest);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->session, "next");
    EXPECT_TRUE(SdkSimulator::Requests().size() == 1u);
}

TEST_F(DebugChannel, LogLinesMaskCredentialsAndIgnoreTheBridgesSwitch) {
    // The channel's own lines must appear even with the bridge's log switched off; the checks
    // below would find no lines otherwise.
    SDKLog::SetLogEnabled(false);
    SdkSimulator::SetReply("ZendriAccount", "vrk_login",
                           R"({"code":1,"result":{"authId":"A-77","uid":5}})");
    const std::string login =
        R"({"method_class":"ZendriAccount","method_name":"vrk_login","method_params":{"password":"hunter2"}})";
    DebugToolClient tool(Start());
    ASSERT_TRUE(Connected(tool));
    const auto reply = Ask(tool, "s", login);
    ASSERT_TRUE(reply);
    // The tool gets the reply itself; only the log hides its secrets.
    EXPECT_EQ(reply->body, R"({"code":1,"result":{"authId":"A-77","uid":5}})");
    EXPECT_EQ(LogLines("reqData:"), std::vector<std::string>{"reqData:s"});
    EXPECT_EQ(
        LogLines("requestParams:"),
        std::vector<std::string>{
            R"(requestParams:{"method_class":"ZendriAccount","method_name":"vrk_login","method_params":{"password":"***"}})"});
    EXPECT_EQ(LogLines("rspData:"),
              (std::vector<std::string>{R"(rspData:{"code":1,"result":{"authId":"***","uid":5}})",
                                        "rspData:s"}));
    // Looks through the whole log and not only the channel's lines, since the bridge handles the
    // same texts and could write them too.
    for (const auto& entry : log.entries()) {
        EXPECT_EQ(entry.message.find("hunter2"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("A-77"), std::string::npos) << entry.message;
    }
}

// The listening sockets of /proc/net/tcp as "address:port" in its hex form.
std::vector<std::string> ListeningSockets() {
    std::ifstream table("/proc/net/tcp");
    std::vector<std::string> found;
    std::string line;
    // The first line of the table holds the column titles.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // 0A is the kernel's code for the LISTEN state; connected sockets in the same table have
        // other codes.
        if (state == "0A") found.push_back(local);
    }
    return found;
}

TEST_F(DebugChannel, ListensOnTheLoopbackAddressOnly) {
    const int32_t port = Start();
    char hexPort[8];
    // The table writes ports as four upper-case hex digits with leading zeros, so port 8080 has to
    // be looked up as 1F90.
    std::snprintf(hexPort, sizeof hexPort, "%04X", port);
    const std::vector<std::string> sockets = ListeningSockets();
    int matches = 0;
    for (const std::string& socket : sockets) {
        if (socket.substr(socket.find(':') + 1) != hexPort) continue;
        ++matches;
        // The kernel prints the address as one 32-bit number, so on a little-endian machine the
        // loopback bytes 7F 00 00 01 read backwards as 0100007F.
        EXPECT_EQ(socket, std::string("0100007F:") + hexPort);
    }
    EXPECT_EQ(matches, 1);
}

TEST_F(DebugChannel, AReleaseBuildStartsNothing) {
    // The channel is held back only where the build is a release and the debug flag is off, so a
    // development build cannot show this case.
    if (!EnvConfig::IsRelease) GTEST_SKIP() << "this build is a development build";
    DevelopmentBuild(false);
    Start();
    EXPECT_EQ(Statuses(), std::vector<bool>{false});
    EXPECT_EQ(SyncSocketServer::LocalPort(), 0);
    EXPECT_EQ(LogLines("SDK debug channel is off").size(), 1u);
    // The socket server refuses by itself too, so going around the component does not open the
    // port.
    EXPECT_FALSE(SyncSocketServer::Start(0, nullptr));
    EXPECT_EQ(SyncSocketServer::LocalPort(), 0);
}

TEST_F(DebugChannel, APortOutOfRangeReportsFalse) {
    // Ports end at 65535. No status callback is given here, so the refusal is read from the log
    // and from the port.
    server->StartServer(70000, nullptr);
    EXPECT_TRUE(log.HasError("port 70000"));
    EXPECT_EQ(SyncSocketServer::LocalPort(), 0);
    // The routine runs all the same and finds nothing to replay.
    Frames(2);
}

TEST_F(DebugChannel, SendWritesABodyUnderANewSession) {
    DebugToolClient tool(Start());
    ASSERT_TRUE(Connected(tool));
    server->Send(R"({"event":"hello"})");
    const auto packet = tool.Read();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->session.size(), 36u);
    EXPECT_EQ(packet->body, R"({"event":"hello"})");
    // 12 bytes of length fields, 36 of the new session and 17 of the body make 65.
    EXPECT_EQ(LogLines("65 bytes sent").size(), 1u);
}

TEST_F(DebugChannel, WithoutAClientAReplyIsLoggedAndTheServerRuns) {
    Start();
    server->Send("{}");
    EXPECT_EQ(LogLines("tcpclient is null").size(), 1u);
    EXPECT_NE(SyncSocketServer::LocalPort(), 0);
}

TEST_F(DebugChannel, DestroyingTheComponentStopsTheServer) {
    DebugToolClient tool(Start());
    ASSERT_TRUE(Connected(tool));
    EXPECT_EQ(SdkDebuggerServer::GetInstance(), server);
    // Destroying the object has to do all that StopServer does, because nobody else calls it here:
    // the client is closed, the port is given up and the instance is forgotten.
    Orvel::Object::DestroyImmediate(server->gameObject());
    EXPECT_TRUE(tool.SeesClose());
    EXPECT_EQ(SyncSocketServer::LocalPort(), 0);
    EXPECT_EQ(SdkDebuggerServer::GetInstance(), nullptr);
    EXPECT_EQ(LogLines("OnDestroy").size(), 1u);
}

}  // namespace
