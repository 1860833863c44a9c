/*
 * Builds small folder trees on disk, has the generator turn them into a file catalogue, and checks
 * the names, digests, sizes and order that come out. Write fills the temporary folder, Generate
 * starts the task, and Finish runs engine frames until the result has returned to the main thread;
 * without those frames the task would not complete. Expected names come from walking the same
 * folder with the standard library, because the listing order depends on the platform. The last
 * test expects failures to surface from the task's GetResult.
 */
#include "files/CatalogGenerator.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "files/MD5Utils.h"

namespace {

namespace fs = std::filesystem;
using Type = FileDatabase::FileModifyType;
using Kind = FileDatabase::PathType;

// Both digests are upper-case hex because the comparison is on text, where letter case counts.
constexpr const char* kEmptyMD5 = "D41D8CD98F00B204E9800998ECF8427E";
constexpr const char* kAbcMD5 = "900150983CD24FB0D6963F7D28E17F72";

// The process id in the folder name separates test processes running at once, and the counter
// separates the tests within one process.
class CatalogGeneratorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("catalog-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(root);
    }
    void TearDown() override {
        // The engine goes down before its folder is removed. The error_code overload keeps a
        // failed removal from throwing out of the teardown.
        EngineTest::TearDown();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void Write(const std::string& name, const std::string& content) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << content;
    }

    // Frames until the digests have come back to the main thread.
    template <class T>
    void Finish(const Orvel::Task<T>& task) {
        // The bound turns a task that never ends into a test failure rather than a hang. The sleep
        // gives worker threads time between frames, so giving up takes at least ten seconds.
        for (int frame = 0; frame < 10000 && !task.IsCompleted(); ++frame) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(task.IsCompleted());
    }

    std::shared_ptr<FileDatabase> Generate(const std::string& path) {
        auto task = FileDatabaseGenerater().Generate(path);
        Finish(task);
        // A failed ASSERT leaves Finish but not its caller, so completion is checked again here.
        // Callers must test for null, and a task that failed rethrows from GetResult.
        return task.IsCompleted() ? task.GetResult() : nullptr;
    }

    std::vector<std::string> Names(const FileDatabase& db) {
        std::vector<std::string> names;
        for (const auto& entry : db.FileDescriptions()) names.push_back(entry->Name);
        return names;
    }

    fs::path root;
};

TEST_F(CatalogGeneratorTest, MetaFilesAndTheCatalogueItselfAreLeftOut) {
    for (const char* name : {"a.meta", ".meta", "files.dbx", "files.csv", "sub/b.png.meta",
                             "sub/files.dbx", "sub/deep/files.csv"})
        Write(name, "x");
    const auto db = Generate(root.string());
    ASSERT_NE(nullptr, db);
    EXPECT_TRUE(db->FileDescriptions().empty());
    EXPECT_FALSE(db->IsPatch);
    EXPECT_EQ(1, db->Version);
}

TEST_F(CatalogGeneratorTest, EveryOtherFileIsListedByRelativeNameWithDigestAndSize) {
    Write("abc.txt", "abc");
    Write("empty", "");
    Write("LuaScripts/Lua/main.lua.bytes", "abc");
    Write("sub/deep/image.META", "abc");  // only ".meta" exactly is left out
    Write("sub/meta", "abc");
    Write("sub/files.dbx.bak", "abc");
    Write("sub/skip.meta", "x");

    // Entries follow the platform's listing order.
    std::vector<std::string> listed;
    // The filter can stay this simple because the tree above holds no file named exactly files.dbx
    // or files.csv. The extension of sub/files.dbx.bak is .bak, so that file is expected.
    for (const auto& file : fs::recursive_directory_iterator(root))
        if (file.is_regular_file() && file.path().extension() != ".meta")
            listed.push_back(fs::relative(file.path(), root).generic_string());

    const auto db = Generate(root.string());
    ASSERT_NE(nullptr, db);
    EXPECT_EQ(listed, Names(*db));
    for (const auto& entry : db->FileDescriptions()) {
        const bool empty = entry->Name == "empty";
        EXPECT_EQ(empty ? kEmptyMD5 : kAbcMD5, entry->MD5) << entry->Name;
        EXPECT_EQ(empty ? 0 : 3, entry->Size) << entry->Name;
        EXPECT_EQ(Type::None, entry->ModifyType);
        EXPECT_EQ(Kind::BaseContent, entry->PathType);
        EXPECT_EQ("", entry->BasePathAssetPack);
        EXPECT_EQ("", entry->BasePathWeb);
    }
}

// File 8 has 63352 bytes while file 9 has 71271 % 70000 = 1271, so neighbours in the listing can
// take very different times to digest. File 0 is empty.
TEST_F(CatalogGeneratorTest, ManyFilesDigestedTogetherKeepTheListingOrder) {
    // Sizes that vary widely, so the digests finish out of listing order.
    for (int i = 0; i < 400; ++i)
        Write("d" + std::to_string(i % 9) + "/e" + std::to_string(i % 4) + "/f" + std::to_string(i),
              std::string(static_cast<std::size_t>((i * 7919) % 70000), static_cast<char>(i)));
    std::vector<std::string> listed;
    for (const auto& file : fs::recursive_directory_iterator(root))
        if (file.is_regular_file()) listed.push_back(fs::relative(file.path(), root).string());

    const auto db = Generate(root.string());
    ASSERT_NE(nullptr, db);
    EXPECT_EQ(listed, Names(*db));
    for (const auto& entry : db->FileDescriptions()) {
        const fs::path file = root / entry->Name;
        // Each digest is computed again from the entry's own name, which catches a digest stored
        // under the wrong file even when the list of names is right.
        EXPECT_EQ(Framework::MD5Utils::GetFileMD5(file.string()), entry->MD5) << entry->Name;
        EXPECT_EQ(static_cast<int32_t>(fs::file_size(file)), entry->Size) << entry->Name;
    }
}

// The extra separator must neither leave a slash at the front of the name nor cost it its first
// letter.
TEST_F(CatalogGeneratorTest, RootGivenWithTrailingSeparatorGivesTheSameNames) {
    Write("sub/a.txt", "abc");
    const auto db = Generate(root.string() + "/");
    ASSERT_NE(nullptr, db);
    EXPECT_EQ(std::vector<std::string>{"sub/a.txt"}, Names(*db));
}

TEST_F(CatalogGeneratorTest, GeneratedCatalogueSavesAndLoadsComplete) {
    Write("a.txt", "abc");
    Write("b/c.txt", "");
    const auto db = Generate(root.string());
    ASSERT_NE(nullptr, db);
    // The catalogue is saved inside the folder it describes, so the second run meets three files
    // and must still list two.
    db->SaveToFile((root / "files.dbx").string());

    FileDatabase loaded;
    ASSERT_TRUE(loaded.LoadFromFile((root / "files.dbx").string()));
    ASSERT_EQ(2u, loaded.FileDescriptions().size());
    for (const auto& entry : loaded.FileDescriptions()) {
        EXPECT_EQ(*db->FileDescriptions().Find(entry->Name), *entry);
        EXPECT_TRUE(entry->MD5.has_value());
    }
    // Generating again passes over the catalogue just written.
    const auto again = Generate(root.string());
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(2u, again->FileDescriptions().size());
}

TEST_F(CatalogGeneratorTest, MissingOrUnnamedFolderFailsTheTask) {
    for (const std::string& path : {(root / "missing").string(), std::string()}) {
        // The Generate helper is not used here, since its GetResult call would throw outside the
        // expectation. The task must still complete, so the error is stored in it until GetResult
        // is called.
        auto task = FileDatabaseGenerater().Generate(path);
        Finish(task);
        EXPECT_ANY_THROW(task.GetResult()) << path;
    }
    Write("file", "abc");
    auto task = FileDatabaseGenerater().Generate((root / "file").string());
    Finish(task);
    EXPECT_ANY_THROW(task.GetResult()) << "a file is not a folder";
}

}  // namespace
