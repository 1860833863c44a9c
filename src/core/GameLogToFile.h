#pragma once
// Optional writer of the engine's log to "log.txt" in the persistent-data
// folder. Made, initialised, switched and disposed by the scripts.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class GameLogToFile {
public:
    // Entries not yet written are capped so a writer that cannot write (off,
    // not initialised, no storage) does not grow without end.
    static constexpr std::size_t kMaxBufferedBytes = std::size_t{4} << 20;

    // The one writer, made at first use; lives for the process.
    static std::shared_ptr<GameLogToFile> Instance();

    // Points the writer at "<persistent-data>/log.txt" and empties that file.
    // A failure to create the folder is raised to the caller.
    void Initialize();
    // Stops receiving log messages; collected text and settings stay.
    void Dispose();

    // Whether collected entries are written; read without the lock.
    std::atomic<bool> Enabled{true};

    GameLogToFile(const GameLogToFile&) = delete;
    GameLogToFile& operator=(const GameLogToFile&) = delete;
    ~GameLogToFile();

    // For tests only: unsubscribes, waits for pending writes and forgets the
    // writer so the next Instance() makes a fresh one.
    static void ResetForTests();

private:
    GameLogToFile();

    void OnLogMessage(const std::string& message, const std::string& stackTrace);
    // Both run with s_locker held.
    void Append(const std::string& message, const std::string& stackTrace);
    void Flush();
    void DropOldestUntilRoomFor(std::size_t bytes);

    static inline std::atomic<GameLogToFile*> s_instance{nullptr};
    static inline std::shared_ptr<GameLogToFile> s_owner;
    static inline std::mutex s_locker;

    std::optional<int32_t> m_subscription;
    std::string m_fullSaveFile;
    // Whole entries in arrival order, so the cap drops entries, never parts.
    std::deque<std::string> m_logBuilder;
    std::size_t m_builderBytes = 0;
    std::size_t m_droppedEntries = 0;
};
