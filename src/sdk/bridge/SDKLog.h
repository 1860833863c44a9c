#pragma once
// The bridge's log: plain and error lines go to the engine's log only while
// the switch is on; error-format lines ignore it. The switch starts off in a
// release build and on in a development build, and every request or answer
// text it prints has the values of credential fields ("password", "authId",
// "token" and their kind) replaced by "***".
#include <atomic>
#include <string>
#include <string_view>

#include "core/EnvConfig.h"
#include "engine/Debug.h"
#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK::Log {

class SDKLog {
public:
    SDKLog() = delete;

    static void Log(std::string_view message);
    static void LogError(std::string_view message);
    template <class... A>
    static void LogErrorFormat(std::string_view format, const A&... args) {
        Orvel::Debug::LogErrorFormat(format, args...);
    }

    static void SetLogEnabled(bool enabled) { _enabled = enabled; }
    static bool IsLogEnabled() { return _enabled; }

    static void Assert(bool /*condition*/, std::string_view /*message*/) {}

    // A text is read as JSON and written again indented (two spaces per
    // level); any other value is written indented. Credential values are
    // masked. Unreadable JSON is reported through Log and gives "".
    static std::string FormatJsonIfNeeded(const ParamValue& value);

    // "call native: ", "native response: ", "native callback: " followed by
    // FormatJsonIfNeeded(value), while the switch is on; with it off nothing
    // is formatted at all.
    static void PrintCallNativeParam(const ParamValue& value);
    static void PrintNativeResponseParam(const ParamValue& value);
    static void PrintNativeCallbackParam(const ParamValue& value);

    // A compact JSON text fit for the log: the text itself when it carries no
    // credential field, else rewritten with those values masked. A text that
    // does not read as JSON is not printed, only its length.
    static std::string MaskedText(std::string_view jsonText);
    // Masks credential values in place, at any depth.
    static bool MaskSecrets(ParamValue& value);
    static bool IsSecretKey(std::string_view key);

    static inline std::atomic<bool> _enabled{!EnvConfig::IsRelease};
};

}  // namespace Zendri::SDK::Log
