#pragma once
// The client half of the SDK debug channel, on the scene object
// "SdkDebuggerClient" (kept across scene loads): each packet body taken from
// SyncSocketClient's queue is handed to both SDK answer receivers, as if the
// platform side had posted it. Main thread only.
//
//     SdkDebuggerClient* client = SdkDebuggerClient::GetInstance();
//     client->StartRoutine(client->StartHandleMsg());
#include <string>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "sdk/debug/SdkPacket.h"

class SdkDebuggerClient : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "SdkDebuggerClient";
    static constexpr const char* ObjectName = "SdkDebuggerClient";

    // The component kept in Instance; else the one of the object
    // "SdkDebuggerClient", which is made when missing.
    static SdkDebuggerClient* GetInstance();

    // Takes one packet and hands its body to the callback-key receiver, then
    // to the session receiver; an error of the second is swallowed.
    void HandleMsg();
    // Each frame one HandleMsg, while isRunning.
    Orvel::Routine StartHandleMsg();
    // The client half sends nothing.
    std::string send(const SdkPacket& packet);
    void close() {}

    void Awake() override;

    bool isRunning = true;
    static inline Orvel::Ref<SdkDebuggerClient> Instance;
};
