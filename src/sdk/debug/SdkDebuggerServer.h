#pragma once
// The scene component of the SDK debug channel. A developer tool connected to
// SyncSocketServer sends complete request envelopes of either SDK transport;
// one per frame, this component replays the oldest on the device's platform
// bridge, exactly as a facade would have sent it, and sends the synchronous
// reply back with the request's session text.
//
//     auto* server = object->AddComponent<SdkDebuggerServer>();
//     server->StartServer(port, [](bool running) { ... });
//
// Nothing in the host creates or starts it; a development tool or build does
// (its type name for scene files is "SdkDebuggerServer"). Main thread only.
#include <cstdint>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "sdk/debug/SyncSocketServer.h"

class SdkDebuggerServer : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "SdkDebuggerServer";

    // Listens on the port and starts one more per-frame replay routine. In a
    // release build it logs that the channel is off, reports callback(false)
    // and starts nothing.
    void StartServer(int32_t port, SyncSocketServer::StatusCallback callback);
    void StopServer();
    // Replays the oldest queued packet, if any, and sends its reply. A bridge
    // call that fails is answered {"code":0}; a reply that cannot be sent
    // stops the server.
    void HandleMsg();
    // A packet with this body and a new session; a failed send stops the
    // server.
    void Send(const std::string& data);

    static SdkDebuggerServer* GetInstance() { return Instance.Get(); }

    void Awake() override;
    void OnDestroy() override;

    int32_t port = 0;
    bool isRunning = true;
    // The component made last.
    static inline Orvel::Ref<SdkDebuggerServer> Instance;

private:
    bool StartListen(int32_t listenPort, SyncSocketServer::StatusCallback callback);
    Orvel::Routine StartHandleMsg();
};
