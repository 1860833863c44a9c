#include "sdk/debug/SdkDebuggerServer.h"

#include <exception>
#include <optional>
#include <utility>

#include "engine/Debug.h"
#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/NativeAgentManager.h"
#include "sdk/bridge/OrvelAgent.h"
#include "sdk/bridge/SDKLog.h"

namespace {

using Zendri::SDK::BridgeJson;
using Zendri::SDK::NativeAgentManager;
using Zendri::SDK::OrvelAgent;
using Zendri::SDK::ParamTable;
using Zendri::SDK::ParamValue;
using Zendri::SDK::Log::SDKLog;

// The channel's own trace, written whatever the bridge's log switch. Bodies
// go in through SDKLog::MaskedText: they carry passwords and auth ids.
void Log(const std::string& line) {
    Orvel::Debug::Log(line);
}

// The envelope goes on as it came: no callback is registered and no session
// number of the device is taken.
ParamTable Replay(const std::string& body) {
    try {
        if (body.find("isRpcCall") != std::string::npos) return OrvelAgent::CallNative(body);
        return NativeAgentManager::CallNative(body);
    } catch (const std::exception& error) {
        Orvel::Debug::LogError(std::string("SDK debug replay failed: ") + error.what());
        return ParamTable{{"code", 0}};
    }
}

}  // namespace

void SdkDebuggerServer::Awake() {
    Instance = this;
    // Makes the session transport and its receiver object, if not there yet.
    OrvelAgent::Instance();
    Log("init orvel agent:Zendri::SDK::OrvelAgent");
}

void SdkDebuggerServer::OnDestroy() {
    Log("OnDestroy");
    StopServer();
}

void SdkDebuggerServer::StartServer(int32_t listenPort, SyncSocketServer::StatusCallback callback) {
    if (!SyncSocketServer::IsAllowed()) {
        Log("SDK debug channel is off: this is a release build");
        if (callback) callback(false);
        return;
    }
    port = listenPort;
    isRunning = true;
    StartListen(listenPort, std::move(callback));
    StartRoutine(StartHandleMsg());
}

void SdkDebuggerServer::StopServer() {
    SyncSocketServer::Stop();
    isRunning = false;
    Log("已停止调试服务器");
}

bool SdkDebuggerServer::StartListen(int32_t listenPort, SyncSocketServer::StatusCallback callback) {
    return SyncSocketServer::Start(listenPort, std::move(callback));
}

Orvel::Routine SdkDebuggerServer::StartHandleMsg() {
    do {
        co_await Orvel::NextFrame{};
        HandleMsg();
    } while (isRunning);
}

void SdkDebuggerServer::HandleMsg() {
    std::optional<SdkPacket> packet = SyncSocketServer::GetMsg();
    if (!packet || packet->body.empty()) return;
    Log("reqData:" + packet->session);
    Log("requestParams:" + SDKLog::MaskedText(packet->body));
    packet->body = BridgeJson::Write(ParamValue(Replay(packet->body)));
    Log("rspData:" + SDKLog::MaskedText(packet->body));
    Log("rspData:" + packet->session);
    if (SyncSocketServer::SendMsg(*packet) == SyncSocketServer::SendResult::Failed) StopServer();
}

void SdkDebuggerServer::Send(const std::string& data) {
    SdkPacket packet;
    packet.body = data;
    if (SyncSocketServer::SendMsg(packet) == SyncSocketServer::SendResult::Failed) StopServer();
}
