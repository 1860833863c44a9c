/*
 * Checks MD5 digests of text, files and streams against known values and against each other, then
 * a queue that digests many files on worker threads. Asynchronous results reach the caller only
 * when the main thread runs a frame, so the tests go through Finish, which alternates between
 * letting the workers run dry and running a frame. The queue tests compare each entry with the
 * synchronous digest of the same file.
 */
#include "files/MD5Utils.h"

#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/WorkerPool.h"
#include "files/FilesMD5Generater.h"
#include "files/ScratchDir.h"

namespace {

using Framework::MD5Utils;

struct Vector {
    std::string input;
    std::string digest;
};

// RFC 1321's test suite, in this system's uppercase form.
const Vector kVectors[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

class MD5UtilsTest : public EngineTest {
protected:
    // Frames until the worker's result has come back to the main thread.
    template <class T>
    static void Finish(const Orvel::Task<T>& task) {
        // Waiting for the workers first means that the frame after it has a result to deliver. The
        // frame limit turns a task that does not complete into a failed assertion. The function
        // returns void because gtest's ASSERT macros require it.
        for (int frame = 0; frame < 1000 && !task.IsCompleted(); ++frame) {
            Orvel::WorkerPool::WaitIdle();
            Frames(1);
        }
        ASSERT_TRUE(task.IsCompleted());
    }

    // The standard fixes mt19937's output for a given seed, so the same size and seed give the
    // same bytes in each run, and a failure can be repeated.
    static std::string RandomBytes(std::size_t size, unsigned seed) {
        std::mt19937 random(seed);
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        return bytes;
    }

    ScratchDir dir{"md5"};
};

TEST_F(MD5UtilsTest, KnownVectorsFromTextFileAndStream) {
    for (const Vector& v : kVectors) {
        EXPECT_EQ(MD5Utils::GetMD5(v.input), v.digest) << v.input;
        // The same file is rewritten for each vector, so a longer earlier content must not show
        // through in the digest.
        EXPECT_EQ(MD5Utils::GetFileMD5(dir.Write("vector.txt", v.input)), v.digest) << v.input;
        std::istringstream stream(v.input);
        EXPECT_EQ(MD5Utils::GetFileMD5(stream), v.digest) << v.input;
    }
}

TEST_F(MD5UtilsTest, AFileOfManyChunksDigestsAsOneBuffer) {
    // A million 'a's is RFC 1321's long vector; the random file crosses the
    // chunk boundary several times and ends part-way into a chunk.
    EXPECT_EQ(MD5Utils::GetFileMD5(dir.Write("million.txt", std::string(1000000, 'a'))),
              "7707D6AE4E027C70EEA2A935C2296F21");

    // 3158073 bytes: 3 MiB plus a tail of 12345.
    const std::string bytes = RandomBytes((std::size_t{3} << 20) + 12345, 1);
    const std::string path = dir.Write("big.bin", bytes);
    const std::string expected = MD5Utils::GetMD5(bytes);
    EXPECT_EQ(MD5Utils::GetFileMD5(path), expected);
    // The stream has to agree with the one-buffer digest too, so chunked reading is checked for
    // both sources.
    std::istringstream stream(bytes);
    EXPECT_EQ(MD5Utils::GetFileMD5(stream), expected);
}

TEST_F(MD5UtilsTest, AStreamIsDigestedFromItsPositionAndLeftAtItsEnd) {
    std::istringstream stream("xyzabc");
    // Skips "xyz", so only "abc" is digested and the result is the known value for that text.
    stream.seekg(3);
    EXPECT_EQ(MD5Utils::GetFileMD5(stream), "900150983CD24FB0D6963F7D28E17F72");
    // Reading to the end sets eofbit, so the digest has to clear it. Otherwise tellg would give -1
    // and not 6, and the next call could not read from the stream.
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(stream.tellg(), 6);
    // With the position at the end there are zero bytes to digest, which gives the digest of empty
    // input rather than an error.
    EXPECT_EQ(MD5Utils::GetFileMD5(stream), "D41D8CD98F00B204E9800998ECF8427E") << "nothing left";
}

// Small values keep their leading zero: 0x00 and 0x0f become "000F", so the text is twice as long
// as the input. No bytes give an empty string.
TEST_F(MD5UtilsTest, ByteToHexStrWritesTwoUppercaseDigitsPerByte) {
    const std::vector<uint8_t> bytes{0x00, 0x0f, 0xa0, 0xff, 0x5c};
    EXPECT_EQ(MD5Utils::ByteToHexStr(bytes), "000FA0FF5C");
    EXPECT_EQ(MD5Utils::ByteToHexStr({}), "");
}

TEST_F(MD5UtilsTest, MissingOrUnreadableFilesRaise) {
    EXPECT_THROW(MD5Utils::GetFileMD5(dir / "missing.bin"), std::system_error);
    // On some systems a folder can be opened like a file and fails only at the first read, so read
    // errors have to raise as well as open errors.
    EXPECT_THROW(MD5Utils::GetFileMD5(dir.Folder("folder")), std::system_error);
}

TEST_F(MD5UtilsTest, AsyncDigestsCompleteOnTheMainThreadInALaterFrame) {
    const auto task = MD5Utils::GetFileMD5Async(dir.Write("abc.txt", "abc"));
    Orvel::WorkerPool::WaitIdle();
    // The worker has finished by now, so only the missing frame can be holding the result back.
    EXPECT_FALSE(task.IsCompleted()) << "the result waits for the main thread's frame";
    Finish(task);
    EXPECT_EQ(task.GetResult(), "900150983CD24FB0D6963F7D28E17F72");

    auto stream = std::make_shared<std::istringstream>("--abc");
    // Past the two dashes: the asynchronous form also starts at the stream's current position.
    stream->seekg(2);
    const auto fromStream = MD5Utils::GetFileMD5Async(stream);
    stream.reset();  // the task keeps the stream alive
    Finish(fromStream);
    EXPECT_EQ(fromStream.GetResult(), "900150983CD24FB0D6963F7D28E17F72");

    const auto missing = MD5Utils::GetFileMD5Async(dir / "missing.bin");
    Finish(missing);
    // The worker's exception is kept in the task. Completing does not throw; asking for the result
    // does.
    EXPECT_THROW(missing.GetResult(), std::system_error);
}

class FilesMD5GeneraterTest : public MD5UtilsTest {
protected:
    // Files of many sizes, the empty one included, in nested folders.
    std::vector<std::string> MakeTree(int count) {
        // The remainders by 7 and 3 spread the files over up to 21 folders, and the running number
        // keeps each path unique. File i holds i * 97 bytes: file 0 is empty and file 299 has
        // 29003.
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            const std::string name = "d" + std::to_string(i % 7) + "/e" + std::to_string(i % 3) +
                                     "/f" + std::to_string(i);
            paths.push_back(dir.Write(name, RandomBytes(static_cast<std::size_t>(i) * 97, i)));
        }
        return paths;
    }
};

TEST_F(FilesMD5GeneraterTest, ATreeDigestsAsFileByFile) {
    const std::vector<std::string> paths = MakeTree(300);
    FilesMD5Generater generater(10);
    for (const auto& path : paths) generater.AddFile(path);
    const auto run = generater.RunByTask();
    Finish(run);
    EXPECT_NO_THROW(run.GetResult());

    ASSERT_EQ(generater.FileMD5s().size(), paths.size());
    for (const auto& path : paths) {
        // Looked up with find so that a missing path fails with its name instead of an exception
        // from at().
        const auto found = generater.FileMD5s().find(path);
        ASSERT_NE(found, generater.FileMD5s().end()) << path;
        EXPECT_EQ(found->second.first, MD5Utils::GetFileMD5(path)) << path;
        EXPECT_EQ(found->second.second, static_cast<int32_t>(std::filesystem::file_size(path)));
    }
    // The first file is the empty one: it must still get an entry, with the digest of no bytes and
    // size 0.
    EXPECT_EQ(generater.FileMD5s().at(paths[0]),
              std::make_pair(std::string("D41D8CD98F00B204E9800998ECF8427E"), int32_t{0}));
}

// Without BeginAdding, an empty queue means there is nothing to wait for, so the task is complete
// on return and needs no frame.
TEST_F(FilesMD5GeneraterTest, AnEmptyQueueCompletesAtOnce) {
    FilesMD5Generater generater(10);
    const auto run = generater.RunByTask();
    EXPECT_TRUE(run.IsCompleted());
    EXPECT_TRUE(generater.FileMD5s().empty());
}

// Results are keyed by path, so the second entry in the queue adds no second result.
TEST_F(FilesMD5GeneraterTest, APathQueuedTwiceIsKeptOnce) {
    const std::string path = dir.Write("twice.txt", "abc");
    FilesMD5Generater generater(1);
    generater.AddFile(path);
    generater.AddFile(path);
    const auto run = generater.RunByTask();
    Finish(run);
    ASSERT_EQ(generater.FileMD5s().size(), 1u);
    EXPECT_EQ(generater.FileMD5s().at(path).first, "900150983CD24FB0D6963F7D28E17F72");
}

TEST_F(FilesMD5GeneraterTest, AnUnreadableFileFailsTheRunAfterTheOthersAreDone) {
    const std::vector<std::string> paths = MakeTree(40);
    FilesMD5Generater generater(4);
    // Queued ahead of the good files, so the failure is likely to come while most of them are
    // still waiting.
    generater.AddFile(dir / "missing.bin");
    for (const auto& path : paths) generater.AddFile(path);
    const auto run = generater.RunByTask();
    Finish(run);
    EXPECT_THROW(run.GetResult(), std::system_error);
    // All 40 good files have entries and the missing one has none; the error surfaces only through
    // GetResult.
    EXPECT_EQ(generater.FileMD5s().size(), paths.size()) << "the other workers emptied the queue";
}

TEST_F(FilesMD5GeneraterTest, WhileAddingIdleWorkersWaitForPathsQueuedLater) {
    const std::vector<std::string> paths = MakeTree(60);
    FilesMD5Generater generater(4);
    // Must come before RunByTask: on an empty queue the run would otherwise complete at once, as
    // in AnEmptyQueueCompletesAtOnce.
    generater.BeginAdding();
    const auto run = generater.RunByTask();
    for (std::size_t i = 0; i < 30; ++i) generater.AddFile(paths[i]);
    // The workers empty the queue, then wait rather than end.
    while (generater.FileMD5s().size() < 30) std::this_thread::yield();
    // Gives a run that ended too early the frames it would need to show as completed.
    Frames(3);
    EXPECT_FALSE(run.IsCompleted());

    for (std::size_t i = 30; i < paths.size(); ++i) generater.AddFile(paths[i]);
    // Called after the last AddFile. From here an empty queue means the end, so the workers can
    // stop and Finish can succeed.
    generater.EndAdding();
    Finish(run);
    EXPECT_NO_THROW(run.GetResult());
    ASSERT_EQ(generater.FileMD5s().size(), paths.size());
    for (const auto& path : paths)
        EXPECT_EQ(generater.FileMD5s().at(path).first, MD5Utils::GetFileMD5(path)) << path;
}

TEST_F(FilesMD5GeneraterTest, AddingEndedWithNothingQueuedCompletes) {
    FilesMD5Generater generater(4);
    generater.BeginAdding();
    const auto run = generater.RunByTask();
    // The run starts with an empty queue and adding open, so only this call can end it. Unlike the
    // plain empty queue, it is given frames to complete.
    generater.EndAdding();
    Finish(run);
    EXPECT_NO_THROW(run.GetResult());
    EXPECT_TRUE(generater.FileMD5s().empty());
}

}  // namespace
