/*
 * Collects log messages in memory and appends them to a file from worker jobs. The log callback
 * queues a job that, under the shared lock, adds an entry and then tries to write everything
 * collected. Entries stay buffered until a write succeeds, and the oldest are dropped when the
 * buffer is full. Collecting starts with the first Instance() call, while Initialize sets the path
 * and empties the file.
 */
#include "core/GameLogToFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/WorkerPool.h"

namespace {

// Gives 14 characters, such as "03-09 14:05:07", with no year.
std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

// Goes ahead of the surviving entries in the file, as the dropped ones were older.
std::string DroppedLine(std::size_t count) {
    return "[log] " + std::to_string(count) + " entries dropped: log buffer full\n";
}

// Empties the file; answers why it could not, or nothing.
std::string Truncate(const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) return {};
    return "cannot write " + path + ": " + std::strerror(errno);
}

}  // namespace

// Double-checked creation: the acquire load pairs with the release store, so a caller that sees
// the pointer also sees s_owner set. The second test stops two first callers from making two
// writers.
std::shared_ptr<GameLogToFile> GameLogToFile::Instance() {
    if (s_instance.load(std::memory_order_acquire) == nullptr) {
        std::lock_guard lock(s_locker);
        if (s_instance.load(std::memory_order_relaxed) == nullptr) {
            s_owner = std::shared_ptr<GameLogToFile>(new GameLogToFile());
            s_instance.store(s_owner.get(), std::memory_order_release);
        }
    }
    return s_owner;
}

GameLogToFile::GameLogToFile() {
    m_subscription = Orvel::Application::AddLogMessageReceivedThreaded(
        [this](const std::string& message, const std::string& stackTrace, Orvel::LogType) {
            OnLogMessage(message, stackTrace);
        });
}

GameLogToFile::~GameLogToFile() {
    Dispose();
}

// Holding the lock keeps a Flush from appending while the path changes and the file is emptied.
// Entries collected earlier stay buffered and go out with the next message.
void GameLogToFile::Initialize() {
    std::string failure;
    {
        std::lock_guard lock(s_locker);
        m_fullSaveFile = Orvel::Application::persistentDataPath() + "/" + "log.txt";
        const std::filesystem::path folder = std::filesystem::path(m_fullSaveFile).parent_path();
        if (!folder.empty() && !std::filesystem::exists(folder)) {
            std::filesystem::create_directories(folder);
        }
        failure = Truncate(m_fullSaveFile);
    }
    // Logged outside the lock: this writer receives the line like any other.
    // There is no stack trace to put between the prefix and the message.
    if (!failure.empty()) Orvel::Debug::Log("error can not open." + failure);
}

// Emptying m_subscription first makes a second call, such as the destructor's, do nothing. Jobs
// already queued still run.
void GameLogToFile::Dispose() {
    const std::optional<int32_t> subscription = std::exchange(m_subscription, std::nullopt);
    if (subscription) Orvel::Application::RemoveLogMessageReceivedThreaded(*subscription);
}

// The texts are copied into the job because it may run after the callback's references have ended.
// The log type is not recorded.
void GameLogToFile::OnLogMessage(const std::string& message, const std::string& stackTrace) {
    Orvel::WorkerPool::Run([this, message, stackTrace] {
        std::lock_guard lock(s_locker);
        Append(message, stackTrace);
        Flush();
    });
}

void GameLogToFile::Append(const std::string& message, const std::string& stackTrace) {
    std::string entry;
    // The 20 spare bytes cover the 14-character stamp and three newlines, 17 in all.
    entry.reserve(message.size() + stackTrace.size() + 20);
    entry.append(message).append("\n").append(LocalTimeStamp()).append("\n");
    entry.append(stackTrace).append("\n");
    // Room is made before the new size is counted, so the entry being added cannot be dropped
    // itself.
    DropOldestUntilRoomFor(entry.size());
    m_builderBytes += entry.size();
    m_logBuilder.push_back(std::move(entry));
}

// An entry larger than the whole cap is still kept, alone: it is already in
// memory, and losing the newest message would be worse than a brief overshoot.
void GameLogToFile::DropOldestUntilRoomFor(std::size_t bytes) {
    // The cap is 4194304 bytes: with 4194000 buffered, a 500-byte entry pushes out the oldest ones
    // until the sum fits.
    while (!m_logBuilder.empty() && m_builderBytes + bytes > kMaxBufferedBytes) {
        m_builderBytes -= m_logBuilder.front().size();
        m_logBuilder.pop_front();
        ++m_droppedEntries;
    }
}

// A failed write leaves everything collected for the next message to retry.
void GameLogToFile::Flush() {
    // While Enabled is false entries keep collecting, up to the cap.
    if (m_logBuilder.empty() || !Enabled.load()) return;
    std::ofstream file(m_fullSaveFile, std::ios::binary | std::ios::app);
    if (!file) return;
    if (m_droppedEntries > 0) file << DroppedLine(m_droppedEntries);
    for (const std::string& entry : m_logBuilder) file << entry;
    file << '\n';
    // Closing forces out buffered bytes, so a full disk may show only here; the buffer is cleared
    // after this check.
    file.close();
    if (!file) return;
    m_logBuilder.clear();
    m_builderBytes = 0;
    m_droppedEntries = 0;
}

// The order matters: unsubscribing stops new jobs, then the wait runs without the lock, which
// pending jobs need in order to finish.
void GameLogToFile::ResetForTests() {
    if (s_instance.load() == nullptr) return;
    s_owner->Dispose();
    Orvel::WorkerPool::WaitIdle();
    std::lock_guard lock(s_locker);
    s_instance.store(nullptr);
    s_owner.reset();
}
