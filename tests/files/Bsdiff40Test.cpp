/*
 * Checks applying BSDIFF40 patches, both on files and in memory. Round trips use patches made by
 * the external bsdiff tool and are skipped where it is not installed; the remaining tests build
 * small patches by hand from control triples and bzip2 blocks, so they run anywhere. Damaged
 * patches are made by spoiling one part of a valid one, and each must raise its own error kind
 * while an existing target file stays as it was. Random content comes from fixed seeds, which
 * makes every run use the same bytes.
 */
#include "files/update/Bsdiff40.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "files/ScratchDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string AsString(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }
Bytes AsBytes(const std::string& text) { return {text.begin(), text.end()}; }

// Asks the shell whether the tool is on the path; exit status 0 means found.
bool HaveBsdiff() { return std::system("command -v bsdiff >/dev/null 2>&1") == 0; }

Bytes RandomBytes(std::size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

// About a twentieth of the bytes rewritten in short runs, plus an insertion and
// a deletion so that the patch has to seek in the old content.
Bytes Changed(Bytes bytes, uint32_t seed) {
    std::mt19937 rng(seed);
    std::size_t budget = bytes.size() / 20 + 1;
    while (budget > 0) {
        const std::size_t run = std::min<std::size_t>(budget, 1 + rng() % 64);
        const std::size_t at = rng() % bytes.size();
        // A run that starts near the end is clipped there but still charged in full, so the loop
        // always finishes.
        for (std::size_t i = at; i < std::min(bytes.size(), at + run); ++i)
            bytes[i] = static_cast<uint8_t>(rng());
        budget -= run;
    }
    const std::size_t cut = rng() % bytes.size();
    // A single-byte input becomes empty here. The insertion below then goes to position 0 and
    // leaves just the 300 new bytes.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(cut),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), cut + 100)));
    const Bytes inserted = RandomBytes(300, seed + 1);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), inserted.begin(),
                 inserted.end());
    return bytes;
}

// ---- Round trips with patches made by the bsdiff tool ----

struct RoundTrip {
    // Becomes part of the test's name, so it must be unique within the suite and consist of
    // letters, digits or underscores.
    const char* name;
    std::size_t oldSize;
    bool identical;
};

class Bsdiff40RoundTrip : public testing::TestWithParam<RoundTrip> {};

// Applies one patch through the three forms of Apply: all files, old content from memory with a
// file as target, and everything in memory. All three must give the same bytes.
TEST_P(Bsdiff40RoundTrip, MatchesTheTargetThroughEveryEntry) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    const RoundTrip& c = GetParam();
    ScratchDir dir("bsdiff40");
    const Bytes oldBytes = RandomBytes(c.oldSize, 7);
    const Bytes newBytes = c.identical ? oldBytes : Changed(oldBytes, 11);
    const std::string oldPath = dir.Write("old.bin", AsString(oldBytes));
    const std::string newPath = dir.Write("new.bin", AsString(newBytes));
    const std::string patchPath = dir / "patch.diff";
    // The quotes keep a scratch path with spaces in one piece. ASSERT stops here on failure, as
    // there would be no patch to apply.
    ASSERT_EQ(std::system(("bsdiff '" + oldPath + "' '" + newPath + "' '" + patchPath + "'").c_str()),
              0);

    const std::string fromFiles = dir / "out-files.bin";
    Bsdiff40::Apply(oldPath, patchPath, fromFiles);
    // Compared inside EXPECT_TRUE so that a mismatch does not make the test framework print
    // megabytes of binary data.
    EXPECT_TRUE(ScratchDir::Read(fromFiles) == AsString(newBytes));

    const std::string fromBuffer = dir / "out-buffer.bin";
    Bsdiff40::Apply(oldBytes, patchPath, fromBuffer);
    EXPECT_TRUE(ScratchDir::Read(fromBuffer) == AsString(newBytes));

    EXPECT_TRUE(Bsdiff40::Apply(oldBytes, AsBytes(ScratchDir::Read(patchPath))) == newBytes);
    // Only the inputs and the three results: no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Bsdiff40RoundTrip,
                         testing::Values(RoundTrip{"OneByteOld", 1, false},
                                         RoundTrip{"Small", 1500, false},
                                         RoundTrip{"Unchanged", 4096, true},
                                         // Several windows of every buffer.
                                         RoundTrip{"MultiMiB", 3 * 1024 * 1024 + 17, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bsdiff40, ReplacesAnExistingFileAtTheNewPath) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    ScratchDir dir("bsdiff40");
    const std::string oldPath = dir.Write("old.bin", "hello old world, hello");
    const std::string newPath = dir.Write("new.bin", "hello new world, hello again");
    const std::string patchPath = dir / "patch.diff";
    ASSERT_EQ(std::system(("bsdiff '" + oldPath + "' '" + newPath + "' '" + patchPath + "'").c_str()),
              0);
    // The stale text has 33 characters and the new content 28, so writing over the old file
    // without shortening it would leave five characters behind.
    const std::string out = dir.Write("out.bin", "stale content from an earlier run");
    Bsdiff40::Apply(oldPath, patchPath, out);
    EXPECT_EQ(ScratchDir::Read(out), "hello new world, hello again");
}

// ---- Hand-made patches, valid and corrupt ----

struct Control {
    int64_t add;
    int64_t copy;
    int64_t seek;
};

// Writes sign and magnitude, not two's complement: eight bytes, lowest first, with the sign in the
// top bit of the last. So -2 becomes 02 00 00 00 00 00 00 80. The value must be above the smallest
// int64_t, which cannot be negated.
void PutOffset(Bytes& out, int64_t value) {
    uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
    if (value < 0) magnitude |= uint64_t{1} << 63;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(magnitude >> (8 * i)));
}

Bytes Compress(const Bytes& data) {
    // bzip2 asks for room for the input plus one percent plus 600 bytes, even for tiny data: 7
    // bytes of input get 607.
    Bytes out(data.size() + data.size() / 100 + 600);
    auto length = static_cast<unsigned>(out.size());
    Bytes input = data;  // the compressor wants a mutable pointer
    // The length is the buffer's capacity going in and the compressed size coming out, which is
    // why the buffer is cut to it afterwards.
    const int ret = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                                             reinterpret_cast<char*>(input.data()),
                                             static_cast<unsigned>(input.size()), 9, 0, 0);
    EXPECT_EQ(ret, BZ_OK);
    out.resize(length);
    return out;
}

// The three blocks in compressed form, kept apart so that a test can damage one before the header
// is written around them.
struct Blocks {
    Bytes control;
    Bytes diff;
    Bytes extra;
};

Bytes ControlBytes(const std::vector<Control>& controls) {
    Bytes out;
    for (const Control& c : controls) {
        PutOffset(out, c.add);
        PutOffset(out, c.copy);
        PutOffset(out, c.seek);
    }
    return out;
}

Blocks Compressed(const std::vector<Control>& controls, const Bytes& diff, const Bytes& extra) {
    return {Compress(ControlBytes(controls)), Compress(diff), Compress(extra)};
}

// Lays out the magic (8 bytes), control length, diff length and new size (8 bytes each), then the
// blocks from byte 32. Lengths are taken from the blocks as they are, so a shortened block still
// gets a matching header. The extra block has no length field; it is whatever follows the diff.
Bytes Assemble(const Blocks& b, int64_t newSize) {
    Bytes out = AsBytes("BSDIFF40");
    PutOffset(out, static_cast<int64_t>(b.control.size()));
    PutOffset(out, static_cast<int64_t>(b.diff.size()));
    PutOffset(out, newSize);
    for (const Bytes* block : {&b.control, &b.diff, &b.extra}) out.insert(out.end(), block->begin(), block->end());
    return out;
}

const Bytes kOld = AsBytes("ABCDEFGHIJ");

// From "ABCDEFGHIJ": add 4 from A with +1 each, copy "xy", seek back 2,
// add 3 from C unchanged: "BCDExyCDE".
Bytes ValidPatch() {
    // After adding 4 the old position is 4, and the seek of -2 brings it back to 2, the C. The
    // sizes 4 + 2 + 3 make up the new size of 9.
    return Assemble(Compressed({{4, 2, -2}, {3, 0, 0}}, {1, 1, 1, 1, 0, 0, 0}, AsBytes("xy")), 9);
}

TEST(Bsdiff40, AppliesAHandMadePatchWithABackwardSeek) {
    EXPECT_EQ(AsString(Bsdiff40::Apply(kOld, ValidPatch())), "BCDExyCDE");
}

// Replaces one header number in a copy of the patch and leaves the blocks alone. Field 0 is the
// control length, 1 the diff length and 2 the new size, which sits at bytes 24 to 31. The patch
// needs its full 32-byte header.
Bytes WithHeaderField(Bytes patch, int field, int64_t value) {
    Bytes encoded;
    PutOffset(encoded, value);
    std::copy(encoded.begin(), encoded.end(), patch.begin() + 8 + 8 * field);
    return patch;
}

struct Corrupt {
    const char* name;
    Bytes patch;
    Bsdiff40ErrorKind kind;
};

std::vector<Corrupt> CorruptPatches() {
    const Bytes valid = ValidPatch();
    const Bytes diff = {1, 1, 1, 1, 0, 0, 0};
    const Bytes extra = AsBytes("xy");

    Bytes badMagic = valid;
    badMagic[7] = '1';
    Bytes truncatedControl = valid;
    // Cut the compressed control block in half, keeping the header consistent.
    Blocks halfControl = Compressed({{4, 2, -2}, {3, 0, 0}}, diff, extra);
    // Assemble will record the halved length, so the header passes its checks and the error has to
    // come from the decompressor running out of input.
    halfControl.control.resize(halfControl.control.size() / 2);
    Blocks garbageDiff = Compressed({{4, 2, -2}, {3, 0, 0}}, diff, extra);
    // Flipping bits in every byte also destroys the bzip2 signature, while the block's length and
    // the header stay valid.
    for (auto& b : garbageDiff.diff) b = static_cast<uint8_t>(b ^ 0x5A);
    // A control triple takes 24 bytes. These 20 decompress without error but end in the middle of
    // the third number.
    Blocks partialTriple{Compress(Bytes(20, 0)), Compress(diff), Compress(extra)};

    // The first triple leaves the old position at 4 of 10 bytes. Seeking by -5 gives -1 and by 7
    // gives 11, both outside; seeking by 4 gives 8, which is allowed, but adding 3 from there
    // needs 11 bytes. The new sizes 3, 5 and 12 miss the true 9: too small for the add of 4, too
    // small for 4 + 2, and larger than the controls produce. Controls that end between triples
    // count as a size mismatch, those that end inside one as a corrupt stream.
    return {
        {"BadMagic", badMagic, Bsdiff40ErrorKind::BadMagic},
        {"Empty", {}, Bsdiff40ErrorKind::BadMagic},
        {"ShorterThanTheMagic", AsBytes("BSD"), Bsdiff40ErrorKind::BadMagic},
        {"TruncatedHeader", AsBytes("BSDIFF40\x01\x02\x03"), Bsdiff40ErrorKind::BadHeader},
        {"NegativeControlLength", WithHeaderField(valid, 0, -5), Bsdiff40ErrorKind::BadHeader},
        {"NegativeDiffLength", WithHeaderField(valid, 1, -1), Bsdiff40ErrorKind::BadHeader},
        {"NegativeNewSize", WithHeaderField(valid, 2, -9), Bsdiff40ErrorKind::BadHeader},
        {"ControlLongerThanFile",
         WithHeaderField(valid, 0, static_cast<int64_t>(valid.size())), Bsdiff40ErrorKind::BadHeader},
        {"DiffLongerThanFile",
         WithHeaderField(valid, 1, static_cast<int64_t>(valid.size()) - 40),
         Bsdiff40ErrorKind::BadHeader},
        {"HugeNewSizeInASmallPatch", WithHeaderField(valid, 2, int64_t{1} << 62),
         Bsdiff40ErrorKind::BadHeader},
        {"NegativeAdd", Assemble(Compressed({{-1, 2, 0}}, diff, extra), 9),
         Bsdiff40ErrorKind::BadControl},
        {"NegativeCopy", Assemble(Compressed({{4, -2, 0}}, diff, extra), 9),
         Bsdiff40ErrorKind::BadControl},
        {"SeekBeforeStartOfOld", Assemble(Compressed({{4, 2, -5}, {3, 0, 0}}, diff, extra), 9),
         Bsdiff40ErrorKind::OldOutOfRange},
        {"SeekPastEndOfOld", Assemble(Compressed({{4, 2, 7}, {3, 0, 0}}, diff, extra), 9),
         Bsdiff40ErrorKind::OldOutOfRange},
        {"AddPastEndOfOld", Assemble(Compressed({{4, 2, 4}, {3, 0, 0}}, diff, extra), 9),
         Bsdiff40ErrorKind::OldOutOfRange},
        {"NewSizeTooSmallForAdd", Assemble(Compressed({{4, 2, -2}, {3, 0, 0}}, diff, extra), 3),
         Bsdiff40ErrorKind::NewSizeMismatch},
        {"NewSizeTooSmallForCopy", Assemble(Compressed({{4, 2, -2}, {3, 0, 0}}, diff, extra), 5),
         Bsdiff40ErrorKind::NewSizeMismatch},
        {"NewSizeLargerThanControls",
         Assemble(Compressed({{4, 2, -2}, {3, 0, 0}}, diff, extra), 12),
         Bsdiff40ErrorKind::NewSizeMismatch},
        {"TruncatedControlStream", Assemble(halfControl, 9), Bsdiff40ErrorKind::CorruptStream},
        {"PartialControlTriple", Assemble(partialTriple, 9), Bsdiff40ErrorKind::CorruptStream},
        {"DiffStreamShorterThanAdds",
         Assemble(Compressed({{4, 2, -2}, {3, 0, 0}}, {1, 1}, extra), 9),
         Bsdiff40ErrorKind::CorruptStream},
        {"ExtraStreamShorterThanCopies",
         Assemble(Compressed({{4, 2, -2}, {3, 0, 0}}, diff, AsBytes("x")), 9),
         Bsdiff40ErrorKind::CorruptStream},
        {"DiffBlockNotBzip2", Assemble(garbageDiff, 9), Bsdiff40ErrorKind::CorruptStream},
    };
}

class Bsdiff40Corrupt : public testing::TestWithParam<Corrupt> {};

// Runs each damaged patch in memory and then through files, expecting the same error kind from
// both. An Apply that returns normally is reported as a failure, since the catch block alone would
// let it pass unnoticed.
TEST_P(Bsdiff40Corrupt, RaisesItsKindAndLeavesTheNewPathAlone) {
    const Corrupt& c = GetParam();
    try {
        Bsdiff40::Apply(kOld, c.patch);
        ADD_FAILURE() << "the patch applied";
    } catch (const Bsdiff40Error& e) {
        EXPECT_EQ(e.kind(), c.kind) << e.what();
    }

    ScratchDir dir("bsdiff40");
    const std::string patchPath = dir.Write("patch.diff", AsString(c.patch));
    const std::string oldPath = dir.Write("old.bin", AsString(kOld));
    const std::string newPath = dir.Write("new.bin", "earlier content");
    try {
        Bsdiff40::Apply(oldPath, patchPath, newPath);
        ADD_FAILURE() << "the patch applied";
    } catch (const Bsdiff40Error& e) {
        EXPECT_EQ(e.kind(), c.kind) << e.what();
    }
    EXPECT_EQ(ScratchDir::Read(newPath), "earlier content");
    // Patch, old file and the untouched target: a failed run must not leave a temporary file
    // either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

INSTANTIATE_TEST_SUITE_P(Patches, Bsdiff40Corrupt, testing::ValuesIn(CorruptPatches()),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes away one path at a time: the old file, the patch, and the folder of the target. These are
// system errors rather than Bsdiff40Error, because the patch itself is not at fault.
TEST(Bsdiff40, MissingFilesRaiseSystemErrorsAndWriteNothing) {
    ScratchDir dir("bsdiff40");
    const std::string patchPath = dir.Write("patch.diff", AsString(ValidPatch()));
    const std::string oldPath = dir.Write("old.bin", AsString(kOld));
    EXPECT_THROW(Bsdiff40::Apply(dir / "absent.bin", patchPath, dir / "new.bin"), std::system_error);
    EXPECT_THROW(Bsdiff40::Apply(oldPath, dir / "absent.diff", dir / "new.bin"), std::system_error);
    EXPECT_THROW(Bsdiff40::Apply(oldPath, patchPath, dir / "no-folder/new.bin"), std::system_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.bin"));

    // The same inputs work once every path exists, which shows that the failures above came from
    // the missing paths alone.
    Bsdiff40::Apply(oldPath, patchPath, dir / "new.bin");
    EXPECT_EQ(ScratchDir::Read(dir / "new.bin"), "BCDExyCDE");
}

}  // namespace
