#pragma once
// The platform side's SDK bridge object (the class
// "com.zendri.sdk.orvel.bridge.ZendriSDKOrvelBridge"): one string-in,
// string-out method per transport. Each request is a JSON text; the answer
// comes back at once as a JSON text, and later answers arrive as messages to
// the scene objects "NativeCallbackManager" and "SDK2OrvelManager". Here the
// SdkSimulator plays the platform SDK behind it.
#include <string>

#include "platform/AndroidJavaClass.h"

namespace Platform {

class SdkBridge : public AndroidJavaObject {
public:
    static constexpr const char* ClassName = "com.zendri.sdk.orvel.bridge.ZendriSDKOrvelBridge";

    SdkBridge() = default;

    // The request/callback-key transport: {"method_class", "method_name",
    // "method_params"}.
    std::string OrvelNativeMethod(const std::string& args);
    // The session transport: {"methodName", "className", "args",
    // "registerType", "session"}.
    std::string Orvel2SDK(const std::string& args);
};

}  // namespace Platform
