/*
 * Builds small archives on disk with the writer and checks what the reader makes of them, whole,
 * damaged and past a size limit. MakeArchive supplies one fixed four-entry archive, and the tests
 * rely on its entry order, its stored binary and the fact that the writer is closed before the
 * path is returned. RandomBytes repeats the same data for the same length, so expected contents
 * are generated again instead of being kept. The last test changes process-wide environment
 * variables and therefore depends on the order in which it sets, reads and restores them.
 */
#include "engine/ZipArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "files/ScratchDir.h"

using Orvel::ZipError;
using Orvel::ZipReader;
using Orvel::ZipWriter;

namespace {

// A file that cannot be opened gives an empty vector, not an error, so a wrong path shows up later
// as a failed read or comparison.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The seed is fixed, so two calls with the same length return equal bytes, and the tests compare
// against a second call.
std::vector<uint8_t> RandomBytes(size_t n) {
    std::mt19937 rng(7);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

// Maps one byte to one char, so a position found in the string is also the offset in the byte
// vector.
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A small archive with a text, a folder, a stored binary and a link.
std::string MakeArchive(const ScratchDir& dir) {
    const std::string path = dir / "a.zip";
    ZipWriter writer = ZipWriter::Create(path);
    writer.Add("hello.txt", std::string_view("hello zip"), 9, 1700000000);
    writer.AddDirectory("folder/");
    // The 0 leaves this entry stored, so its 300000 bytes stand unchanged inside the archive. The
    // damage test needs that to find them by searching.
    writer.Add("folder/data.bin", RandomBytes(300000), 0);
    writer.AddSymlink("link", "../outside");
    writer.Close();
    return path;
}

}  // namespace

TEST(ZipArchive, WrittenEntriesReadBackInOrderFromFileAndMemory) {
    ScratchDir dir("zip-test");
    const std::string path = MakeArchive(dir);
    std::vector<ZipReader> readers;
    readers.push_back(ZipReader::Open(path));
    readers.push_back(ZipReader::FromMemory(FileBytes(path)));
    for (const ZipReader& reader : readers) {
        ASSERT_EQ(reader.EntryCount(), 4u);
        EXPECT_EQ(reader.Entry(0).name, "hello.txt");
        EXPECT_EQ(reader.Entry(0).size, 9u);
        EXPECT_EQ(reader.Entry(0).mtime, 1700000000);
        EXPECT_TRUE(reader.Entry(1).isDirectory);
        EXPECT_FALSE(reader.Entry(2).isDirectory);
        EXPECT_EQ(reader.Entry(2).compressedSize, 300000u);  // stored
        EXPECT_TRUE(reader.Entry(3).isSymlink);
        EXPECT_FALSE(reader.Entry(0).isSymlink);
        EXPECT_EQ(Text(reader.Read(0)), "hello zip");
        EXPECT_EQ(reader.Read(*reader.Find("folder/data.bin")), RandomBytes(300000));
        EXPECT_FALSE(reader.Find("missing").has_value());
        // Lookup is case sensitive: the entry is there as hello.txt.
        EXPECT_FALSE(reader.Find("HELLO.TXT").has_value());
    }
}

TEST(ZipArchive, ReadToStreamsInPiecesAndStopsPastTheLimit) {
    ScratchDir dir("zip-test");
    ZipReader reader = ZipReader::Open(MakeArchive(dir));
    const size_t index = *reader.Find("folder/data.bin");
    size_t pieces = 0;
    std::vector<uint8_t> joined;
    reader.ReadTo(index, [&](std::span<const uint8_t> piece) {
        ++pieces;
        joined.insert(joined.end(), piece.begin(), piece.end());
    });
    EXPECT_GT(pieces, 1u);
    EXPECT_EQ(joined, RandomBytes(300000));

    size_t seen = 0;
    // Pieces may reach the callback before the limit is noticed, but their total stays within it.
    // A caller has to discard what it received when this throws.
    EXPECT_THROW(reader.ReadTo(index, [&](std::span<const uint8_t> p) { seen += p.size(); }, 100000),
                 ZipError);
    EXPECT_LE(seen, 100000u);
    // The limit is inclusive: 299999 is one byte short of the entry and throws, while 300000 is
    // exactly its size and passes.
    EXPECT_THROW(reader.Read(index, 299999), ZipError);
    EXPECT_EQ(reader.Read(index, 300000).size(), 300000u);
}

TEST(ZipArchive, BadArchivesAreZipErrors) {
    ScratchDir dir("zip-test");
    const std::string path = MakeArchive(dir);
    std::vector<uint8_t> bytes = FileBytes(path);

    EXPECT_THROW(ZipReader::Open(dir / "missing.zip"), ZipError);
    EXPECT_THROW(ZipReader::Open(dir.Write("empty.zip", "")), ZipError);
    EXPECT_THROW(ZipReader::FromMemory({}), ZipError);
    EXPECT_THROW(ZipReader::FromMemory(std::vector<uint8_t>(100, 'x')), ZipError);
    // A zip keeps its central directory at the end, so the first half of the file has lost it.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    EXPECT_THROW(ZipReader::FromMemory(truncated), ZipError);

    // Damage the stored binary's data: the directory still reads, the entry does not.
    ZipReader intact = ZipReader::FromMemory(bytes);
    // Sixteen random bytes from offset 1000 of the entry serve as a marker for where its data lies
    // in the archive.
    const std::string probe = Text(intact.Read(*intact.Find("folder/data.bin"))).substr(1000, 16);
    const auto at = Text(bytes).find(probe);
    ASSERT_NE(at, std::string::npos);
    // The XOR flips all eight bits, so the byte is certain to change whatever its value was.
    bytes[at] ^= 0xff;
    ZipReader damaged = ZipReader::FromMemory(bytes);
    EXPECT_THROW(damaged.Read(*damaged.Find("folder/data.bin")), ZipError);
    // Damage in one entry leaves the others readable.
    EXPECT_EQ(Text(damaged.Read(0)), "hello zip");
}

TEST(ZipArchive, ClosedWriterRefusesMoreEntries) {
    ScratchDir dir("zip-test");
    ZipWriter writer = ZipWriter::Create(dir / "b.zip");
    writer.Add("x", std::string_view("1"));
    writer.Close();
    EXPECT_THROW(writer.Add("y", std::string_view("2")), ZipError);
    // The refused entry left no trace: the file still opens and holds just "x".
    EXPECT_EQ(ZipReader::Open(dir / "b.zip").EntryCount(), 1u);
}

// Entries without a given time carry SOURCE_DATE_EPOCH or the fixed stamp,
// never the clock; a setting that is not a plain count of zip-range seconds
// reads as unset.
TEST(ZipArchive, EntriesWithoutATimeCarryTheReproducibleStamp) {
    // The value is copied because later setenv calls may invalidate the pointer. After that, saved
    // is only tested for null, to tell an unset variable from an empty one.
    const char* saved = std::getenv("SOURCE_DATE_EPOCH");
    const std::string restore = saved ? saved : "";
    // The setting 100 is a valid number but falls in 1970, before zip dates begin in 1980, and
    // 99999999999 lies far beyond their last year, so both give the fixed stamp.
    const struct {
        const char* setting;
        int64_t stamp;
    } cases[] = {
        {nullptr, 946684800},     {"1800000000", 1800000000}, {"", 946684800},
        {"12abc", 946684800},     {"-5", 946684800},          {"100", 946684800},
        {"99999999999", 946684800},
    };
    for (const auto& c : cases) {
        if (c.setting)
            setenv("SOURCE_DATE_EPOCH", c.setting, 1);
        else
            unsetenv("SOURCE_DATE_EPOCH");
        EXPECT_EQ(ZipWriter::DefaultEntryTime(), c.stamp) << (c.setting ? c.setting : "unset");
    }
    setenv("SOURCE_DATE_EPOCH", "1800000000", 1);
    ScratchDir dir("zip-test");
    std::vector<std::vector<uint8_t>> archives;
    // JST-9 is nine hours ahead of UTC. A stamp written in local time would make the two archives
    // differ, and tzset is what makes the C library take up each new TZ.
    for (const char* zone : {"UTC0", "JST-9"}) {
        setenv("TZ", zone, 1);
        tzset();
        const std::string path = dir / (std::string(zone) + ".zip");
        ZipWriter writer = ZipWriter::Create(path);
        writer.AddDirectory("folder/");
        writer.Add("folder/a.txt", std::string_view("same bytes"));
        writer.Close();
        archives.push_back(FileBytes(path));
    }
    setenv("TZ", "UTC0", 1);
    tzset();
    const ZipReader reader = ZipReader::FromMemory(archives[0]);
    const int64_t readBack = reader.Entry(1).mtime;
    unsetenv("TZ");
    tzset();
    if (saved)
        setenv("SOURCE_DATE_EPOCH", restore.c_str(), 1);
    else
        unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(archives[0], archives[1]);
    EXPECT_EQ(readBack, 1800000000);  // the stamp is UTC, read back here in UTC
}
