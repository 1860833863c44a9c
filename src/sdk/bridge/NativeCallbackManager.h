#pragma once
// The answer receiver of the callback-key transport, on the scene object
// "NativeCallbackManager": the platform side sends its answers as messages for
// the method "NativeCallback", {"method_name": key, "method_params": {...}}.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/MessageReceiver.h"
#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK {

class NativeCallbackManager : public Platform::MessageReceiver {
public:
    using Bridge = std::function<void(int32_t key, const ParamTable* params)>;

    // Dispatches one answer. An answer that is not a JSON object, or whose
    // parameters are not an object, raises std::runtime_error and dispatches
    // nothing; an empty text is ignored.
    void NativeCallback(const std::string& args);
    void SetNativeCallback(Bridge bridge) { mNativeCbBridge = std::move(bridge); }

    bool ReceiveMessage(std::string_view method, const std::string& text) override;

    Bridge mNativeCbBridge;
};

}  // namespace Zendri::SDK
