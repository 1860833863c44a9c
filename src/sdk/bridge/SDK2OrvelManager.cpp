/*
 * Takes an answer text by method name, reads it as JSON and hands the resulting table to
 * OrvelAgent; an exception for a non-object answer passes uncaught through ReceiveMessage to its
 * caller.
 */
#include "sdk/bridge/SDK2OrvelManager.h"

#include <stdexcept>

#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/OrvelAgent.h"
#include "sdk/bridge/SDKLog.h"

namespace Zendri::SDK {

using Log::SDKLog;

void SDK2OrvelManager::SDK2Orvel(const std::string& args) {
    // The switch is tested here too, so no ParamValue is built from the text while logging is off.
    if (SDKLog::IsLogEnabled()) SDKLog::PrintNativeCallbackParam(ParamValue(args));
    if (args.empty()) return;
    const ParamValue answer = BridgeJson::Read(args);
    const ParamTable* table = answer.Get<ParamTable>();
    if (!table) throw std::runtime_error("SDK2Orvel: the answer is not a JSON object");
    OrvelAgent::Android2Orvel(*table);
}

void SDK2OrvelManager::Init() {
    SDKLog::Log("Demo SDK2Orvel init");
}

bool SDK2OrvelManager::ReceiveMessage(std::string_view method, const std::string& text) {
    if (method != "SDK2Orvel") return false;
    SDK2Orvel(text);
    return true;
}

}  // namespace Zendri::SDK
