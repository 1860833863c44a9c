/*
 * Exercises package file reads through the process-wide root set by SetPackageRoot, and in one
 * test through a PackageReader built directly. The fixture builds a small folder tree on disk,
 * points the root at it before each test, then clears the root and deletes the tree afterwards.
 * The tests read lengths with a null buffer and contents with a real one, and expect a negative
 * result for failures. Since the root is global state, a test that changes it relies on TearDown
 * to reset it for the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "native/NativeLibrary.h"
#include "native/PackageReader.h"

namespace {

namespace fs = std::filesystem;

// Creates missing parent folders first, because an ofstream does not. The temporary stream closes
// at the end of the statement, so the bytes are on file when the function returns.
void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A package folder with a few files, a folder, and a link that points out of
// the package, beside a secret file that must stay unreachable.
class NativePackageReader : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name make the folder distinct, so test processes running
        // side by side do not delete each other's trees.
        base_ = fs::temp_directory_path() /
                ("native-package-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that ended without TearDown may have left a folder under a reused process
        // id; create_symlink would then fail on the existing links.
        fs::remove_all(base_);
        root_ = base_ / "package";
        WriteFile(root_ / "a.txt", "hello package");
        WriteFile(root_ / "LuaScripts/Lua/main.lua.bytes", std::string(1000, 'x'));
        WriteFile(root_ / "empty.bin", "");
        WriteFile(base_ / "secret.txt", "secret");
        fs::create_directories(root_ / "folder");
        fs::create_symlink(base_ / "secret.txt", root_ / "escape.txt");
        fs::create_symlink(root_ / "a.txt", root_ / "inner-link.txt");
        // The root is set last, once the tree it names is complete.
        Native::SetPackageRoot(root_.string());
    }
    void TearDown() override {
        // Clearing the global root first keeps it from naming a folder that no longer exists.
        Native::SetPackageRoot("");
        fs::remove_all(base_);
    }

    // Reads in two steps: a null buffer asks for the length, then a buffer of exactly that size is
    // filled. A negative code comes back as text such as "<-1>", so a failure shows up in a
    // comparison instead of passing for content.
    static std::string ReadAll(const char* name) {
        const int32_t length = Native::ReadPackageFile(name, nullptr, 0, 0);
        if (length < 0) return "<" + std::to_string(length) + ">";
        std::string bytes(static_cast<std::size_t>(length), '\0');
        const int32_t read =
            Native::ReadPackageFile(name, reinterpret_cast<uint8_t*>(bytes.data()), 0, length);
        return read == length ? bytes : "<short read>";
    }

    fs::path base_;
    fs::path root_;
};

TEST_F(NativePackageReader, AnswersLengthWithoutBuffer) {
    EXPECT_EQ(Native::GetPackageRoot(), root_.string());
    EXPECT_EQ(Native::ReadPackageFile("a.txt", nullptr, 0, 0), 13);
    // With a null buffer the offset 5 and count 7 play no part; the answer is still the full 1000
    // bytes.
    EXPECT_EQ(Native::ReadPackageFile("LuaScripts/Lua/main.lua.bytes", nullptr, 5, 7), 1000);
    EXPECT_EQ(Native::ReadPackageFile("empty.bin", nullptr, 0, 0), 0);
}

TEST_F(NativePackageReader, ReadsFromTheFileStartIntoBufferAtOffset) {
    std::string buffer(20, '.');
    auto* out = reinterpret_cast<uint8_t*>(buffer.data());
    // The offset 3 counts into the buffer, not into the file: "hello" lands at positions 3 to 7
    // and the dots around it stay.
    EXPECT_EQ(Native::ReadPackageFile("a.txt", out, 3, 5), 5);
    EXPECT_EQ(buffer, "...hello............");
    // Asking for 20 bytes of a 13-byte file is not an error; the count read is returned and the
    // last 7 dots stay.
    EXPECT_EQ(Native::ReadPackageFile("a.txt", out, 0, 20), 13);
    EXPECT_EQ(buffer, "hello package.......");
    // A real buffer with count 0 reads nothing and answers 0, unlike the null buffer, which
    // answers the length.
    EXPECT_EQ(Native::ReadPackageFile("a.txt", out, 0, 0), 0);
    // A link is followed as long as its target lies inside the package.
    EXPECT_EQ(ReadAll("inner-link.txt"), "hello package");
}

TEST_F(NativePackageReader, FailsForWhatIsNotAReadableFile) {
    uint8_t byte = 0;
    for (const char* name : {"missing.txt", "folder", "LuaScripts", "a.txt/more"}) {
        EXPECT_LT(Native::ReadPackageFile(name, nullptr, 0, 0), 0) << name;
        EXPECT_LT(Native::ReadPackageFile(name, &byte, 0, 1), 0) << name;
    }
}

TEST_F(NativePackageReader, RefusesNamesThatLeaveThePackage) {
    // The names cover an empty and a null name, an absolute path, parent steps at the start and in
    // the middle, backslashes, and a link whose target is outside.
    const char* const names[] = {"",
                                 "/etc/passwd",
                                 "..",
                                 "../secret.txt",
                                 "LuaScripts/../../secret.txt",
                                 "LuaScripts/..",
                                 "a\\b",
                                 "..\\secret.txt",
                                 "escape.txt",
                                 nullptr};
    for (const char* name : names) {
        EXPECT_LT(Native::ReadPackageFile(name, nullptr, 0, 0), 0) << (name ? name : "null");
        uint8_t buffer[16] = {};
        EXPECT_LT(Native::ReadPackageFile(name, buffer, 0, 16), 0) << (name ? name : "null");
        // A refused read must leave the caller's buffer untouched.
        EXPECT_EQ(buffer[0], 0);
    }
    // A "." step is accepted, but a ".." step is refused even where the path would end inside the
    // package, as folder/../a.txt does.
    EXPECT_EQ(Native::ReadPackageFile("./a.txt", nullptr, 0, 0), 13);
    EXPECT_EQ(Native::ReadPackageFile("folder/../a.txt", nullptr, 0, 0),
              Native::PackageReader::kRefused);
}

TEST_F(NativePackageReader, RefusesEmbeddedNul) {
    const Native::PackageReader reader(root_);
    // The explicit length 10 covers "a.txt", the NUL and ".png"; without it the view would stop at
    // the NUL and name the existing file.
    EXPECT_EQ(reader.Length(std::string_view("a.txt\0.png", 10)), Native::PackageReader::kRefused);
    EXPECT_EQ(reader.Length("a.txt"), 13);
}

TEST_F(NativePackageReader, RejectsNegativeAndOverflowingRanges) {
    uint8_t buffer[8] = {};
    EXPECT_LT(Native::ReadPackageFile("a.txt", buffer, -1, 4), 0);
    EXPECT_LT(Native::ReadPackageFile("a.txt", buffer, 0, -4), 0);
    // INT32_MAX + 1 does not fit in int32_t, so the sum of offset and count has to be checked
    // without overflowing.
    EXPECT_LT(Native::ReadPackageFile("a.txt", buffer, INT32_MAX, 1), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(NativePackageReader, AcceptsEverySpellingOfTheRoot) {
    fs::create_symlink(root_, base_ / "package-link");
    // A ".." step or a link is fine in the root itself, though names below it are held to stricter
    // rules. The escaping link must stay refused under each spelling.
    const std::string spellings[] = {root_.string() + "/", root_.string() + "/./",
                                     (base_ / "package-link").string(),
                                     (root_ / "LuaScripts" / "..").string()};
    for (const std::string& spelling : spellings) {
        Native::SetPackageRoot(spelling);
        EXPECT_EQ(Native::ReadPackageFile("a.txt", nullptr, 0, 0), 13) << spelling;
        EXPECT_LT(Native::ReadPackageFile("escape.txt", nullptr, 0, 0), 0) << spelling;
    }
}

TEST_F(NativePackageReader, RootMayAppearAfterItWasSet) {
    // Setting a root that does not exist yet is allowed; reads fail until the folder appears and
    // then work without setting it again.
    Native::SetPackageRoot((base_ / "later").string());
    EXPECT_LT(Native::ReadPackageFile("a.txt", nullptr, 0, 0), 0);
    WriteFile(base_ / "later" / "a.txt", "late");
    EXPECT_EQ(Native::ReadPackageFile("a.txt", nullptr, 0, 0), 4);
}

TEST_F(NativePackageReader, FailsWithoutPackageRoot) {
    Native::SetPackageRoot("");
    EXPECT_LT(Native::ReadPackageFile("a.txt", nullptr, 0, 0), 0);
}

TEST_F(NativePackageReader, RefusesFilesLongerThanInt32) {
    const fs::path huge = root_ / "huge.bin";
    { std::ofstream(huge, std::ios::binary); }
    std::error_code error;
    // The size is 2147483648 bytes, one more than the int32_t result can express.
    fs::resize_file(huge, uint64_t{INT32_MAX} + 1, error);  // sparse: takes no space
    if (error) GTEST_SKIP() << "cannot make a sparse file here: " << error.message();
    uint8_t byte = 0;
    EXPECT_EQ(Native::ReadPackageFile("huge.bin", nullptr, 0, 0), Native::PackageReader::kTooLarge);
    // The whole file's size decides, so even a one-byte read is refused.
    EXPECT_EQ(Native::ReadPackageFile("huge.bin", &byte, 0, 1), Native::PackageReader::kTooLarge);
}

TEST_F(NativePackageReader, ServesEightThreadsAtOnce) {
    for (int i = 0; i < 8; ++i) {
        // Lengths run from 4096 to 4103 and each file has its own letter, so bytes from another
        // file or a wrong length would be noticed.
        WriteFile(root_ / ("t/" + std::to_string(i) + ".txt"),
                  std::string(4096 + i, char('a' + i)));
    }
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so no lock is needed; the main thread compares after
    // joining.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 200; ++round) {
                // Thread t starts at file t and moves on each round, so threads share files over
                // time while reading different ones side by side.
                const int i = (t + round) % 8;
                const std::string name = "t/" + std::to_string(i) + ".txt";
                if (ReadAll(name.c_str()) != std::string(4096 + i, char('a' + i))) ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace
