/*
 * Holds the process-wide settings, the playing and quit flags, two events and the log callbacks.
 * Settings are copied in and out under a mutex, while the flags are atomics read without one. Log
 * callbacks live in an immutable list that subscribing and unsubscribing replace, so DeliverLog
 * needs the lock only to fetch the current list.
 */
#include "engine/Application.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvel {

namespace {

struct Settings {
    std::mutex mutex;
    ApplicationSettings values;
};

// A local static is built on first use, and its initialization is thread-safe, so it also works
// for callers that run during static initialization.
Settings& TheSettings() {
    static Settings settings;
    return settings;
}

std::atomic<bool> playing{true};
std::atomic<bool> quitRequested{false};
std::atomic<int32_t> quitExitCode_{0};

struct LogSubscriber {
    int32_t id;
    Application::LogCallback callback;
};
using SubscriberList = std::vector<std::shared_ptr<const LogSubscriber>>;

// Copy on write: a log takes the current list and calls it outside the lock,
// so callbacks may log or (un)subscribe without deadlock.
struct LogSubscribers {
    std::mutex mutex;
    std::shared_ptr<const SubscriberList> list = std::make_shared<SubscriberList>();
    int32_t lastId = 0;
};

LogSubscribers& Subscribers() {
    static LogSubscribers subscribers;
    return subscribers;
}

// A message logged by a callback is not handed to the callbacks again: a
// callback that logs on every message would never end.
thread_local bool delivering = false;

}  // namespace

void Application::Configure(const ApplicationSettings& settings) {
    auto& s = TheSettings();
    std::lock_guard lock(s.mutex);
    s.values = settings;
}

// Returns a copy made under the lock; a reference could be read while Configure overwrites the
// string.
std::string Application::streamingAssetsPath() {
    auto& s = TheSettings();
    std::lock_guard lock(s.mutex);
    return s.values.packagePath;
}

std::string Application::persistentDataPath() {
    auto& s = TheSettings();
    std::lock_guard lock(s.mutex);
    return s.values.persistentDataPath;
}

bool Application::isDebugBuild() {
    auto& s = TheSettings();
    std::lock_guard lock(s.mutex);
    return s.values.isDebugBuild;
}

std::string Application::platform() {
    auto& s = TheSettings();
    std::lock_guard lock(s.mutex);
    return s.values.platform;
}

bool Application::isPlaying() {
    return playing.load();
}

void Application::SetPlaying(bool value) {
    playing.store(value);
}

// Only records the request and returns to the caller. A later call replaces the status of an
// earlier one.
void Application::Quit(int32_t exitCode) {
    // POSIX hands on just the low eight bits of an exit status, so 256 would arrive as 0 and look
    // like success.
    if (exitCode < 0 || exitCode > 255)
        throw std::invalid_argument("Application.Quit: an exit status is 0 to 255, not " +
                                    std::to_string(exitCode));
    // Stored before the flag, so a thread that sees the request also finds its status.
    quitExitCode_.store(exitCode);
    quitRequested.store(true);
}

bool Application::isQuitRequested() {
    return quitRequested.load();
}

int32_t Application::quitExitCode() {
    return quitExitCode_.load();
}

void Application::ForgetQuitRequest() {
    quitRequested.store(false);
    quitExitCode_.store(0);
}

Event<>& Application::lowMemory() {
    static Event<> event("Application.lowMemory");
    return event;
}

Event<>& Application::quitting() {
    static Event<> event("Application.quitting");
    return event;
}

int32_t Application::AddLogMessageReceivedThreaded(LogCallback callback) {
    // Refused here because calling an empty std::function would throw later, inside some unrelated
    // log call.
    if (!callback) throw std::invalid_argument("AddLogMessageReceivedThreaded: no callback given");
    auto& subs = Subscribers();
    std::lock_guard lock(subs.mutex);
    // Copies pointers, not the callbacks themselves. Lists already taken by DeliverLog stay
    // unchanged.
    auto list = std::make_shared<SubscriberList>(*subs.list);
    // Ids start at 1 and are not reused after a removal, so an old id cannot remove a newer
    // subscriber.
    const int32_t id = ++subs.lastId;
    list->push_back(std::make_shared<const LogSubscriber>(LogSubscriber{id, std::move(callback)}));
    subs.list = std::move(list);
    return id;
}

void Application::RemoveLogMessageReceivedThreaded(int32_t id) {
    auto& subs = Subscribers();
    std::lock_guard lock(subs.mutex);
    auto list = std::make_shared<SubscriberList>(*subs.list);
    // An unknown id removes nothing.
    std::erase_if(*list, [id](const auto& s) { return s->id == id; });
    subs.list = std::move(list);
}

void Application::DeliverLog(const std::string& message, LogType type) {
    if (delivering) return;
    std::shared_ptr<const SubscriberList> list;
    {
        auto& subs = Subscribers();
        std::lock_guard lock(subs.mutex);
        // Holding this pointer keeps the list and its callbacks alive even if they are
        // unsubscribed during delivery.
        list = subs.list;
    }
    if (list->empty()) return;
    // The destructor resets the flag when a callback throws too; otherwise this thread would
    // deliver no further logs. Such an exception skips the remaining callbacks and reaches the
    // logging caller.
    struct Delivering {
        Delivering() { delivering = true; }
        ~Delivering() { delivering = false; }
    } guard;
    static const std::string noStackTrace;
    for (const auto& subscriber : *list) subscriber->callback(message, noStackTrace, type);
}

}  // namespace Orvel
