/*
 * Runs the log file writer against a real folder and reads log.txt back, so the checks cover the
 * text on disk. A test takes the shared writer, initializes it at a chosen moment, sends messages
 * through the engine's log and waits for the worker pool to go idle before reading. The text then
 * goes through SplitLines and ParseGroups, which rebuild one group per append, so a test can see
 * both what was written and what was written together. The writer is shared by the whole process,
 * so the fixture resets it before and after each test.
 */
#include "core/GameLogToFile.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/WorkerPool.h"

namespace {

namespace fs = std::filesystem;

// The file as the appends left it: each append is one group of entries
// followed by an empty line; each entry is message, time stamp, stack trace.
struct Entry {
    std::string message;
    std::string stamp;
    std::string trace;
};
using Group = std::vector<Entry>;

// A final line break adds no extra empty line: "a\n\n" gives "a" and "". ParseGroups relies on
// this, since it takes an empty line at the start of an entry for a separator.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Messages in these tests are never empty, so after an entry an empty line
// can only be the end of its group.
std::vector<Group> ParseGroups(const std::vector<std::string>& lines) {
    // One group is open from the start and each separator opens the next, so one entry and its
    // separator give two groups, of which the last is removed below. Empty text leaves just the
    // first group, and the result is then an empty list.
    std::vector<Group> groups(1);
    for (std::size_t i = 0; i < lines.size();) {
        if (lines[i].empty()) {
            groups.emplace_back();
            ++i;
            continue;
        }
        // An entry needs lines i to i + 2, so a shorter rest marks the test as failed and ends the
        // loop. The group being filled is then dropped by the pop_back below.
        if (i + 2 >= lines.size()) {
            ADD_FAILURE() << "truncated entry at line " << i;
            break;
        }
        // The trace is taken by position, so an empty trace line is not mistaken for the separator
        // that follows it.
        groups.back().push_back({lines[i], lines[i + 1], lines[i + 2]});
        i += 3;
    }
    groups.pop_back();  // opened by the last separator
    return groups;
}

// The whole line must match, as "05-17 09:30:00" does. The pattern is built once, on the first
// call.
bool IsStamp(const std::string& text) {
    static const std::regex stamp(R"(\d\d-\d\d \d\d:\d\d:\d\d)");
    return std::regex_match(text, stamp);
}

class GameLogToFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameLogToFile::ResetForTests();
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's folders.
        folder_ = fs::temp_directory_path() /
                  ("gamelog-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        UseDataFolder(folder_.string());
    }
    void TearDown() override {
        GameLogToFile::ResetForTests();
        fs::remove_all(folder_);
    }

    static void UseDataFolder(const std::string& path) {
        Orvel::ApplicationSettings settings;
        settings.persistentDataPath = path;
        Orvel::Application::Configure(settings);
    }
    static void Log(const std::string& message) {
        Orvel::Debug::Log(message);
        // Without this wait a test could read the file before the message has been appended.
        Orvel::WorkerPool::WaitIdle();
    }
    std::string LogFile() const { return (folder_ / "log.txt").string(); }
    std::string ReadLog() const {
        // Binary mode keeps the line ends exactly as written. A file that does not exist also
        // reads as "", so tests that care about its presence check that separately.
        std::ifstream in(LogFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<Group> Groups() const { return ParseGroups(SplitLines(ReadLog())); }

    // As a member it is subscribed before SetUp runs and stays so until after TearDown.
    LogCapture quiet_;
    fs::path folder_;
};

TEST_F(GameLogToFileTest, OneMessageIsTextStampTraceAndEmptyLine) {
    const auto writer = GameLogToFile::Instance();
    writer->Initialize();
    Log("hello world");

    const std::string text = ReadLog();
    const std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "hello world");
    EXPECT_TRUE(IsStamp(lines[1])) << lines[1];
    EXPECT_EQ(lines[2], "") << "the engine gives no stack trace";
    EXPECT_EQ(lines[3], "");
    // The first of the three line breaks ends the stamp, the second is the empty trace and the
    // third is the separator.
    EXPECT_EQ(text, "hello world\n" + lines[1] + "\n\n\n");
}

TEST_F(GameLogToFileTest, InstanceIsTheOneWriter) {
    EXPECT_EQ(GameLogToFile::Instance(), GameLogToFile::Instance());
    EXPECT_TRUE(GameLogToFile::Instance()->Enabled);
}

TEST_F(GameLogToFileTest, DisabledEntriesAreWrittenTogetherByTheNextMessage) {
    const auto writer = GameLogToFile::Instance();
    writer->Initialize();
    writer->Enabled = false;
    Log("one");
    Log("two");
    Log("three");
    EXPECT_EQ(ReadLog(), "");

    writer->Enabled = true;
    EXPECT_EQ(ReadLog(), "") << "switching on writes nothing by itself";
    Log("four");

    // Four entries in a single group show that the three held back while disabled went out in the
    // same append as "four".
    const std::vector<Group> groups = Groups();
    ASSERT_EQ(groups.size(), 1u) << "one append";
    ASSERT_EQ(groups[0].size(), 4u);
    const std::vector<std::string> expected{"one", "two", "three", "four"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(groups[0][i].message, expected[i]);
}

TEST_F(GameLogToFileTest, InitializeEmptiesTheLastRunsLog) {
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before Initialize runs.
    std::ofstream(LogFile()) << "left from the last run\n";
    GameLogToFile::Instance()->Initialize();
    EXPECT_TRUE(fs::exists(LogFile()));
    EXPECT_EQ(fs::file_size(LogFile()), 0u);
}

TEST_F(GameLogToFileTest, MessagesBeforeInitializeAreCollected) {
    const auto writer = GameLogToFile::Instance();
    Log("early one");
    Log("early two");
    writer->Initialize();
    EXPECT_EQ(ReadLog(), "");

    Log("after");
    // Initialize writes nothing of what was collected; the two early entries wait for the next
    // message and share its group, which makes three.
    const std::vector<Group> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 3u);
    EXPECT_EQ(groups[0][0].message, "early one");
    EXPECT_EQ(groups[0][2].message, "after");
}

TEST_F(GameLogToFileTest, InitializeCreatesTheMissingFolder) {
    const fs::path nested = folder_ / "a" / "b";
    // Neither "a" nor "b" exists, so the parent has to be created as well. The path is changed
    // before Initialize is called.
    UseDataFolder(nested.string());
    GameLogToFile::Instance()->Initialize();
    EXPECT_TRUE(fs::exists(nested / "log.txt"));
}

TEST_F(GameLogToFileTest, FolderThatCannotBeMadeIsRaisedToTheCaller) {
    // A plain file in the middle of the path makes creating the folder fail whatever rights the
    // user running the test has.
    std::ofstream(folder_ / "plain-file") << "x";
    UseDataFolder((folder_ / "plain-file" / "sub").string());
    EXPECT_THROW(GameLogToFile::Instance()->Initialize(), fs::filesystem_error);
}

TEST_F(GameLogToFileTest, FailedTruncationIsLoggedAndLaterAppendsAreTried) {
    fs::create_directories(folder_ / "log.txt");  // a folder where the file should be
    const auto writer = GameLogToFile::Instance();
    writer->Initialize();
    Orvel::WorkerPool::WaitIdle();

    bool reported = false;
    for (const LoggedLine& line : quiet_.Lines()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The failure is expected as an ordinary log line, not as an error.
        if (line.type == Orvel::LogType::Log && line.message.rfind("error can not open.", 0) == 0) {
            reported = true;
        }
    }
    EXPECT_TRUE(reported);

    // With the obstacle gone the next append can create the file, and it carries the collected
    // failure line ahead of "recovered".
    fs::remove_all(folder_ / "log.txt");
    Log("recovered");
    const std::vector<Group> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].back().message, "recovered");
    EXPECT_EQ(groups[0].front().message.rfind("error can not open.", 0), 0u)
        << "the failure line was collected like any other message";
}

TEST_F(GameLogToFileTest, EntriesFromEightThreadsNeverInterleave) {
    GameLogToFile::Instance()->Initialize();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Logs directly instead of through the fixture's Log, which would make each thread
                // wait for the pool after every message.
                Orvel::Debug::Log("thread " + std::to_string(t) + " message " + std::to_string(i));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    Orvel::WorkerPool::WaitIdle();

    std::set<std::string> seen;
    std::size_t entries = 0;
    for (const Group& group : Groups()) {
        for (const Entry& entry : group) {
            ++entries;
            EXPECT_TRUE(IsStamp(entry.stamp)) << entry.stamp;
            EXPECT_EQ(entry.trace, "");
            seen.insert(entry.message);
        }
    }
    // Both counts must be 1600: a lost entry lowers the first, and a repeated one makes the set
    // smaller than the number of entries.
    EXPECT_EQ(entries, std::size_t{kThreads * kPerThread});
    EXPECT_EQ(seen.size(), std::size_t{kThreads * kPerThread});
}

TEST_F(GameLogToFileTest, FullBufferDropsOldestEntriesAndSaysSo) {
    const auto writer = GameLogToFile::Instance();
    writer->Initialize();
    writer->Enabled = false;
    // Four of these pass the cap, so each from the fourth on drops the oldest.
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    for (int i = 1; i <= 6; ++i) {
        std::string message = "big " + std::to_string(i) + " ";
        // The prefix counts towards the size, so each message is exactly 1 MiB long.
        message.resize(kMiB, 'x');
        Log(message);
    }
    writer->Enabled = true;
    Log("last");

    const std::string text = ReadLog();
    // Entries 4, 5 and 6 each push out one, so "big 1" to "big 3" are gone. The notice has no
    // stamp or trace and must be cut off before parsing, or it would be read as a message.
    const std::string notice = "[log] 3 entries dropped: log buffer full\n";
    ASSERT_EQ(text.rfind(notice, 0), 0u) << text.substr(0, 80);
    const std::vector<Group> groups = ParseGroups(SplitLines(text.substr(notice.size())));
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 4u);
    EXPECT_EQ(groups[0][0].message.substr(0, 6), "big 4 ");
    EXPECT_EQ(groups[0][2].message.substr(0, 6), "big 6 ");
    EXPECT_EQ(groups[0][3].message, "last");

    Log("after the notice");
    // The file only grows here, so what follows the earlier length is the new append alone.
    const std::string again = ReadLog().substr(text.size());
    EXPECT_EQ(again.rfind("after the notice\n", 0), 0u) << "the notice is written once";
}

TEST_F(GameLogToFileTest, DisposeStopsReceiving) {
    const auto writer = GameLogToFile::Instance();
    writer->Initialize();
    Log("kept");
    writer->Dispose();
    // A second call must do no harm.
    writer->Dispose();
    Log("not received");

    const std::vector<Group> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 1u);
    EXPECT_EQ(groups[0][0].message, "kept");
}

}  // namespace
