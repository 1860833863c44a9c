/*
 * Turns a log message into a prefixed line on standard output and passes the message on to
 * Application. Write is the meeting point: it builds the line, WriteLine prints it under a lock,
 * and delivery follows. FormatTexts does the placeholder substitution on arguments already turned
 * into text.
 */
#include "engine/Debug.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "engine/Application.h"
#include "engine/Object.h"

namespace Orvel {

namespace {

std::atomic<bool> outputEnabled{true};

const char* Prefix(LogType type) {
    switch (type) {
        case LogType::Error:
            return "[error] ";
        case LogType::Assert:
            return "[assert] ";
        case LogType::Warning:
            return "[warning] ";
        case LogType::Exception:
            return "[exception] ";
        case LogType::Log:
            break;
    }
    // Reached by Log and by a value outside the enum.
    return "[log] ";
}

void WriteLine(const std::string& line) {
    // One write per line, so lines from several threads never interleave.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed while the lock is held, so the line has left the stdio buffer before another thread
    // writes.
    std::fflush(stdout);
}

}  // namespace

void Debug::SetOutputEnabled(bool enabled) {
    outputEnabled.store(enabled);
}

bool Debug::IsOutputEnabled() {
    return outputEnabled.load();
}

void Debug::Write(LogType type, const std::string& message, const Object* context) {
    // Relaxed is enough: the flag guards no other data.
    if (outputEnabled.load(std::memory_order_relaxed)) {
        std::string line = Prefix(type) + message;
        if (context) line += " (context: " + context->GetName() + ")";
        line += '\n';
        WriteLine(line);
    }
    // Outside the switch, so callbacks still run with output off. They get the bare message,
    // without prefix, context or newline.
    Application::DeliverLog(message, type);
}

std::string Debug::ObjectText(const Object* obj) {
    return obj ? obj->GetName() : "null";
}

std::string Debug::FormatTexts(std::string_view format, const std::string* args, size_t count) {
    std::string out;
    out.reserve(format.size());
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        // "{digits}" with a matching argument is replaced; anything else is
        // copied as it stands.
        size_t j = i + 1;
        size_t index = 0;
        // Stops after nine digits, so index cannot overflow.
        while (j < format.size() && j - i <= 9 && format[j] >= '0' && format[j] <= '9')
            index = index * 10 + static_cast<size_t>(format[j++] - '0');
        if (j > i + 1 && j < format.size() && format[j] == '}' && index < count) {
            out += args[index];
            // Resumes after the brace, so a "{1}" inside an inserted argument is not expanded.
            i = j + 1;
        } else {
            // Copies just the brace and rescans from the next character: "{{0}" with the argument
            // "a" gives "{a".
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace Orvel
