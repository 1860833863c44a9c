#pragma once
// The host's log facade: six levels, each behind its own switch, written to
// the engine's log unchanged (no level tag, time or prefix is added).
#include <atomic>
#include <string_view>

#include "engine/Debug.h"

namespace Common {

class Log {
public:
    Log() = delete;

    // Read on whatever thread logs, so they are atomic; all on at start.
    static inline std::atomic<bool> EnableLogTrace{true};
    static inline std::atomic<bool> EnableLogDebug{true};
    static inline std::atomic<bool> EnableLogInfo{true};
    static inline std::atomic<bool> EnableLogWarning{true};
    static inline std::atomic<bool> EnableLogError{true};
    static inline std::atomic<bool> EnableLogFatal{true};

    // A message is a text or any object the engine's log can print.
    template <class M>
    static void Trace(const M& message) {
        if (On(EnableLogTrace)) Orvel::Debug::Log(message);
    }

    template <class M>
    static void Debug(const M& message) {
        if (On(EnableLogDebug)) Orvel::Debug::Log(message);
    }
    template <class M>
    static void Debug(const M& message, const Orvel::Object* context) {
        if (On(EnableLogDebug)) Orvel::Debug::Log(message, context);
    }

    template <class M>
    static void Info(const M& message) {
        if (On(EnableLogInfo)) Orvel::Debug::Log(message);
    }
    template <class M>
    static void Info(const M& message, const Orvel::Object* context) {
        if (On(EnableLogInfo)) Orvel::Debug::Log(message, context);
    }

    template <class M>
    static void Warning(const M& message) {
        if (On(EnableLogWarning)) Orvel::Debug::LogWarning(message);
    }
    template <class M>
    static void Warning(const M& message, const Orvel::Object* context) {
        if (On(EnableLogWarning)) Orvel::Debug::LogWarning(message, context);
    }

    template <class M>
    static void Error(const M& message) {
        if (On(EnableLogError)) Orvel::Debug::LogError(message);
    }
    template <class M>
    static void Error(const M& message, const Orvel::Object* context) {
        if (On(EnableLogError)) Orvel::Debug::LogError(message, context);
    }

    template <class M>
    static void Fatal(const M& message) {
        if (On(EnableLogFatal)) Orvel::Debug::LogError(message);
    }

    template <class... A>
    static void TraceFormat(std::string_view format, const A&... args) {
        if (On(EnableLogTrace)) Orvel::Debug::LogFormat(format, args...);
    }
    template <class... A>
    static void DebugFormat(std::string_view format, const A&... args) {
        if (On(EnableLogDebug)) Orvel::Debug::LogFormat(format, args...);
    }
    template <class... A>
    static void InfoFormat(std::string_view format, const A&... args) {
        if (On(EnableLogInfo)) Orvel::Debug::LogFormat(format, args...);
    }
    template <class... A>
    static void WarningFormat(std::string_view format, const A&... args) {
        if (On(EnableLogWarning)) Orvel::Debug::LogWarningFormat(format, args...);
    }
    template <class... A>
    static void ErrorFormat(std::string_view format, const A&... args) {
        if (On(EnableLogError)) Orvel::Debug::LogErrorFormat(format, args...);
    }
    // Deliberately writes nothing: no channel has been settled for formatted
    // fatal messages (Fatal itself goes to the error channel).
    template <class... A>
    static void FatalFormat(std::string_view /*format*/, const A&... /*args*/) {}

private:
    static bool On(const std::atomic<bool>& flag) { return flag.load(std::memory_order_relaxed); }
};

}  // namespace Common
