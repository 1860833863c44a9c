#pragma once
// The update log: one text file per day, "Logs/Log_{year}_{month}_{day}.txt"
// in the persistent-data folder, into which the update steps and the scripts
// write their lines. The day's file is chosen when the log is opened.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class GameUpdateLogger {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The clock picks the day of the file; tests pass their own.
    explicit GameUpdateLogger(Clock now = std::chrono::system_clock::now);
    ~GameUpdateLogger();
    GameUpdateLogger(const GameUpdateLogger&) = delete;
    GameUpdateLogger& operator=(const GameUpdateLogger&) = delete;

    // Opens (appending) or creates the file of today; nothing when one is
    // open. A failure leaves the log closed and is not reported.
    void Init();
    void Close();
    // Appends the line and "\n" and hands them to the file before returning;
    // nothing while closed. Safe from any thread: lines never interleave.
    void Log(std::string_view value);

    bool IsOpen() const;
    // "Log_2024_3_7.txt" for 7 March 2024 (local date).
    static std::string FileNameFor(std::chrono::system_clock::time_point when);

    // The open file's descriptor, or -1.
    int LogFs = -1;

private:
    Clock now_;
    mutable std::mutex mutex_;
};
