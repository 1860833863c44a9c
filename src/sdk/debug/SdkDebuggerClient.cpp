/*
 * Polls the client packet queue once per frame and delivers each body to two receivers in a fixed
 * order. GetInstance finds or builds the component and caches it in Instance; the routine
 * StartHandleMsg then drives HandleMsg until isRunning is cleared.
 */
#include "sdk/debug/SdkDebuggerClient.h"

#include <exception>
#include <optional>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/OrvelAgent.h"
#include "sdk/bridge/SDKLog.h"
#include "sdk/debug/SyncSocketClient.h"

using Zendri::SDK::NativeAgentManager;
using Zendri::SDK::OrvelAgent;

SdkDebuggerClient* SdkDebuggerClient::GetInstance() {
    // Awake does not set Instance, so a component that came with a scene is found by its object's
    // name on the first call rather than added twice.
    if (SdkDebuggerClient* client = Instance.Get()) return client;
    Orvel::GameObject* object = Orvel::GameObject::Find(ObjectName);
    if (!object) object = Orvel::GameObject::Create(ObjectName);
    SdkDebuggerClient* client = object->GetComponent<SdkDebuggerClient>();
    if (!client) client = object->AddComponent<SdkDebuggerClient>();
    Instance = client;
    return client;
}

void SdkDebuggerClient::Awake() {
    Orvel::SceneManager::DontDestroyOnLoad(gameObject());
}

void SdkDebuggerClient::HandleMsg() {
    const std::optional<SdkPacket> packet = SyncSocketClient::GetMsg();
    if (!packet) return;
    Orvel::Debug::Log("client receive:" + Zendri::SDK::Log::SDKLog::MaskedText(packet->body));
    if (auto* receiver = NativeAgentManager::Instance().GetCallbackManager())
        receiver->NativeCallback(packet->body);
    try {
        if (auto* receiver = OrvelAgent::Instance().GetCallbackManager())
            receiver->SDK2Orvel(packet->body);
    } catch (const std::exception&) {
        // An answer meant for the other receiver is no error of this one.
    }
}

Orvel::Routine SdkDebuggerClient::StartHandleMsg() {
    // The wait comes first, so clearing isRunning during it still lets one last HandleMsg run.
    do {
        co_await Orvel::NextFrame{};
        HandleMsg();
    } while (isRunning);
}

std::string SdkDebuggerClient::send(const SdkPacket& /*packet*/) {
    return {};
}
