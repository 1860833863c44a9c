/*
 * Checks the file utilities on real folders: formatting, reads, package access, free space,
 * mirroring, copying, merging, deleting and walking, then the pooled buffers and streams, and the
 * same operations called from Lua. Tests that touch files lay them out in a scratch folder, run
 * the utility and compare the resulting tree, bytes or log lines. Asynchronous operations hand
 * work to the worker pool, so a test pumps frames until the task is complete before it asks for
 * the result. The mirror callback, the device's disk figures and the application paths are shared
 * by the whole process, so tests that set them reset them at the end.
 */
#include "files/FileUtils.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/tasks/ScriptBindings.h"
#include "engine/EngineFixture.h"
#include "engine/WorkerPool.h"
#include "files/FileReadCallback.h"
#include "files/RecyclableMemoryStreamManagerPool.h"
#include "files/ScratchDir.h"
#include "files/ScriptBindings.h"
#include "native/LuaEnv.h"
#include "platform/AndroidUtils.h"
#include "platform/SdkDeviceTool.h"

namespace {

namespace fs = std::filesystem;
using Framework::FileUtils;
using SearchOption = FileUtils::SearchOption;

// Base of the mirror and binding fixtures as well. Its helpers drive a task to its end, turn a
// failure into text and take snapshots of a tree that can be compared as plain maps and sets.
class FileUtilsTest : public EngineTest {
protected:
    void TearDown() override {
        // The callback set by RecordProgress captures this fixture, so it must not outlive the
        // test; a later mirror would call into a destroyed object.
        FileUtils::SetOnMirrorCallback(nullptr);
        EngineTest::TearDown();
    }

    // Frames until the worker's part has come back to the main thread.
    static void Finish(const Orvel::Task<void>& task) {
        // WaitIdle lets the worker's part end, and the frame runs what it left for the main
        // thread. Both are repeated because one round need not be enough, and the limit makes a
        // stuck task fail below instead of hanging the run.
        for (int frame = 0; frame < 1000 && !task.IsCompleted(); ++frame) {
            Orvel::WorkerPool::WaitIdle();
            Frames(1);
        }
        // A fatal assertion leaves only this helper, not the calling test, which goes on to its
        // next line.
        ASSERT_TRUE(task.IsCompleted());
    }

    // GetResult rethrows what ended the task, so a failure can be compared as text. Callers make
    // sure first that the task is complete.
    static std::string ErrorOf(const Orvel::Task<void>& task) {
        try {
            task.GetResult();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

    // Every file below the folder with its content, by relative path.
    static std::map<std::string, std::string> Files(const fs::path& root) {
        std::map<std::string, std::string> files;
        // Keys are relative to the root, so trees in different places compare equal when their
        // contents are alike. Empty folders leave no trace here; Folders shows those. A root that
        // does not exist throws from the iterator.
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), root).string()] = ScratchDir::Read(entry.path());
        return files;
    }
    static std::set<std::string> Folders(const fs::path& root) {
        std::set<std::string> folders;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_directory()) folders.insert(fs::relative(entry.path(), root).string());
        return folders;
    }

    // Matches come back in the order they were logged. Tests sort them where the order of the
    // operations is not part of what they check.
    std::vector<std::string> Logged(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& entry : log.entries())
            if (entry.message.starts_with(prefix)) found.push_back(entry.message);
        return found;
    }

    // One call of the mirror callback. The thread is noted at the moment of the call, since it
    // cannot be told afterwards.
    struct Report {
        std::string message;
        float progress;
        bool onMainThread;
    };
    std::vector<Report> reports;

    // Must be called from the test's own thread, because the id taken here is what counts as the
    // main thread. The vector has no lock and relies on the reports arriving on that thread, which
    // onMainThread lets a test check.
    void RecordProgress() {
        const auto mainThread = std::this_thread::get_id();
        FileUtils::SetOnMirrorCallback([this, mainThread](const std::string& msg, float progress) {
            reports.push_back({msg, progress, std::this_thread::get_id() == mainThread});
        });
    }

    ScratchDir dir{"file-utils"};
};

TEST_F(FileUtilsTest, FormatFileSize) {
    struct Case {
        int32_t size;
        std::string text;
    };
    // A unit changes just above its limit, not at it: 1024 is still bytes, while 1025 / 1024 =
    // 1.001 gives "1 KB". The largest int32_t is 2047.999999 MB and rounds up to 2048.
    const Case cases[] = {
        {0, "0 byte"},
        {-5, "-5 byte"},
        {1024, "1024 byte"},
        {1025, "1 KB"},
        {1536, "2 KB"},  // 1.5 rounds away from zero
        {1048576, "1024 KB"},
        {1048577, "1 MB"},
        {1572864, "2 MB"},
        {5 * 1048576 + 1048575, "6 MB"},
        // 16.4999981: seven significant digits make it 16.50000 first.
        {17301502, "17 MB"},
        {2147483647, "2048 MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileUtils::FormatFileSize(c.size), c.text) << c.size;
}

TEST_F(FileUtilsTest, RelativePathTakesTheRootOffTheFrontOnly) {
    struct Case {
        std::string root;
        std::string path;
        std::string relative;
    };
    // A separator at the end of the root makes no difference, and either kind of slash is
    // recognised. One leading separator is dropped even when the root does not match, as
    // "/other/file.txt" shows.
    const Case cases[] = {
        {"/data/pkg", "/data/pkg/LuaScripts/main.lua", "LuaScripts/main.lua"},
        {"/data/pkg/", "/data/pkg/LuaScripts/main.lua", "LuaScripts/main.lua"},
        {"C:\\pkg", "C:\\pkg\\a\\b.txt", "a\\b.txt"},
        {"/data/pkg", "/data/pkg", ""},
        {"/data/pkg", "/other/file.txt", "other/file.txt"},
        {"/data/pkg", "relative/file.txt", "relative/file.txt"},
        {"/data/pkg", "/x/data/pkg/file.txt", "x/data/pkg/file.txt"},  // not at the front
        {"", "/a/b", "a/b"},
        {"/data/pkg", "/data/pkg//two", "/two"},  // only one separator goes
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtils::RelativePath(c.root, c.path), c.relative) << c.root << " | " << c.path;

    // The overload for directory entries must give the same answer, here with a root that ends in
    // a slash.
    const std::string file = dir.Write("sub/file.txt", "x");
    EXPECT_EQ(FileUtils::RelativePath(fs::directory_entry(dir.path().string() + "/"),
                                      fs::directory_entry(file)),
              "sub/file.txt");
}

TEST_F(FileUtilsTest, RealFilesAreFoundAndRead) {
    const std::string file = dir.Write("data.bin", "0123456789");
    EXPECT_TRUE(FileUtils::IsFileExists(file));
    EXPECT_FALSE(FileUtils::IsFileExists(dir.Folder("folder")));
    EXPECT_FALSE(FileUtils::IsFileExists(dir / "missing"));
    EXPECT_FALSE(FileUtils::IsFileExists(""));

    // An empty buffer asks for the length instead of reading: 10 for this file, and -1 when there
    // is no file.
    EXPECT_EQ(FileUtils::ReadAllBytes(dir / "missing", {}, 0, 0), -1);
    EXPECT_EQ(FileUtils::ReadAllBytes(file, {}, 0, 0), 10);

    // The dots make untouched bytes visible: offset 2 and count 4 may change positions 2 to 5 and
    // nothing else.
    std::vector<uint8_t> buffer(16, '.');
    EXPECT_EQ(FileUtils::ReadAllBytes(file, buffer, 2, 4), 4);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 8), "..0123..");
    EXPECT_EQ(FileUtils::ReadAllBytes(file, buffer, 0, 16), 10) << "a short file fills less";

    // The range is checked against the 16 bytes of the buffer. Offset 17 is refused even with a
    // count of 0, and 8 + 9 = 17 is one too many.
    for (auto [offset, count] : {std::pair{-1, 1}, {0, -1}, {17, 0}, {8, 9}})
        EXPECT_THROW(FileUtils::ReadAllBytes(file, buffer, offset, count), std::out_of_range)
            << offset << ", " << count;
}

TEST_F(FileUtilsTest, ThePackageOpensThroughThePlatformClasses) {
    const std::string package = dir.Folder("package");
    dir.Write("package/LuaScripts/main.lua.bytes", "return 42");
    Orvel::Application::Configure(
        {.packagePath = package, .persistentDataPath = dir.Folder("data")});

    // Puts the class back to its state before Initialize, which another test may have run already;
    // both calls below must then refuse to work.
    FileUtils::androidUtils.store(nullptr);
    EXPECT_THROW(FileUtils::IsStreamingAssetsFileExists("LuaScripts/main.lua.bytes"),
                 std::logic_error);
    EXPECT_THROW(FileUtils::GetFreeDiskSpace(), std::logic_error);

    FileUtils::Initialize();
    EXPECT_TRUE(FileUtils::IsStreamingAssetsFileExists("LuaScripts/main.lua.bytes"));
    EXPECT_FALSE(FileUtils::IsStreamingAssetsFileExists("LuaScripts/other.lua.bytes"));

    // Package paths are given relative to packagePath. The empty buffer asks for the length again,
    // 9 for "return 42".
    EXPECT_EQ(FileUtils::ReadStreamingAssetAllBytes("LuaScripts/main.lua.bytes", {}, 0, 0), 9);
    std::vector<uint8_t> buffer(9);
    EXPECT_EQ(FileUtils::ReadStreamingAssetAllBytes("LuaScripts/main.lua.bytes", buffer, 0, 9), 9);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "return 42");
    EXPECT_LT(FileUtils::ReadStreamingAssetAllBytes("LuaScripts/other.lua.bytes", {}, 0, 0), 0);
    // 1 + 9 = 10 does not fit the 9 bytes of the buffer.
    EXPECT_THROW(FileUtils::ReadStreamingAssetAllBytes("LuaScripts/main.lua.bytes", buffer, 1, 9),
                 std::out_of_range);
    Orvel::Application::Configure({});
}

TEST_F(FileUtilsTest, FreeDiskSpaceIsTheSdksAnswerAbove32Bits) {
    Orvel::Application::Configure(
        {.packagePath = dir.Folder("package"), .persistentDataPath = dir.path()});
    FileUtils::Initialize();
    // The two sources get different figures, so the result tells which one was used. 3000000000 is
    // also above 2147483647, the most a signed 32-bit value holds.
    Platform::AndroidUtils::SetFreeDiskSpace(int64_t{15} * 1000 * 1000 * 1000 * 1000);
    Platform::SdkDeviceTool::SetAvailableDiskSpace(int64_t{3} * 1000 * 1000 * 1000);

    EXPECT_EQ(FileUtils::GetFreeDiskSpace(), int64_t{3000000000});
    // The first line is the AndroidUtils figure with a literal 1 in front of it, so 15000000000000
    // is logged as 115000000000000. The second line is the returned answer, without that digit.
    EXPECT_EQ(Logged("剩余空间"),
              (std::vector<std::string>{"剩余空间115000000000000", "剩余空间3000000000"}));

    // These values are static and would otherwise reach the tests that follow.
    Platform::AndroidUtils::ResetForTests();
    Platform::SdkDeviceTool::SetAvailableDiskSpace(std::nullopt);
    Orvel::Application::Configure({});
}

TEST_F(FileUtilsTest, FreeDiskSpaceAsksTheQueryHandedDownAtBoot) {
    Orvel::Application::Configure(
        {.packagePath = dir.Folder("package"), .persistentDataPath = dir.path()});
    FileUtils::Initialize();
    Platform::AndroidUtils::SetFreeDiskSpace(1);
    Platform::SdkDeviceTool::SetAvailableDiskSpace(2);
    // A query set here takes precedence over the device tool. 5 << 33 is 42949672960, which
    // matches neither the 1 nor the 2 set above.
    FileUtils::SetAvailableDiskSpaceQuery([] { return int64_t{5} << 33; });

    EXPECT_EQ(FileUtils::GetFreeDiskSpace(), int64_t{5} << 33);
    // "11" is the literal 1 followed by the AndroidUtils figure 1, not eleven. This check stands
    // before the second query below, which would add lines of its own.
    EXPECT_EQ(Logged("剩余空间"), (std::vector<std::string>{"剩余空间11", "剩余空间42949672960"}));

    FileUtils::SetAvailableDiskSpaceQuery(nullptr);
    EXPECT_EQ(FileUtils::GetFreeDiskSpace(), 2) << "without one, the platform's device tool";

    Platform::AndroidUtils::ResetForTests();
    Platform::SdkDeviceTool::SetAvailableDiskSpace(std::nullopt);
    Orvel::Application::Configure({});
}

// Source and destination as the mirror meets them: files alike, changed,
// missing on either side, an excluded file on each side, extra nested folders.
class MirrorTest : public FileUtilsTest {
protected:
    // The trees differ in one respect per entry, so each decision of the mirror shows up
    // separately in the log. The counts in the progress tests are worked out from this layout; a
    // file or folder added here changes them.
    void SetUp() override {
        FileUtilsTest::SetUp();
        src = dir.Folder("src");
        dest = dir.Folder("dest");
        dir.Write("src/a.txt", "A");
        dir.Write("src/keep.bytes", "K");
        dir.Write("src/sub/b.txt", "B");
        dir.Write("src/sub/deeper/c.txt", "C");
        dir.Write("src/skip.meta", "excluded");
        // Has no files, so it reaches the destination only if folders are mirrored in their own
        // right.
        dir.Folder("src/empty");

        dir.Write("dest/a.txt", "old A");         // another length
        dir.Write("dest/sub/b.txt", "B");         // alike
        dir.Write("dest/sub/deeper/c.txt", "X");  // same length, other bytes
        dir.Write("dest/gone.txt", "only here");
        dir.Write("dest/local.meta", "excluded");  // excluded, so it stays
        dir.Write("dest/extra/inner/x.txt", "X");
    }

    // For mirrors that should succeed; the tests of failures call MirrorFolder themselves to keep
    // the task.
    void Mirror(std::optional<std::string> excludeFiles) {
        const auto task = FileUtils::MirrorFolder(src, dest, std::move(excludeFiles));
        Finish(task);
        EXPECT_NO_THROW(task.GetResult());
    }

    std::string src, dest;
};

TEST_F(MirrorTest, TheDestinationBecomesACopyOfTheSource) {
    RecordProgress();
    Mirror(".meta");

    // skip.meta does not arrive and local.meta is not removed: the exclusion holds on both sides.
    const std::map<std::string, std::string> expected{{"a.txt", "A"},
                                                      {"keep.bytes", "K"},
                                                      {"local.meta", "excluded"},
                                                      {"sub/b.txt", "B"},
                                                      {"sub/deeper/c.txt", "C"}};
    EXPECT_EQ(Files(dest), expected);
    EXPECT_EQ(Folders(dest), (std::set<std::string>{"empty", "sub", "sub/deeper"}));

    const fs::path d(dest);
    EXPECT_EQ(Logged("Remove Directory"),
              std::vector<std::string>{"Remove Directory " + (d / "extra").string()})
        << "the inner folder went with the outer one";
    std::vector<std::string> copies = Logged("Copy File");
    // The order in which files are copied is not part of the contract checked here. sub/b.txt is
    // absent from the list because both sides were alike, while c.txt is there although its length
    // was the same.
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies, (std::vector<std::string>{"Copy File " + (d / "a.txt").string(),
                                                "Copy File " + (d / "keep.bytes").string(),
                                                "Copy File " + (d / "sub/deeper/c.txt").string()}));
    EXPECT_EQ(Logged("Remove File"),
              std::vector<std::string>{"Remove File " + (d / "gone.txt").string()});
}

TEST_F(MirrorTest, ProgressArrivesOnTheMainThreadOnePerFolderAndFile) {
    RecordProgress();
    // Called directly rather than through Mirror, so the test can look between the end of the
    // worker's part and the first frame.
    const auto task = FileUtils::MirrorFolder(src, dest, ".meta");
    Orvel::WorkerPool::WaitIdle();
    EXPECT_TRUE(reports.empty()) << "reports wait for the main thread";
    Finish(task);

    // 1 scan + folders (4 below dest, 3 below src) + files (5 and 5 after
    // the folders went).
    ASSERT_EQ(reports.size(), 1u + 7u + 10u);
    EXPECT_EQ(reports[0].message, "Scaning folders...");
    EXPECT_EQ(reports[0].progress, 0.0f);
    // Progress runs from 0 to 1 twice. Report 7 is the last of the 7 folder steps, 7 / 7 = 1, and
    // report 8 is the first of the 10 file steps, 1 / 10 = 0.1.
    EXPECT_EQ(reports[7].progress, 1.0f) << "the folders' last step";
    EXPECT_EQ(reports.back().progress, 1.0f);
    EXPECT_FLOAT_EQ(reports[8].progress, 0.1f);
    for (const Report& r : reports) EXPECT_TRUE(r.onMainThread) << r.message;
    EXPECT_EQ(reports[1].message.rfind(fs::path(src).string(), 0), 0u) << "source folders first";
}

TEST_F(MirrorTest, AlikeTreesCopyAndDeleteNothingButStillReportEveryStep) {
    // The first run makes the trees alike. Recording starts after it, so the reports counted below
    // come from the second run alone.
    Mirror(".meta");
    // Log lines of the first run are skipped by position, as it does copy and remove.
    const size_t loggedBefore = log.entries().size();
    RecordProgress();
    Mirror(".meta");

    const auto entries = log.entries();
    for (size_t i = loggedBefore; i < entries.size(); ++i) {
        const std::string& line = entries[i].message;
        EXPECT_FALSE(line.starts_with("Copy File") || line.starts_with("Remove")) << line;
    }
    // Folders: 3 and 3; files: 5 in dest (local.meta too) and 5 in src.
    EXPECT_EQ(reports.size(), 1u + 6u + 10u);
}

TEST_F(MirrorTest, ProgressMessagesAreReused) {
    RecordProgress();
    Mirror(".meta");
    // The pool is shared by the whole process, so the test compares its size before and after
    // instead of expecting a fixed number. It is read when the mirror has finished and no worker
    // is using the pool.
    const size_t pooled = FileUtils::objectPoolSyncMessageData().unsafe_size();
    EXPECT_GE(pooled, 1u);
    Mirror(".meta");
    EXPECT_EQ(FileUtils::objectPoolSyncMessageData().unsafe_size(), pooled)
        << "the second mirror made no new messages";
}

TEST_F(MirrorTest, AnEmptyExclusionListExcludesFilesWithoutExtension) {
    dir.Write("src/README", "read me");
    dir.Write("dest/LICENSE", "stays");
    // The exclusion works both ways here as well: README is not copied, and LICENSE is not removed
    // although the source lacks it. With .meta not listed, skip.meta is now an ordinary file and
    // arrives.
    Mirror("");
    const auto files = Files(dest);
    EXPECT_FALSE(files.contains("README"));
    EXPECT_TRUE(files.contains("LICENSE"));
    EXPECT_TRUE(files.contains("skip.meta"));
}

TEST_F(MirrorTest, FailuresEndTheTask) {
    const auto badSource = FileUtils::MirrorFolder(dir / "nowhere", dest, "");
    // A source that does not exist is found at once, so the task is already complete with no frame
    // run and needs no Finish.
    EXPECT_TRUE(badSource.IsCompleted());
    EXPECT_EQ(ErrorOf(badSource), "failed to MirrorFolder: invalid src path " + (dir / "nowhere"));

    const std::string newDest = dir / "new-dest";
    // No list at all is an error, unlike an empty one. It comes up after the work has begun, so
    // the new destination folder stays behind.
    const auto noExclusions = FileUtils::MirrorFolder(src, newDest, std::nullopt);
    Finish(noExclusions);
    EXPECT_NE(ErrorOf(noExclusions), "no error");
    EXPECT_TRUE(fs::is_directory(newDest)) << "the destination is made before the list is read";
    EXPECT_EQ(Logged("Create Directory"), std::vector<std::string>{"Create Directory " + newDest});
}

TEST_F(FileUtilsTest, CopyDirectoryOverwritesAndLeavesOutExcludedExtensions) {
    dir.Write("src/a.txt", "A");
    dir.Write("src/b.log", "B");
    dir.Write("src/sub/c.txt", "C");
    dir.Write("dest/a.txt", "old");
    const std::string src = dir / "src", dest = dir / "dest";

    // Of the top folder, a.txt replaces the old file and b.log is left out by its extension. sub
    // is created but stays empty, so c.txt does not appear in Files.
    FileUtils::CopyDirectory(src, dest, {".log"}, SearchOption::TopDirectoryOnly);
    EXPECT_EQ(Files(dest), (std::map<std::string, std::string>{{"a.txt", "A"}}));
    EXPECT_TRUE(fs::is_directory(dir / "dest/sub")) << "top-level folders are made";
    EXPECT_EQ(Logged("Copy File"), std::vector<std::string>{"Copy File " + (dir / "src/a.txt") +
                                                            " => " + (dir / "dest/a.txt")});

    // The second run meets a.txt in the destination again and must overwrite it without an error.
    FileUtils::CopyDirectory(src, dest, {}, SearchOption::AllDirectories);
    EXPECT_EQ(Files(dest), (std::map<std::string, std::string>{
                               {"a.txt", "A"}, {"b.log", "B"}, {"sub/c.txt", "C"}}));
    // A value outside the enumeration is refused instead of being treated as one of the two
    // options.
    EXPECT_THROW(FileUtils::CopyDirectory(src, dest, {}, static_cast<SearchOption>(2)),
                 std::invalid_argument);
}

TEST_F(FileUtilsTest, TheAsyncCopiesCompleteOnTheMainThreadOrFail) {
    dir.Write("src/sub/c.txt", "C");
    const auto copy =
        FileUtils::CopyDirectoryAsync(dir / "src", dir / "dest", {}, SearchOption::AllDirectories);
    Finish(copy);
    EXPECT_NO_THROW(copy.GetResult());
    EXPECT_EQ(ScratchDir::Read(dir / "dest/sub/c.txt"), "C");

    // The call itself does not throw; the error waits in the task until GetResult is called.
    const auto missing = FileUtils::CopyDirectoryAsync(dir / "none", dir / "dest2", {},
                                                       SearchOption::AllDirectories);
    Finish(missing);
    EXPECT_THROW(missing.GetResult(), fs::filesystem_error);
}

TEST_F(FileUtilsTest, CopyFileAsyncMakesTheFolderAndTruncates) {
    const std::string source = dir.Write("source.bin", "short");
    // The old content is longer than the new one, so a copy that did not truncate would leave its
    // tail behind "short".
    dir.Write("out/deep/target.bin", "a much longer old content");
    for (const std::string& target :
         {dir / "out/deep/target.bin", dir / "fresh/folder/target.bin"}) {
        const auto task = FileUtils::CopyFileAsync(source, target);
        Finish(task);
        EXPECT_NO_THROW(task.GetResult());
        EXPECT_EQ(ScratchDir::Read(target), "short") << target;
    }

    const auto missing = FileUtils::CopyFileAsync(dir / "missing.bin", dir / "never/target.bin");
    Finish(missing);
    EXPECT_THROW(missing.GetResult(), std::system_error);
    EXPECT_FALSE(fs::exists(dir / "never")) << "nothing is made for a source that is not there";

    // The same file under another spelling, so comparing the two strings would not notice it.
    // Opening the target for writing would empty the source before it was read.
    const auto ontoItself = FileUtils::CopyFileAsync(source, dir / "./source.bin");
    Finish(ontoItself);
    EXPECT_THROW(ontoItself.GetResult(), std::invalid_argument);
    EXPECT_EQ(ScratchDir::Read(source), "short") << "the source survives";
}

TEST_F(FileUtilsTest, DeleteDirectoryAsyncDeletesTheFolder) {
    dir.Write("doomed/sub/file.txt", "x");
    const auto task = FileUtils::DeleteDirectoryAsync(dir / "doomed");
    Finish(task);
    EXPECT_NO_THROW(task.GetResult());
    EXPECT_FALSE(fs::exists(dir / "doomed"));

    const auto again = FileUtils::DeleteDirectoryAsync(dir / "doomed");
    Finish(again);
    EXPECT_NO_THROW(again.GetResult()) << "a folder that is gone is nothing to delete";
}

TEST_F(FileUtilsTest, MergeFolderCopiesOverAndKeepsTheRest) {
    dir.Write("src/a.txt", "new A");
    dir.Write("src/sub/b.txt", "B");
    dir.Write("dest/a.txt", "old A");
    dir.Write("dest/sub/own.txt", "own");
    // a.txt exists on both sides and takes the new content; own.txt exists only in the destination
    // and stays, where a mirror would remove it.
    FileUtils::MergeFolder(dir / "src", dir / "dest");
    EXPECT_EQ(Files(dir.path() / "dest"),
              (std::map<std::string, std::string>{
                  {"a.txt", "new A"}, {"sub/b.txt", "B"}, {"sub/own.txt", "own"}}));

    // A source that does not exist is passed over without an error, and no destination is created
    // for it.
    FileUtils::MergeFolder(dir / "none", dir / "made-not");
    EXPECT_FALSE(fs::exists(dir / "made-not"));
}

TEST_F(FileUtilsTest, CopyDirectorySyncNeverOverwrites) {
    dir.Write("src/a.txt", "A");
    dir.Write("src/sub/b.txt", "B");
    // Without recursion the subfolder is not even created, unlike CopyDirectory with
    // TopDirectoryOnly.
    FileUtils::CopyDirectorySync(dir / "src", dir / "top", false);
    EXPECT_EQ(Files(dir.path() / "top"), (std::map<std::string, std::string>{{"a.txt", "A"}}));
    EXPECT_FALSE(fs::exists(dir / "top/sub"));

    FileUtils::CopyDirectorySync(dir / "src", dir / "all", true);
    EXPECT_EQ(Files(dir.path() / "all"),
              (std::map<std::string, std::string>{{"a.txt", "A"}, {"sub/b.txt", "B"}}));
    // The files are there from the call before, so the repeated copy meets an existing a.txt and
    // fails.
    EXPECT_THROW(FileUtils::CopyDirectorySync(dir / "src", dir / "all", true),
                 fs::filesystem_error);

    // Written out instead of EXPECT_THROW because the message is compared as well. ADD_FAILURE
    // catches the case in which nothing is thrown.
    try {
        FileUtils::CopyDirectorySync(dir / "none", dir / "x", true);
        ADD_FAILURE() << "no error";
    } catch (const Framework::DirectoryNotFoundException& e) {
        EXPECT_EQ(std::string(e.what()), "Source directory not found: " + (dir / "none"));
    }
}

TEST_F(FileUtilsTest, ForeachFileInDirFiltersOnlyTheTopFolder) {
    dir.Write("root/a.txt", "");
    dir.Write("root/b.log", "");
    dir.Write("root/sub/c.log", "");
    dir.Write("root/sub/deeper/d.bin", "");
    std::vector<std::string> visited;
    FileUtils::ForeachFileInDir(
        dir / "root",
        [&](const fs::path& file) {
            visited.push_back(fs::relative(file, dir.path() / "root").string());
        },
        "*.txt");
    // Directory iteration has no fixed order, so the list is sorted before it is compared. b.log
    // is filtered out in the top folder, while c.log below it is visited despite the pattern.
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<std::string>{"a.txt", "sub/c.log", "sub/deeper/d.bin"}));

    visited.clear();
    // "?" stands for one character and "*" for any run of them: b.log fits "?.l*" and a.txt does
    // not. The files of the subfolders come along unfiltered, as before.
    FileUtils::ForeachFileInDir(
        dir / "root", [&](const fs::path& f) { visited.push_back(f.filename()); }, "?.l*");
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<std::string>{"b.log", "c.log", "d.bin"}));

    // A folder that does not exist throws nothing: the callback is not called, and one error goes
    // to the log.
    FileUtils::ForeachFileInDir(
        dir / "none", [&](const fs::path&) { ADD_FAILURE(); }, "*.*");
    EXPECT_EQ(log.errors().size(), 1u) << "the listing error is logged";
}

TEST_F(FileUtilsTest, FileReadCallbackRentsAndGivesBackOnce) {
    // The name passed in has no influence on InterfaceName, which stays the same.
    Framework::FileReadCallback callback("any.other.Interface");
    EXPECT_EQ(callback.InterfaceName(), "com.orvel.androidplugin.FileReadCallback");
    // The pool may hand out more than was asked for, so the size is checked as a lower limit.
    const std::span<uint8_t> buffer = callback.GetBuffer(1000);
    EXPECT_GE(buffer.size(), 1000u);
    EXPECT_EQ(buffer.data(), callback.buffer.data());

    callback.Dispose();
    EXPECT_TRUE(callback.isDisposed);
    EXPECT_TRUE(callback.buffer.empty());
    // Renting the same size again must yield the same memory. Only the address kept in the span is
    // compared; its bytes belong to the pool after Dispose.
    SharedBytePool::Buffer again = SharedBytePool::Shared().Rent(1000);
    EXPECT_EQ(again.data(), buffer.data()) << "the buffer went back to the shared pool";
    // A second Dispose has nothing left to give back, as buffer is already empty. The memory is
    // rented out as again at this point and must not return to the pool twice.
    callback.Dispose();
    SharedBytePool::Shared().Return(std::move(again));
    EXPECT_THROW(callback.GetBuffer(-1), std::invalid_argument);
}

TEST_F(FileUtilsTest, PooledMemoryStreamsFillInPlaceAndReadBack) {
    // Blocks of 16 bytes, large buffers in multiples of 64 and a maximum of 256: small enough for
    // a short text to outgrow the first block.
    RecyclableMemoryStreamManager manager(16, 64, 256);
    {
        auto stream = manager.GetStream();
        stream->SetLength(5);
        // GetBuffer exposes the stream's own memory, so bytes put there can be read from the
        // stream without a write.
        std::copy_n("hello", 5, stream->GetBuffer().begin());
        std::string text(5, '\0');
        stream->read(text.data(), 5);
        EXPECT_EQ(text, "hello");

        *stream << ", world, longer than one block";
        // 5 bytes from before and 30 written now. 35 no longer fits a block of 16, so the content
        // moves to a 64-byte buffer.
        EXPECT_EQ(stream->Length(), 35u) << "writing grows the content";
        stream->seekg(0);
        std::string all(stream->Length(), '\0');
        stream->read(all.data(), static_cast<std::streamsize>(all.size()));
        EXPECT_EQ(all, "hello, world, longer than one block");

        stream->SetLength(2);
        EXPECT_EQ(std::string(stream->GetBuffer().begin(), stream->GetBuffer().end()), "he");
        // Index 3 held the second "l" of "hello" before the cut; growing again must not bring old
        // bytes back.
        stream->SetLength(4);
        EXPECT_EQ(stream->GetBuffer()[3], 0) << "growing adds zero bytes";
    }
    // The stream gives its memory back when the scope ends: 16 + 64 = 80.
    EXPECT_EQ(manager.KeptBytes(), 80u) << "the block and the 64-byte buffer came back";
    auto next = manager.GetStream();
    // 40 bytes do not fit the block but do fit the kept 64-byte buffer, so 80 - 64 = 16 remain in
    // the manager.
    next->SetLength(40);
    EXPECT_EQ(manager.KeptBytes(), 16u) << "the kept large buffer is reused";

    auto& shared = RecyclableMemoryStreamManagerPool::Manager();
    // 128 KB blocks, large buffers in steps of 1 MB and a limit of 128 MB.
    EXPECT_EQ(shared.BlockSize(), 131072u);
    EXPECT_EQ(shared.LargeBufferMultiple(), 1048576u);
    EXPECT_EQ(shared.MaximumBufferSize(), 134217728u);
}

// Runs the utilities through their Lua names, with results and errors converted on the way. Each
// test has its own Lua environment with just the task and file bindings registered.
class FileUtilsBindingsTest : public FileUtilsTest {
protected:
    void SetUp() override {
        FileUtilsTest::SetUp();
        env.Register(RegisterTaskBindings);  // the tasks its operations return
        env.Register(RegisterFileUtilsBindings);
    }
    void TearDown() override {
        // A script may have installed a Lua function as the callback. It is released here while
        // the environment still exists; the base class clears it too late for that.
        FileUtils::SetOnMirrorCallback(nullptr);
        env.Dispose();
        FileUtilsTest::TearDown();
    }

    // The code must return at least one value, since the first one is taken with at(0).
    template <class T>
    T Eval(const std::string& code) {
        return env.DoString(code).at(0).As<T>();
    }
    // Hides the base class's ErrorOf, which takes a task; this one runs a script and gives back
    // the message of its error.
    std::string ErrorOf(const std::string& code) {
        try {
            env.DoString(code);
        } catch (const Lua::Error& e) {
            return e.message();
        }
        return "no error";
    }

    Lua::Env env;
};

TEST_F(FileUtilsBindingsTest, ScriptsReachTheStaticMembers) {
    const std::string file = dir.Write("data.bin", "0123456789");
    env.SetGlobal("file", file);
    EXPECT_EQ(Eval<std::string>("return Host.Framework.FileUtils.FormatFileSize(1536)"), "2 KB");
    EXPECT_EQ(Eval<std::string>("return Host.Framework.FileUtils.RelativePath('/r', '/r/a/b')"),
              "a/b");
    EXPECT_TRUE(Eval<bool>("return Host.Framework.FileUtils.IsFileExists(file)"));
    // Leaving the buffer out and passing nil both ask for the length. A table is not a buffer and
    // is refused by its argument number.
    EXPECT_EQ(Eval<int32_t>("return Host.Framework.FileUtils.ReadAllBytes(file)"), 10);
    EXPECT_EQ(Eval<int32_t>("return Host.Framework.FileUtils.ReadAllBytes(file, nil, 0, 0)"), 10);
    EXPECT_NE(
        ErrorOf("Host.Framework.FileUtils.ReadAllBytes(file, {}, 0, 1)").find("bad argument #2"),
        std::string::npos);

    // 1 << 40 needs more than 32 bits, so the test shows that the number passes through Lua
    // unshortened.
    Platform::SdkDeviceTool::SetAvailableDiskSpace(int64_t{1} << 40);
    Orvel::Application::Configure(
        {.packagePath = dir.Folder("pkg"), .persistentDataPath = dir.path()});
    EXPECT_EQ(Eval<int64_t>("Host.Framework.FileUtils.Initialize() "
                            "return Host.Framework.FileUtils.GetFreeDiskSpace()"),
              int64_t{1} << 40);
    Platform::SdkDeviceTool::SetAvailableDiskSpace(std::nullopt);
    Orvel::Application::Configure({});
}

TEST_F(FileUtilsBindingsTest, ScriptReadsFillAHostBuffer) {
    env.SetGlobal("file", dir.Write("data.bin", "0123456789"));
    env.SetGlobal("missing", dir / "missing");
    dir.Write("pkg/Config/a.bytes", "abcdef");
    Orvel::Application::Configure(
        {.packagePath = dir.Folder("pkg"), .persistentDataPath = dir.path()});
    env.DoString(R"(
        FileUtils = Host.Framework.FileUtils
        FileUtils.Initialize()
        -- The count (or length) and what the buffer holds, zero bytes as dots.
        function show(n, buffer) return n .. "|" .. (buffer:GetString():gsub("%z", ".")) end
    )");
    // Each call gets a fresh buffer b of 12 zero bytes.
    const auto run = [&](const std::string& call) {
        return Eval<std::string>("local b = Host.ByteBuffer(12) return show(" + call + ", b)");
    };
    // With the count left out, the rest of the buffer is used: offset 11 of 12 leaves room for one
    // byte, "0". A file that does not exist gives -1 on disk and -2 in the package, and b stays
    // untouched.
    const std::pair<std::string, std::string> reads[] = {
        {"FileUtils.ReadAllBytes(file)", "10|............"},
        {"FileUtils.ReadAllBytes(file, nil, 0, 0)", "10|............"},
        {"FileUtils.ReadAllBytes(file, b)", "10|0123456789.."},
        {"FileUtils.ReadAllBytes(file, b, 1, 4)", "4|.0123......."},
        {"FileUtils.ReadAllBytes(file, b, 11)", "1|...........0"},
        {"FileUtils.ReadAllBytes(missing, b)", "-1|............"},
        {"FileUtils.ReadStreamingAssetAllBytes('Config/a.bytes')", "6|............"},
        {"FileUtils.ReadStreamingAssetAllBytes('Config/a.bytes', b)", "6|abcdef......"},
        {"FileUtils.ReadStreamingAssetAllBytes('Config/a.bytes', b, 2, 3)", "3|..abc......."},
        {"FileUtils.ReadStreamingAssetAllBytes('Config/none', b)", "-2|............"},
    };
    for (const auto& [call, expected] : reads) EXPECT_EQ(run(call), expected) << call;

    // An empty buffer is still a buffer: no bytes are read, not the length.
    EXPECT_EQ(Eval<int32_t>("return FileUtils.ReadAllBytes(file, Host.ByteBuffer(0))"), 0);
    EXPECT_EQ(
        Eval<int32_t>(
            "return FileUtils.ReadStreamingAssetAllBytes('Config/a.bytes', Host.ByteBuffer(0))"),
        0);

    // Offsets and counts are checked before the file is looked at: the file that does not exist
    // reports the range error here, not -1. With 12 bytes, 2 + 11 and 6 + 7 both reach 13, and 0 /
    // 0 is not a number, so it fails as an argument.
    const std::pair<std::string, std::string> refused[] = {
        {"FileUtils.ReadAllBytes(file, b, 2, 11)",
         "Framework.FileUtils.ReadAllBytes: offset 2 and count 11 do not lie inside a buffer of 12 "
         "bytes"},
        {"FileUtils.ReadAllBytes(file, b, -1, 1)", "offset -1 and count 1 do not lie inside"},
        {"FileUtils.ReadAllBytes(file, b, 0, -1)", "offset 0 and count -1 do not lie inside"},
        {"FileUtils.ReadAllBytes(file, b, 13)", "offset 13 and count 0 do not lie inside"},
        {"FileUtils.ReadAllBytes(missing, b, 13)", "offset 13 and count 0 do not lie inside"},
        {"FileUtils.ReadAllBytes(file, b, 0, 0 / 0)", "bad argument #4"},
        {"FileUtils.ReadStreamingAssetAllBytes('Config/a.bytes', b, 6, 7)",
         "Framework.FileUtils.ReadStreamingAssetAllBytes: offset 6 and count 7 do not lie inside"},
        {"FileUtils.ReadStreamingAssetAllBytes('Config/a.bytes', {}, 0, 1)", "bad argument #2"},
    };
    for (const auto& [call, text] : refused) {
        // The expected texts are fragments, so a match anywhere in the message is enough.
        const std::string error = ErrorOf("local b = Host.ByteBuffer(12) " + call);
        EXPECT_NE(error.find(text), std::string::npos) << call << ": " << error;
    }
    Orvel::Application::Configure({});
}

TEST_F(FileUtilsBindingsTest, AScriptMirrorsAndHearsItsProgress) {
    dir.Write("src/a.txt", "A");
    env.SetGlobal("src", dir / "src");
    env.SetGlobal("dest", dir / "dest");
    // onProgress is kept as a global so that the next check can compare it with what the property
    // returns: the same function, not a wrapper around it.
    env.DoString(R"(
        heard = {}
        onProgress = function(msg, progress) heard[#heard + 1] = progress end
        Host.Framework.FileUtils.OnMirrorCallback = onProgress
        task = Host.Framework.FileUtils.MirrorFolder(src, dest, ".meta")
    )");
    EXPECT_TRUE(
        Eval<bool>("return rawequal(Host.Framework.FileUtils.OnMirrorCallback, onProgress)"));
    // The task lives in the script, so its completion is polled from there, with the same frames
    // and limit as in Finish.
    for (int frame = 0; frame < 1000 && !Eval<bool>("return task.IsCompleted"); ++frame) {
        Orvel::WorkerPool::WaitIdle();
        Frames(1);
    }
    env.DoString("task:GetResult()");
    // Neither side has subfolders and the destination starts without files, so the scan is
    // followed by a single file step, 1 / 1 = 1.0.
    EXPECT_EQ(Eval<int32_t>("return #heard"), 2) << "the scan and the one file";
    EXPECT_EQ(Eval<double>("return heard[#heard]"), 1.0);
    EXPECT_EQ(ScratchDir::Read(dir / "dest/a.txt"), "A");

    // nil arrives as no list at all. The call still returns a task, and the error comes out of
    // GetResult.
    env.DoString("failing = Host.Framework.FileUtils.MirrorFolder(src, dest, nil)");
    for (int frame = 0; frame < 1000 && !Eval<bool>("return failing.IsCompleted"); ++frame) {
        Orvel::WorkerPool::WaitIdle();
        Frames(1);
    }
    EXPECT_NE(ErrorOf("failing:GetResult()").find("no excludeFiles given"), std::string::npos);

    // Assigning nil in the script must clear the callback on the C++ side too, not leave an empty
    // wrapper there.
    env.DoString("Host.Framework.FileUtils.OnMirrorCallback = nil");
    EXPECT_FALSE(FileUtils::OnMirrorCallback());
}

TEST_F(FileUtilsBindingsTest, AScriptWalksAFolder) {
    dir.Write("root/a.txt", "");
    dir.Write("root/sub/b.txt", "");
    env.SetGlobal("root", dir / "root");
    env.DoString(R"(
        count = 0
        Host.Framework.FileUtils.ForeachFileInDir(root, function(path) count = count + 1 end, "*.*")
    )");
    // a.txt and sub/b.txt; the folder sub itself is not passed to the callback.
    EXPECT_EQ(Eval<int32_t>("return count"), 2);
    // The error has to leave the Lua callback, cross the C++ walk and come out in the calling
    // script with its text intact.
    EXPECT_NE(
        ErrorOf(
            "Host.Framework.FileUtils.ForeachFileInDir(root, function() error('stop') end, '*.*')")
            .find("stop"),
        std::string::npos)
        << "a script error in the callback reaches the script";
}

}  // namespace
