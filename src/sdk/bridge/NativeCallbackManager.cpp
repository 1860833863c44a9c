/*
 * Turns the text of one platform message into a key and a parameter table and hands both to the
 * installed bridge function. ReceiveMessage filters by method name, then NativeCallback parses and
 * checks the whole answer before it calls the bridge, so a malformed answer raises without
 * dispatching anything.
 */
#include "sdk/bridge/NativeCallbackManager.h"

#include <stdexcept>

#include "sdk/bridge/BridgeJson.h"
#include "sdk/bridge/ParamConvert.h"
#include "sdk/bridge/SDKLog.h"

namespace Zendri::SDK {

using Log::SDKLog;

namespace {

// A numeric text works as well as a number: "17" gives 17. A missing key reads as 0.
int32_t AnswerKey(const ParamTable& answer) {
    try {
        return ReadInt(answer["method_name"]);
    } catch (const std::exception& error) {
        // Conversions only: nothing of the scripts runs in here.
        throw std::runtime_error(std::string("NativeCallback: bad \"method_name\": ") +
                                 error.what());
    }
}

}  // namespace

void NativeCallbackManager::NativeCallback(const std::string& args) {
    if (SDKLog::IsLogEnabled()) SDKLog::PrintNativeCallbackParam(ParamValue(args));
    if (!mNativeCbBridge || args.empty()) return;
    const ParamValue answer = BridgeJson::Read(args);
    const ParamTable* table = answer.Get<ParamTable>();
    if (!table) throw std::runtime_error("NativeCallback: the answer is not a JSON object");
    const int32_t key = AnswerKey(*table);
    const ParamValue& params = (*table)["method_params"];
    if (!params.IsNull() && !params.Get<ParamTable>())
        throw std::runtime_error("NativeCallback: \"method_params\" is not an object");
    // A copy: the dispatch may replace the bridge of this receiver.
    const Bridge bridge = mNativeCbBridge;
    // The table pointer leads into the local answer, so it is valid only during this call.
    bridge(key, params.Get<ParamTable>());
}

bool NativeCallbackManager::ReceiveMessage(std::string_view method, const std::string& text) {
    if (method != "NativeCallback") return false;
    NativeCallback(text);
    return true;
}

}  // namespace Zendri::SDK
