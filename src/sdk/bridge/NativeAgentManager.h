#pragma once
// The request/callback-key transport. A request is one envelope
// {"method_class", "method_name", "method_params"} handed to the platform
// bridge, whose JSON reply comes back at once; later answers name a 32-bit
// callback key and run the records registered under it.
//
//     auto reply = NativeAgentManager::CallNative("ZendriSDK", "vrk_getSdkStatus");
//     int32_t status = ReadInt(reply["result"]);
//
// Registry: records run in registration order; a once-only record is removed
// after a successful run; a record whose script environment was disposed is
// removed unrun. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"
#include "sdk/bridge/CallMethodInfo.h"
#include "sdk/bridge/LazySingleton.h"
#include "sdk/bridge/NativeCallbackManager.h"
#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK {

class NativeAgentManager : public LazySingleton<NativeAgentManager> {
public:
    using CallbackList = std::vector<CallMethodInfoPtr>;

    // Makes the receiver object "NativeCallbackManager" (kept across scene
    // loads); the first use must be on the main thread.
    NativeAgentManager();
    ~NativeAgentManager();

    // One request; "method_params" only when param is not nothing. Returns
    // the reply table whatever its "code" (a code other than 1 is logged).
    // A missing reply or one that is not an object raises std::runtime_error.
    ParamTable CallNativeMethodNameParams(std::string_view methodClass, std::string_view methodName,
                                          ParamValue param);
    ParamTable CallNativeMethodName(std::string_view methodClass, std::string_view methodName);

    static ParamTable CallNative(std::string_view methodClass, std::string_view methodName,
                                 ParamValue args);
    static ParamTable CallNative(std::string_view methodClass, std::string_view methodName);
    // Sends one complete envelope text and reads the reply.
    static ParamTable CallNative(const std::string& args);
    // The platform bridge's "OrvelNativeMethod".
    static std::string OrvelNativeMethod(const std::string& args);

    NativeCallbackManager* GetCallbackManager() const { return _mCallbackManager.Get(); }

    // Appends the record to the key's list (the same record may be added
    // twice and then runs twice).
    void AddNativeCallback(int32_t methodName, CallMethodInfoPtr varCallMethod);
    // Removes the key's whole list.
    void RemoveNativeCallback(int32_t methodName);
    // Runs one answer through the key's records.
    void OnNativeCallback(int32_t methodName, const ParamTable* info);

    // Records on the key now.
    std::size_t CallbackCount(int32_t methodName) const;

    Orvel::Ref<NativeCallbackManager> _mCallbackManager;
    // Lists are shared so a dispatch goes on walking the list it found even
    // when a callback removes the key meanwhile.
    std::unordered_map<int32_t, std::shared_ptr<CallbackList>> _mCallBackDic;
};

// The registration patterns of the module facades; all register before the
// request is sent.
// once-only: runs for the first answer on its key, then is removed.
void AddOnceCallback(int32_t key, CallMethodInfoPtr record);
// listener: runs for every answer on its key until the key is removed.
void AddListenerCallback(int32_t key, CallMethodInfoPtr record);
// replace: afterwards this record, once-only or not, is the only one on the key.
void ReplaceCallback(int32_t key, CallMethodInfoPtr record);

}  // namespace Zendri::SDK
