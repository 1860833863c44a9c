/*
 * Appends lines to a text file through a raw descriptor, with LogFs doubling as the open state.
 * Init, Close, IsOpen and Log take the same mutex, so a close cannot pull the descriptor from
 * under a running write. A process that runs past midnight stays in its first file until Close and
 * a new Init.
 */
#include "files/update/GameUpdateLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/AppPath.h"

GameUpdateLogger::GameUpdateLogger(Clock now) : now_(std::move(now)) {}

GameUpdateLogger::~GameUpdateLogger() {
    Close();
}

std::string GameUpdateLogger::FileNameFor(std::chrono::system_clock::time_point when) {
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&time, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 give "2024_3".
    return "Log_" + std::to_string(local.tm_year + 1900) + "_" + std::to_string(local.tm_mon + 1) +
           "_" + std::to_string(local.tm_mday) + ".txt";
}

void GameUpdateLogger::Init() {
    std::lock_guard lock(mutex_);
    if (LogFs >= 0) return;
    const std::filesystem::path folder =
        std::filesystem::path(AppPath::persistentDataPath()) / "Logs";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return;
    const std::string file = (folder / FileNameFor(now_())).string();
    LogFs = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void GameUpdateLogger::Close() {
    std::lock_guard lock(mutex_);
    if (LogFs < 0) return;
    ::close(LogFs);
    // A second Close would otherwise close a number the system may have reused.
    LogFs = -1;
}

bool GameUpdateLogger::IsOpen() const {
    std::lock_guard lock(mutex_);
    return LogFs >= 0;
}

void GameUpdateLogger::Log(std::string_view value) {
    // Built before the lock is taken, so the allocation does not hold up other writers.
    std::string line;
    line.reserve(value.size() + 1);
    line.append(value).push_back('\n');
    std::lock_guard lock(mutex_);
    if (LogFs < 0) return;
    // One write per line under the lock; a short write goes on from where it
    // stopped. A failing disk loses the line, never the caller's work.
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t n = ::write(LogFs, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}
