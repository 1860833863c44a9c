#pragma once

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace Orvel {

class Object;

enum class LogType : int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// The engine log. Every message goes to standard output as one line,
// "[log] text", "[warning] text", "[error] text" (with " (context: Name)"
// appended when a context object is given), and synchronously to every
// callback of Application::AddLogMessageReceivedThreaded, on the logging
// thread. Safe from any thread (a context object only on the main thread,
// where objects live). The stack trace handed to the callbacks is
// empty: the stand-in has none to give.
//
// A message is text or anything printable with operator<<; an Object* prints
// its name. The Format forms fill "{0}", "{1}", ... from the arguments; a
// placeholder without a matching argument stays as written.
class Debug {
public:
    Debug() = delete;

    template <class M>
    static void Log(const M& message, const Object* context = nullptr) {
        Write(LogType::Log, ToText(message), context);
    }
    template <class M>
    static void LogWarning(const M& message, const Object* context = nullptr) {
        Write(LogType::Warning, ToText(message), context);
    }
    template <class M>
    static void LogError(const M& message, const Object* context = nullptr) {
        Write(LogType::Error, ToText(message), context);
    }

    template <class... A>
    static void LogFormat(std::string_view format, const A&... args) {
        Write(LogType::Log, Format(format, args...), nullptr);
    }
    template <class... A>
    static void LogWarningFormat(std::string_view format, const A&... args) {
        Write(LogType::Warning, Format(format, args...), nullptr);
    }
    template <class... A>
    static void LogErrorFormat(std::string_view format, const A&... args) {
        Write(LogType::Error, Format(format, args...), nullptr);
    }

    template <class... A>
    static std::string Format(std::string_view format, const A&... args) {
        const std::array<std::string, sizeof...(A)> texts{ToText(args)...};
        return FormatTexts(format, texts.data(), texts.size());
    }

    // On by default; tests turn standard output off and read the callbacks.
    static void SetOutputEnabled(bool enabled);
    static bool IsOutputEnabled();

    static void Write(LogType type, const std::string& message, const Object* context);

    template <class M>
    static std::string ToText(const M& message) {
        if constexpr (std::is_convertible_v<const M&, std::string_view>) {
            if constexpr (std::is_pointer_v<M>) {
                if (message == nullptr) return "null";
            }
            return std::string(std::string_view(message));
        } else if constexpr (std::is_convertible_v<const M&, const Object*>) {
            return ObjectText(message);
        } else if constexpr (std::is_same_v<M, bool>) {
            return message ? "True" : "False";
        } else {
            std::ostringstream out;
            out << message;
            return out.str();
        }
    }

private:
    static std::string ObjectText(const Object* obj);
    static std::string FormatTexts(std::string_view format, const std::string* args, size_t count);
};

}  // namespace Orvel
