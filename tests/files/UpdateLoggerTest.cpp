// The update log: the file of the day, appending, and lines from many threads.
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files/UpdateFixture.h"
#include "files/update/GameUpdateLogger.h"

namespace {

// Drives the logger with a clock chosen by the test, so that the file of the day can be named in
// advance, then reads that file back. The cases follow the order Init, Log, Close: a line logged
// outside an open period is dropped, and a reopened file is appended to. The last case goes
// through the manager, which passes its lines to both the engine log and its own logger.
std::chrono::system_clock::time_point LocalNoon(int year, int month, int day) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 2024 and March become 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    // -1 lets mktime work out daylight saving itself; a wrong guess would shift the hour, and noon
    // is far enough from midnight to keep the date.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace

class GameUpdateLoggerTest : public UpdateFixture {
protected:
    std::string LogFile(const std::string& name) const { return files.data() + "/Logs/" + name; }
};

TEST_F(GameUpdateLoggerTest, FileNamesHaveNoLeadingZeros) {
    EXPECT_EQ(GameUpdateLogger::FileNameFor(LocalNoon(2024, 3, 7)), "Log_2024_3_7.txt");
    EXPECT_EQ(GameUpdateLogger::FileNameFor(LocalNoon(2025, 12, 31)), "Log_2025_12_31.txt");
}

TEST_F(GameUpdateLoggerTest, AppendsToTheDaysFileAcrossOpenings) {
    std::chrono::system_clock::time_point now = LocalNoon(2024, 3, 7);
    // The clock holds "now" by reference, so assigning to it later moves the logger's time.
    GameUpdateLogger logger([&] { return now; });
    // Dropped, not kept for later: the text expected at the end starts with "one".
    logger.Log("before Init");
    logger.Init();
    logger.Log("one");
    logger.Init();  // already open: the same file goes on
    logger.Close();
    logger.Log("while closed");
    logger.Init();
    logger.Log("two");
    // The day is chosen at opening: after midnight the lines go on in the old file.
    now = LocalNoon(2024, 3, 8);
    logger.Log("next day");
    logger.Close();
    EXPECT_EQ(ScratchDir::Read(LogFile("Log_2024_3_7.txt")), "one\ntwo\nnext day\n");
    EXPECT_FALSE(std::filesystem::exists(LogFile("Log_2024_3_8.txt")));
}

TEST_F(GameUpdateLoggerTest, AnUnopenableLogStaysClosedQuietly) {
    // A plain file named "Logs" stops the logger from creating its folder, and so from opening a
    // log.
    files.Write(files.data(), "Logs", "a file where the folder should be");
    GameUpdateLogger logger;
    logger.Init();
    EXPECT_FALSE(logger.IsOpen());
    logger.Log("dropped");
}

TEST_F(GameUpdateLoggerTest, LinesFromManyThreadsNeverInterleave) {
    GameUpdateLogger logger([] { return LocalNoon(2024, 3, 7); });
    logger.Init();
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    {
        // The threads join when this vector goes out of scope, so all lines are written before
        // Close.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&logger, t] {
                // Long lines, so a torn write would show.
                for (int i = 0; i < kLines; ++i)
                    logger.Log(std::to_string(t) + ":" + std::to_string(i) + ":" +
                               std::string(2000, char('a' + t)));
            });
    }
    logger.Close();
    std::istringstream in(ScratchDir::Read(LogFile("Log_2024_3_7.txt")));
    // Holds the "thread:line" part of each line read. A torn line fails the checks in the loop,
    // and a lost or doubled label leaves fewer than 8 * 300 = 2400 entries.
    std::set<std::string> seen;
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        ASSERT_NE(second, std::string::npos) << line.substr(0, 40);
        const int t = std::stoi(line.substr(0, first));
        // The filler letter follows from the thread number, for example 'd' for thread 3, so text
        // from another thread is noticed.
        EXPECT_EQ(line.substr(second + 1), std::string(2000, char('a' + t)));
        seen.insert(line.substr(0, second));
    }
    EXPECT_EQ(seen.size(), size_t{kThreads * kLines});
}

TEST_F(GameUpdateLoggerTest, TheManagerLogsUntilItIsUnInit) {
    // This shared pointer keeps the manager alive after DestroyInstance, so its state after the
    // shutdown can still be examined.
    auto manager = GameUpdateMgr::Instance();
    manager->m_Logger->Init();
    manager->Log("kept");
    EXPECT_TRUE(Logged("kept"));
    Singleton<GameUpdateMgr>::DestroyInstance();
    EXPECT_EQ(manager->m_Logger, nullptr);
    // With the logger gone, Log must still reach the engine's log and must not use the null
    // pointer.
    manager->Log("engine log only");
    EXPECT_TRUE(Logged("engine log only"));
    const std::string today = GameUpdateLogger::FileNameFor(std::chrono::system_clock::now());
    EXPECT_EQ(ScratchDir::Read(LogFile(today)), "kept\n");
}
