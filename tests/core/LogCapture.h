/*
 * Lets a test look back at logged messages: the constructor subscribes a callback that appends to
 * a list, and the destructor unsubscribes and restores the output switch. Messages may arrive from
 * several threads, so the list is touched only under the mutex and readers receive a copy.
 */
#pragma once
// Records what reaches the engine's log while it lives, and keeps standard
// output quiet meanwhile.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Debug.h"

struct LoggedLine {
    std::string message;
    Orvel::LogType type;
};

class LogCapture {
public:
    LogCapture() : wasOutputEnabled_(Orvel::Debug::IsOutputEnabled()) {
        Orvel::Debug::SetOutputEnabled(false);
        id_ = Orvel::Application::AddLogMessageReceivedThreaded(
            [this](const std::string& message, const std::string&, Orvel::LogType type) {
                std::lock_guard lock(mutex_);
                lines_.push_back({message, type});
            });
    }
    ~LogCapture() {
        Orvel::Application::RemoveLogMessageReceivedThreaded(id_);
        Orvel::Debug::SetOutputEnabled(wasOutputEnabled_);
    }
    // The callback holds this object's address, so a copy would not receive messages itself, and
    // its destructor would end the original's subscription.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LoggedLine> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::size_t Count(Orvel::LogType type) const {
        std::size_t count = 0;
        for (const LoggedLine& line : Lines()) count += line.type == type ? 1 : 0;
        return count;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<LoggedLine> lines_;
    int32_t id_ = 0;
    bool wasOutputEnabled_ = true;
};
