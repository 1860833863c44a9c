#pragma once
// The TCP server of the SDK debug channel: a listener on the loopback address,
// one client connection at a time, a receive worker that reassembles packets
// into a locked queue, and sending on the caller's thread.
//
//     SyncSocketServer::Start(port, [](bool running) { ... });
//     while (auto packet = SyncSocketServer::GetMsg()) { ...; SyncSocketServer::SendMsg(reply); }
//     SyncSocketServer::Stop();
//
// The channel replays any SDK request for whoever connects, without asking
// who it is, so it listens only on 127.0.0.1 and only in a development build
// (EnvConfig::IsRelease off, or Orvel::Application::isDebugBuild).
//
// Threads: the worker is a thread of its own (a blocking accept would hold a
// pool thread for good). Start runs on the main thread; Stop runs there or on
// the worker, after its listener failed; GetMsg and SendMsg on any thread.
// The status callback runs on whichever thread starts or stops the server.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "sdk/debug/SdkPacket.h"

class SyncSocketServer {
public:
    using StatusCallback = std::function<void(bool running)>;
    enum class SendResult { Sent, NoClient, Failed };

    SyncSocketServer() = delete;

    // Listens on 127.0.0.1:port (0 for a port the system picks, see
    // LocalPort) and starts the receive worker; reports callback(true) and
    // answers true, also when already listening. Logs the error, reports
    // callback(false) and answers false when it cannot listen or when this
    // is a release build.
    static bool Start(int32_t port, StatusCallback callback);
    // Reports callback(false), closes the client, stops the listener and its
    // worker, and empties the queue. Packets queued before stay only until
    // then; a client's disconnect alone keeps them.
    static void Stop();
    // The oldest received packet, removed; nothing when there is none.
    static std::optional<SdkPacket> GetMsg();
    // Encodes the packet (an empty session gets a new one) and writes it all
    // to the connected client. Failed: the error is logged and the client
    // closed. NoClient: "tcpclient is null" is logged.
    static SendResult SendMsg(SdkPacket& packet);
    // Closes the connected client, if any; the worker waits for the next one.
    static void CloseClient();

    static bool IsAllowed();
    // The port listened on; 0 while stopped.
    static int32_t LocalPort();
    static bool HasClient();
    static std::size_t QueuedCount();

    // Cleared by Stop, set when a worker starts; the worker runs while it is set.
    static inline std::atomic<bool> isRunning{true};
};
