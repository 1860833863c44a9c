// The patch steps in their host forms: unpack, merge and copy on the calling
// thread, with every failure code and text the scripts can receive.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files/UpdateFixture.h"
#include "files/update/FileOpProbe.h"
#include "files/update/PatchUnpacker.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The two texts differ in their first line and in length, 339 bytes against 322, so a patch
// between them has to change bytes as well as the file's size. Both end in a long run of one
// letter, which keeps the fixtures compressible.
const std::string kOld = "version one of the configuration table\n" + std::string(300, 'a');
const std::string kNew = "version two of the configuration table!\n" + std::string(280, 'a') + "zz";

// What a step answered, as one comparable text: "ok", or the code's number
// and the message.
std::string Outcome(const UpdateStepResult& r) {
    // A result that is true but still carries an error gets its own text. Comparing with "ok"
    // therefore checks both halves of the answer at once, and a mismatch prints the code and
    // message.
    if (r.result) return r.error ? "ok with an error" : "ok";
    if (!r.error) return "failed without an error";
    return std::to_string(static_cast<int>(r.error->errorCode)) + " " + r.error->what();
}

// Answers None when there is no error, so a step that unexpectedly succeeds shows up as a failed
// comparison instead of reading an empty error. It ignores the result flag, which is why some
// tests check that separately.
UpdateExceptionCode CodeOf(const UpdateStepResult& r) {
    return r.error ? r.error->errorCode : UpdateExceptionCode::None;
}

}  // namespace

// Shared ground for the unpack, merge and copy tests. The archive lies beside the folder it
// unpacks into, and tree() is the StreamingAssets folder inside out(): what unpacking writes to
// StreamingAssets/cfg/a.txt is read back as tree() + "/cfg/a.txt".
class UpdateStepsTest : public UpdateFixture {
public:
    // The unpack bound and the observer are static, so they outlive a test. Without this reset,
    // the 1000-byte bound of the refusal tests would carry over, and the 1 MiB archive of the disk
    // space test would fail as Other instead of DiskSpaceNotEnough.
    void TearDown() override {
        PatchUnpacker::SetMaxUnpackedBytes(PatchUnpacker::kDefaultMaxUnpackedBytes);
        FileOpProbe::SetObserver(nullptr);
        UpdateFixture::TearDown();
    }
    std::string zip() const { return updating() + "/updating.zip"; }
    std::string out() const { return updating() + "/updating"; }
    UpdateStepResult Unpack() { return manager()->UncompressPatch(zip(), out()); }
    // Leaves out the progress callback, which GenerateFilesToMerge takes as an optional third
    // argument. Tests that watch the progress call the manager directly.
    UpdateStepResult Merge(const HotfixCatalog& catalog) {
        return manager()->GenerateFilesToMerge(tree(), catalog);
    }
    // The installed copy of "cfg/a.txt" is kOld and the tree holds its patch to kNew.
    void PatchOfA() {
        // Needs the bsdiff tool, so the tests that use it skip on HaveBsdiff() first. The source
        // goes to the package folder and the patch to the tree, under the same relative name with
        // ".diff" added.
        files.Write(files.package(), "cfg/a.txt", kOld);
        files.Write(tree(), "cfg/a.txt.diff", Diff(kOld, kNew));
    }
    // The digest of the merged result comes first and that of the installed source second,
    // matching the entry's md5 and src_md5 fields.
    std::shared_ptr<HotfixFileDesc> EntryOfA() const {
        return Entry("cfg/a.txt", "M", Md5(kNew), Md5(kOld));
    }
};

// ---- unpack -----------------------------------------------------------------

TEST_F(UpdateStepsTest, UnpackReplacesAnEarlierAttemptAndRerunsTheSame) {
    // This file is not in the archive, so the exact listing below fails if unpacking only adds to
    // the old folder instead of replacing it.
    files.Write(out(), "StreamingAssets/stale.txt", "from an earlier attempt");
    // Besides ordinary files, the archive has a folder entry and an empty file. The listing below
    // names only files, so the folder entry does not appear in it, while the empty file must.
    Zip(zip(), {{"hotfix_catalog.json", "{}"},
                {"StreamingAssets/", ""},
                {"StreamingAssets/cfg/a.txt", kNew},
                {"StreamingAssets/empty.txt", ""}});
    // The second run starts with the first run's complete output in place and has to end in the
    // same state.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Outcome(Unpack()), "ok");
        EXPECT_EQ(Tree(out()),
                  (std::vector<std::string>{"StreamingAssets/cfg/a.txt",
                                            "StreamingAssets/empty.txt", "hotfix_catalog.json"}));
        EXPECT_EQ(ScratchDir::Read(tree() + "/cfg/a.txt"), kNew);
    }
    EXPECT_TRUE(Logged("[热更日志]开始解压文件"));
}

namespace {

struct RefusedArchive {
    const char* name;
    Entries entries;  // none: the archive file holds `garbage`
    // Tested as a pointer, not for content: null means a zip is built from the entries, while ""
    // still counts as garbage and produces the zero-length archive of the EmptyFile case.
    const char* garbage;
    UpdateExceptionCode code;
};

}  // namespace

class UpdateUnpackRefusal : public UpdateStepsTest,
                            public testing::WithParamInterface<RefusedArchive> {};

// A successful unpack would replace the earlier folder, so finding kept.txt alone afterwards shows
// that the refusal came before any replacement. In the ParentSegment case the harmless ok.txt must
// not appear either, though it precedes the bad name.
TEST_P(UpdateUnpackRefusal, FailsAndLeavesTheFolderAndItsSurroundingsAlone) {
    const RefusedArchive& c = GetParam();
    files.Write(out(), "StreamingAssets/kept.txt", "earlier");
    if (c.garbage)
        files.Write(updating(), "updating.zip", c.garbage);
    else
        Zip(zip(), c.entries);
    // Low enough for small fixtures to cross it. HoldsMoreThanTheBound has two entries of 600
    // bytes: each fits under 1000 alone, but together they make 1200, so the bound has to apply to
    // the sum.
    PatchUnpacker::SetMaxUnpackedBytes(1000);

    const UpdateStepResult r = Unpack();
    EXPECT_EQ(CodeOf(r), c.code) << Outcome(r);
    EXPECT_FALSE(r.result);
    ASSERT_TRUE(r.error);
    EXPECT_TRUE(Logged("<color=#ff0000>[热更日志]</color>" + UpdateExceptionCodeName(c.code) +
                       "\n" + r.error->what()));
    EXPECT_EQ(Tree(out()), std::vector<std::string>{"StreamingAssets/kept.txt"});
    // Seen from the output folder, "../../x" climbs two levels and would land here. The next check
    // covers the archive whose entry name is absolute.
    EXPECT_FALSE(fs::exists(files.data() + "/x"));
    EXPECT_FALSE(fs::exists("/x-update-steps-test"));
}

// "a/../../../x" reduces to "../../x", so looking only at the first segment would miss it.
// Backslash and drive-letter names are refused even though POSIX would take them as plain file
// names. Bad names and the exceeded bound answer Other; bytes that are no zip answer
// UnZipPatchError. In the NotAZip text the space after \x04 matters, because a hex escape would
// otherwise swallow the "b" of "but".
INSTANTIATE_TEST_SUITE_P(
    Archives, UpdateUnpackRefusal,
    testing::Values(
        RefusedArchive{"ParentSegment",
                       {{"ok.txt", "1"}, {"../../x", "2"}},
                       nullptr,
                       UpdateExceptionCode::Other},
        RefusedArchive{
            "InnerParentSegment", {{"a/../../../x", "2"}}, nullptr, UpdateExceptionCode::Other},
        RefusedArchive{
            "AbsoluteName", {{"/x-update-steps-test", "2"}}, nullptr, UpdateExceptionCode::Other},
        RefusedArchive{"Backslash", {{"..\\..\\x", "2"}}, nullptr, UpdateExceptionCode::Other},
        RefusedArchive{"DriveLetter", {{"C:x", "2"}}, nullptr, UpdateExceptionCode::Other},
        RefusedArchive{"ParentFolderEntry", {{"../", ""}}, nullptr, UpdateExceptionCode::Other},
        RefusedArchive{"HoldsMoreThanTheBound",
                       {{"a.bin", std::string(600, 'a')}, {"b.bin", std::string(600, 'b')}},
                       nullptr,
                       UpdateExceptionCode::Other},
        RefusedArchive{
            "NotAZip", {}, "PK\x03\x04 but nothing more", UpdateExceptionCode::UnZipPatchError},
        RefusedArchive{"EmptyFile", {}, "", UpdateExceptionCode::UnZipPatchError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateStepsTest, UnpackRefusesLinkEntries) {
    files.Write(out(), "StreamingAssets/kept.txt", "earlier");
    {
        // The block ends the writer's life before the archive is read. The link follows an
        // ordinary file, and its refusal must still leave the earlier folder as it was, with the
        // same code that bad entry names get.
        fs::create_directories(updating());
        Orvel::ZipWriter writer = Orvel::ZipWriter::Create(zip());
        writer.Add("StreamingAssets/a.txt", std::string_view("a"));
        writer.AddSymlink("StreamingAssets/link", "/etc");
        writer.Close();
    }
    const UpdateStepResult r = Unpack();
    EXPECT_EQ(CodeOf(r), UpdateExceptionCode::Other) << Outcome(r);
    EXPECT_EQ(Tree(out()), std::vector<std::string>{"StreamingAssets/kept.txt"});
}

// Not a damaged zip but an I/O failure, described with its type.
TEST_F(UpdateStepsTest, UnpackOfAMissingArchiveIsOther) {
    files.Write(out(), "StreamingAssets/kept.txt", "earlier");
    const UpdateStepResult r = Unpack();
    EXPECT_EQ(CodeOf(r), UpdateExceptionCode::Other) << Outcome(r);
    ASSERT_TRUE(r.error);
    // Calling rfind with position 0 only tries a match at the start, so this is a prefix test. The
    // rest of the message depends on the system and is left open.
    EXPECT_EQ(std::string(r.error->what()).rfind("std::filesystem::filesystem_error: ", 0), 0u)
        << r.error->what();
    EXPECT_EQ(Tree(out()), std::vector<std::string>{"StreamingAssets/kept.txt"});
}

// The directory says 4 bytes, the data holds 40: no more than 4 may come out.
TEST_F(UpdateStepsTest, UnpackStopsAnEntryThatHoldsMoreThanItClaims) {
    const std::string content(40, 'x');
    fs::create_directories(updating());
    {
        Orvel::ZipWriter writer = Orvel::ZipWriter::Create(zip());
        // Level 0 stores the entry, so its 40 bytes lie in the archive uncompressed.
        writer.Add("StreamingAssets/a.txt", std::string_view(content), 0);
        writer.Close();
    }
    std::string bytes = ScratchDir::Read(zip());
    // Writes the value 4 as a little-endian 32-bit number, low byte first: 4, 0, 0, 0. The first
    // match of the signature is enough because the archive has one entry. The ASSERT leaves only
    // this lambda, not the test.
    const auto patchSize = [&](const std::string& signature, std::size_t offset) {
        const std::size_t at = bytes.find(signature);
        ASSERT_NE(at, std::string::npos);
        bytes[at + offset] = 4;
        bytes[at + offset + 1] = bytes[at + offset + 2] = bytes[at + offset + 3] = 0;
    };
    // In the zip format the uncompressed size sits 22 bytes into a local header and 24 bytes into
    // a central directory header. Both copies are changed so that they agree with each other and
    // contradict only the data.
    patchSize(std::string("PK\x03\x04", 4), 22);
    patchSize(std::string("PK\x01\x02", 4), 24);
    std::ofstream(zip(), std::ios::binary | std::ios::trunc) << bytes;

    const UpdateStepResult r = Unpack();
    EXPECT_EQ(CodeOf(r), UpdateExceptionCode::UnZipPatchError) << Outcome(r);
    // Not even the four permitted bytes may stay behind under the final name.
    EXPECT_FALSE(fs::exists(tree() + "/a.txt"));
}

namespace {

// 1,024 bytes that deflate does not shrink to nothing.
std::string HeldBytes() {
    // The modulo binds before the addition, so the letters run a, h, o, v, c and so on. As 7 and
    // 26 share no factor, the pattern goes through the whole alphabet before repeating.
    std::string bytes(1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i * 7 % 26);
    return bytes;
}

// Rewrites the uncompressed size that both headers of the named entry claim;
// the entry's data stays as it is.
void ClaimSize(const std::string& zipPath, const std::string& name, uint32_t size) {
    // The archive is edited in memory and written back at the same length, so the offsets stored
    // in the central directory stay valid.
    std::string bytes = ScratchDir::Read(zipPath);
    const auto patch = [&](const std::string& signature, std::size_t sizeAt, std::size_t nameAt) {
        // Headers of earlier entries match the signature too, so the search goes on until the name
        // fits. Only name.size() characters are compared: a longer entry name with the same
        // beginning would also match, so the caller's name must not be a prefix of an earlier one.
        for (std::size_t at = bytes.find(signature); at != std::string::npos;
             at = bytes.find(signature, at + 1)) {
            if (bytes.compare(at + nameAt, name.size(), name) != 0) continue;
            // Low byte first, as zip stores numbers: 2048, or 0x800, becomes 00 08 00 00, and
            // 0xFFFFFFFE becomes FE FF FF FF.
            for (std::size_t i = 0; i < 4; ++i)
                bytes[at + sizeAt + i] = static_cast<char>(size >> (8 * i));
            return;
        }
        ADD_FAILURE() << "no header names " << name;
    };
    // The first number is the offset of the uncompressed size and the second that of the name,
    // which follows the fixed part of each header: 30 bytes in the local one, 46 in the central
    // one.
    patch(std::string("PK\x03\x04", 4), 22, 30);
    patch(std::string("PK\x01\x02", 4), 24, 46);
    std::ofstream(zipPath, std::ios::binary | std::ios::trunc) << bytes;
}

struct LyingArchive {
    const char* name;
    int level;  // 0 stores the entry
    // Compared with the 1024 bytes that the entry really holds. The largest claim used is
    // 0xFFFFFFFE because 0xFFFFFFFF is reserved in zip as the sign that the size is kept in a
    // zip64 field.
    uint32_t claim;
    // Claims past the bound are read against the data before anything is
    // touched; smaller ones show their lie while the entry is written.
    bool refusedBeforeWriting;
};

}  // namespace

class UpdateUnpackLyingSizes : public UpdateStepsTest,
                               public testing::WithParamInterface<LyingArchive> {};

// An entry claiming more than it holds makes a malformed archive, whatever
// the bound: never a big patch (Other) and never a successful unpack.
TEST_P(UpdateUnpackLyingSizes, IsUnZipPatchError) {
    const LyingArchive& c = GetParam();
    files.Write(out(), "StreamingAssets/kept.txt", "earlier");
    fs::create_directories(updating());
    {
        Orvel::ZipWriter writer = Orvel::ZipWriter::Create(zip());
        // Two honest entries come before the lying one, so when the lie only shows during writing,
        // there is already valid content that could have been unpacked.
        writer.Add("hotfix_catalog.json", std::string_view(std::string(100, ' ') + "{}"));
        writer.Add("StreamingAssets/a.txt", std::string_view(kNew));
        writer.Add("StreamingAssets/big.bin", std::string_view(HeldBytes()), c.level);
        writer.Close();
    }
    ClaimSize(zip(), "StreamingAssets/big.bin", c.claim);

    const UpdateStepResult r = Unpack();
    EXPECT_EQ(CodeOf(r), UpdateExceptionCode::UnZipPatchError) << Outcome(r);
    ASSERT_TRUE(r.error);
    EXPECT_TRUE(Logged("<color=#ff0000>[热更日志]</color>UnZipPatchError\n" +
                       std::string(r.error->what())));
    EXPECT_FALSE(fs::exists(tree() + "/big.bin"));
    // Only an early refusal promises that the earlier folder is intact. When the lie surfaces
    // during writing, the state of the folder is left open, apart from big.bin being absent.
    if (c.refusedBeforeWriting) {
        EXPECT_EQ(Tree(out()), std::vector<std::string>{"StreamingAssets/kept.txt"});
    }
}

// Both claims are tried on a deflated and on a stored entry. 2048 is twice the real size yet
// within the default bound, so nothing but the data itself can expose it.
INSTANTIATE_TEST_SUITE_P(Claims, UpdateUnpackLyingSizes,
                         testing::Values(LyingArchive{"DeflatedPastTheBound", 6, 0xFFFFFFFE, true},
                                         LyingArchive{"StoredPastTheBound", 0, 0xFFFFFFFE, true},
                                         LyingArchive{"DeflatedWithinTheBound", 6, 2048, false},
                                         LyingArchive{"StoredWithinTheBound", 0, 2048, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateStepsTest, UnpackOfClaimsPastTheFreeSpaceThatTheDataLacksIsUnZipPatchError) {
    // The claim of almost 4 GiB also exceeds this 256 KiB file system, so two failures compete.
    // The malformed archive has to win, because reporting a lack of space would blame the disk for
    // a size that the data never had.
    FullDisk disk(updating(), "size=256k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    {
        Orvel::ZipWriter writer = Orvel::ZipWriter::Create(zip());
        writer.Add("StreamingAssets/big.bin", std::string_view(HeldBytes()));
        writer.Close();
    }
    ClaimSize(zip(), "StreamingAssets/big.bin", 0xFFFFFFFE);
    const UpdateStepResult r = Unpack();
    EXPECT_EQ(CodeOf(r), UpdateExceptionCode::UnZipPatchError) << Outcome(r);
    ASSERT_TRUE(r.error);
    // 4294967294 is 0xFFFFFFFE in decimal. The message must give both the real and the claimed
    // size.
    EXPECT_NE(std::string(r.error->what()).find("holds 1024 bytes but claims 4294967294"),
              std::string::npos)
        << r.error->what();
    EXPECT_TRUE(Tree(out()).empty());
}

TEST_F(UpdateStepsTest, UnpackBeyondTheFreeSpaceIsDiskSpaceNotEnough) {
    FullDisk disk(updating(), "size=256k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    // A run of one letter deflates to very little, so the archive itself fits on the 256 KiB disk
    // while its 1 MiB of output does not. Here the claimed size is true, which makes this a space
    // problem rather than a damaged zip.
    Zip(zip(), {{"StreamingAssets/big.bin", std::string(1 << 20, 'z')}});
    const UpdateStepResult r = Unpack();
    EXPECT_EQ(CodeOf(r), UpdateExceptionCode::DiskSpaceNotEnough) << Outcome(r);
    EXPECT_TRUE(Tree(out()).empty());
}

TEST_F(UpdateStepsTest, EveryUnpackedFileIsAnnouncedAndCommittedByRename) {
    // Static storage lets the observer use the list without capturing anything. It also survives
    // the test, hence the clear before each use.
    static std::vector<std::string> seen;
    seen.clear();
    FileOpProbe::SetObserver([](std::string_view kind, std::string_view path) {
        seen.push_back(std::string(kind) + " " + fs::path(path).filename().string());
    });
    Zip(zip(), {{"StreamingAssets/a.txt", "a"}});
    ASSERT_EQ(Outcome(Unpack()), "ok");
    // Gives the position of the first matching operation, or seen.size() when there is none.
    const auto at = [&](const std::string& op) {
        return std::find(seen.begin(), seen.end(), op) - seen.begin();
    };
    // Since an absent operation answers seen.size(), this first establishes that the unpack was
    // recorded at all. The order checks that follow compare against its position.
    ASSERT_LT(at("unpack a.txt"), static_cast<std::ptrdiff_t>(seen.size()));
    EXPECT_LT(at("unpack a.txt"), at("rename a.txt"));
    EXPECT_LT(at("mkdir StreamingAssets"), at("unpack a.txt"));
}

// ---- merge ------------------------------------------------------------------

TEST_F(UpdateStepsTest, MergeBuildsPatchedFilesKeepsWholeOnesAndReportsProgress) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    PatchOfA();
    files.Write(tree(), "whole.txt", "a whole new file");
    // Only the two "M" entries are work for the merge, so the expected total is 2. The digests
    // given for whole.txt belong to other texts on purpose: a file that comes whole, without a
    // patch, is passed over without a digest check.
    const auto catalog =
        Catalog({Entry("added.txt", "A"), EntryOfA(), Entry("whole.txt", "M", Md5("x"), Md5("y")),
                 Entry("gone.txt", "D"), Entry("x.txt", std::nullopt)});
    std::vector<std::pair<int32_t, int32_t>> progress;
    const UpdateStepResult r = manager()->GenerateFilesToMerge(
        tree(), *catalog, [&](int32_t total, int32_t cur) { progress.emplace_back(total, cur); });

    EXPECT_EQ(Outcome(r), "ok");
    EXPECT_EQ(ScratchDir::Read(tree() + "/cfg/a.txt"), kNew);
    EXPECT_EQ(ScratchDir::Read(tree() + "/whole.txt"), "a whole new file");
    // One report comes before the first file and one after each file, so two files give three
    // reports.
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(LinesStartingWith("[热更日志]BSDiff合并开始咯"),
              (std::vector<std::string>{"[热更日志]BSDiff合并开始咯cfg/a.txt",
                                        "[热更日志]BSDiff合并开始咯whole.txt"}));
    EXPECT_TRUE(Logged("[热更日志]全量热更whole.txt, 啥也不处理，等着拷贝就行"));
    // The patch stays beside its result, and the added and deleted entries leave no trace in the
    // tree.
    EXPECT_EQ(Tree(tree()), (std::vector<std::string>{"cfg/a.txt", "cfg/a.txt.diff", "whole.txt"}));
}

TEST_F(UpdateStepsTest, MergeRerunKeepsRightResultsAndRebuildsWrongOnes) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    PatchOfA();
    const auto catalog = Catalog({EntryOfA()});
    ASSERT_EQ(Outcome(Merge(*catalog)), "ok");
    // The log line names the file by its absolute, normalized path, so the expected text has to be
    // built the same way.
    const std::string dest = fs::absolute(tree() + "/cfg/a.txt").lexically_normal().string();
    // An unchanged write time after the second run shows that the finished file was kept rather
    // than rebuilt with equal content.
    const auto built = fs::last_write_time(dest);

    ForgetLines();
    EXPECT_EQ(Outcome(Merge(*catalog)), "ok");
    EXPECT_TRUE(Logged("[热更日志]上次合并被中断了, 文件已经处理了" + dest));
    EXPECT_EQ(fs::last_write_time(dest), built);

    // Stands for a finished file with the wrong content. Its digest does not match the entry, so
    // the third run must not treat it as done.
    files.Write(tree(), "cfg/a.txt", "left by a run whose digest check failed");
    // Drops the lines of the run before; otherwise its "already processed" line would make the
    // check below fail.
    ForgetLines();
    EXPECT_EQ(Outcome(Merge(*catalog)), "ok");
    EXPECT_FALSE(Logged("[热更日志]上次合并被中断了, 文件已经处理了" + dest));
    EXPECT_EQ(ScratchDir::Read(dest), kNew);
}

TEST_F(UpdateStepsTest, MergeWithoutModifiedEntriesSucceedsAtOnce) {
    std::vector<std::pair<int32_t, int32_t>> progress;
    // The operation is case-sensitive: "m" is not "M", so nothing counts as modified. The callback
    // still fires once, with a total of 0.
    const UpdateStepResult r = manager()->GenerateFilesToMerge(
        tree(), *Catalog({Entry("a.txt", "A"), Entry("m.txt", "m")}),
        [&](int32_t total, int32_t cur) { progress.emplace_back(total, cur); });
    EXPECT_EQ(Outcome(r), "ok");
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
}

// One failing "M" entry after a good one; the good one's result stays.
namespace {

struct MergeFailure {
    const char* name;
    UpdateExceptionCode code;
    // Prepares the failing entry "cfg/b.txt" and answers the message it must give.
    std::function<std::string(UpdateStepsTest&, std::shared_ptr<HotfixFileDesc>&)> setUp;
    // Raised by the step as an UpdateException (logged with the format text),
    // or a catalog refused as a whole before the merge starts.
    bool typed = true;
};

}  // namespace

class UpdateMergeFailure : public UpdateStepsTest,
                           public testing::WithParamInterface<MergeFailure> {};

TEST_P(UpdateMergeFailure, EndsTheMergeWithItsCodeAndText) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    const MergeFailure& c = GetParam();
    PatchOfA();
    auto failing = Entry("cfg/b.txt", "M", Md5(kNew), Md5(kOld));
    const std::string message = c.setUp(*this, failing);
    const auto catalog =
        Catalog({EntryOfA(), failing, Entry("cfg/c.txt", "M", Md5(kNew), Md5(kOld))});
    files.Write(tree(), "cfg/c.txt.diff", Diff(kOld, kNew));
    files.Write(files.package(), "cfg/c.txt", kOld);

    const UpdateStepResult r = Merge(*catalog);
    EXPECT_EQ(Outcome(r), std::to_string(static_cast<int>(c.code)) + " " + message);
    // The two kinds differ in where the colour tag closes and in whether the code's name is
    // logged. Only a typed failure names its code.
    const std::string line = c.typed ? "<color=#ff0000>[热更日志]应用补丁异常</color>" +
                                           UpdateExceptionCodeName(c.code) + "\n" + message
                                     : "<color=#ff0000>[热更日志]</color>应用补丁异常\n" + message;
    EXPECT_TRUE(Logged(line)) << line;
    // A catalog the merge cannot work from is refused before the first file.
    EXPECT_EQ(fs::exists(tree() + "/cfg/a.txt"), c.typed);
    EXPECT_FALSE(fs::exists(tree() + "/cfg/c.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, UpdateMergeFailure,
    testing::Values(
        MergeFailure{"NeitherPatchNorFile", UpdateExceptionCode::Fatal,
                     [](UpdateStepsTest& t, auto&) {
                         // Nothing is prepared here, so the tree has neither cfg/b.txt.diff nor
                         // cfg/b.txt.
                         return "[热更日志]diff or file missing:" + t.tree() + "/cfg/b.txt";
                     }},
        MergeFailure{"NoMd5", UpdateExceptionCode::Other,
                     [](UpdateStepsTest& t, auto& entry) {
                         // The patch is nonsense and there is no installed copy, yet the missing
                         // digest is what gets reported: it is checked before either of them
                         // matters.
                         t.files.Write(t.tree(), "cfg/b.txt.diff", "patch");
                         entry->md5.reset();
                         return std::string("cfg/b.txt md5 missing");
                     }},
        MergeFailure{"NoInstalledCopy", UpdateExceptionCode::OriginFileNotFound,
                     [](UpdateStepsTest& t, auto&) {
                         // The patch text is invalid too, but the missing source is found first.
                         t.files.Write(t.tree(), "cfg/b.txt.diff", "patch");
                         return std::string("failed to get file length. cfg/b.txt");
                     }},
        MergeFailure{"LowerCaseSourceDigest", UpdateExceptionCode::UpdateFileMD5Error,
                     [](UpdateStepsTest& t, auto& entry) {
                         t.files.Write(t.tree(), "cfg/b.txt.diff", t.Diff(kOld, kNew));
                         t.files.Write(t.files.package(), "cfg/b.txt", kOld);
                         // This is the right digest in the wrong case. The comparison is exact, so
                         // it counts as a mismatch, and the message shows the expected value
                         // before the computed one.
                         std::string lower = t.Md5(kOld);
                         for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
                         entry->src_md5 = lower;
                         return "cfg/b.txt src md5 dismatch!!! " + lower + " , " + t.Md5(kOld);
                     }},
        MergeFailure{"NoSourceDigest", UpdateExceptionCode::UpdateFileMD5Error,
                     [](UpdateStepsTest& t, auto& entry) {
                         t.files.Write(t.tree(), "cfg/b.txt.diff", t.Diff(kOld, kNew));
                         t.files.Write(t.files.package(), "cfg/b.txt", kOld);
                         entry->src_md5.reset();
                         // The absent digest is printed as an empty text, which leaves two spaces
                         // before the comma.
                         return "cfg/b.txt src md5 dismatch!!!  , " + t.Md5(kOld);
                     }},
        MergeFailure{"CorruptPatch", UpdateExceptionCode::BsdiffApplyFailed,
                     [](UpdateStepsTest& t, auto&) {
                         std::string patch = t.Diff(kOld, kNew);
                         // Half of a real patch begins correctly and then ends early, unlike the
                         // next case, whose first bytes already rule it out.
                         patch.resize(patch.size() / 2);
                         t.files.Write(t.tree(), "cfg/b.txt.diff", patch);
                         t.files.Write(t.files.package(), "cfg/b.txt", kOld);
                         return std::string("cfg/b.txt bsdiff apply failed");
                     }},
        MergeFailure{"NotAPatch", UpdateExceptionCode::BsdiffApplyFailed,
                     [](UpdateStepsTest& t, auto&) {
                         // A bsdiff patch begins with BSDIFF40, so this one is wrong from its
                         // header on.
                         t.files.Write(t.tree(), "cfg/b.txt.diff", "BSDIFF39 and then nothing");
                         t.files.Write(t.files.package(), "cfg/b.txt", kOld);
                         return std::string("cfg/b.txt bsdiff apply failed");
                     }},
        MergeFailure{"WrongResultDigest", UpdateExceptionCode::UpdateFileMD5Error,
                     [](UpdateStepsTest& t, auto& entry) {
                         t.files.Write(t.tree(), "cfg/b.txt.diff", t.Diff(kOld, kNew));
                         t.files.Write(t.files.package(), "cfg/b.txt", kOld);
                         // The patch applies and yields kNew; only the expected digest is changed.
                         // The failure therefore comes from the check after the patching.
                         entry->md5 = t.Md5("something else");
                         return "cfg/b.txt md5 dismatch!!! " + t.Md5("something else") + " , " +
                                t.Md5(kNew);
                     }},
        MergeFailure{"ListedTwice", UpdateExceptionCode::Other,
                     [](UpdateStepsTest&, auto& entry) {
                         // Now the same name as the good entry before it, with the same operation.
                         entry->file = "cfg/a.txt";
                         return std::string(
                             "hotfix_catalog.json lists \"cfg/a.txt\" more than once as M");
                     },
                     false},
        MergeFailure{"NameLeavesTheTree", UpdateExceptionCode::Other,
                     [](UpdateStepsTest&, auto& entry) {
                         // The message counts entries from zero, so files[1] is this second one.
                         entry->file = "../../outside.txt";
                         return std::string(
                             "hotfix_catalog.json: files[1]: file name "
                             "\"../../outside.txt\" leaves the patch's folder");
                     },
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateStepsTest, MergeResultWithAWrongDigestStaysForTheNextRunToDelete) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    PatchOfA();
    auto entry = EntryOfA();
    entry->md5 = Md5("something else");
    EXPECT_EQ(CodeOf(Merge(*Catalog({entry}))), UpdateExceptionCode::UpdateFileMD5Error);
    // The failed run leaves the rejected result on disk. A later run compares its digest again and
    // rebuilds it, so the leftover is not mistaken for finished work.
    EXPECT_EQ(ScratchDir::Read(tree() + "/cfg/a.txt"), kNew);
}

TEST_F(UpdateStepsTest, MergeOnAFullDiskIsDiskSpaceNotEnough) {
    if (!HaveBsdiff()) GTEST_SKIP() << "bsdiff is not installed";
    FullDisk disk(tree());
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    // Has to follow the mount, which would hide files written to the folder earlier, and precede
    // Fill(), after which there is no room for the patch.
    PatchOfA();
    disk.Fill();
    const UpdateStepResult r = Merge(*Catalog({EntryOfA()}));
    EXPECT_EQ(CodeOf(r), UpdateExceptionCode::DiskSpaceNotEnough) << Outcome(r);
    EXPECT_FALSE(fs::exists(tree() + "/cfg/a.txt"));
}

// ---- copy -------------------------------------------------------------------

class UpdateCopyTest : public UpdateStepsTest {
protected:
    std::string dest() const { return files.patch(); }
    UpdateStepResult Copy() { return manager()->CopyMergedFilesToHotfix(tree(), dest()); }
    // Unlike the merge, which is handed its catalog, the copy step reads it from disk, so these
    // tests have to write one.
    void WriteCatalog(std::vector<std::shared_ptr<HotfixFileDesc>> entries) {
        Catalog(std::move(entries))->WriteToFile(catalogPath());
    }
};

TEST_F(UpdateCopyTest, MovesAddedAndModifiedFilesDeletesRemovedOnesAndRerunsClean) {
    files.Write(tree(), "added.txt", "added");
    files.Write(tree(), "sub/mod.txt", "new mod");
    files.Write(tree(), "sub/mod.txt.diff", "stays behind");
    files.Write(dest(), "sub/mod.txt", "old mod");
    files.Write(dest(), "gone.txt", "deleted by the patch");
    files.Write(dest(), "kept.txt", "not in the patch");
    // Deleting a file that is not there is no error, and an unknown or missing operation is logged
    // and passed over without failing the step.
    WriteCatalog({Entry("added.txt", "A"), Entry("sub/mod.txt", "M"), Entry("gone.txt", "D"),
                  Entry("never-there.txt", "D"), Entry("odd.txt", "X"),
                  Entry("no-op.txt", std::nullopt)});

    // After the first run the added and modified files have left the tree. The second run must
    // accept their absence as already moved, which lets an interrupted copy be repeated.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Outcome(Copy()), "ok");
        EXPECT_EQ(Tree(dest()), (std::vector<std::string>{"added.txt", "kept.txt", "sub/mod.txt"}));
        EXPECT_EQ(ScratchDir::Read(dest() + "/sub/mod.txt"), "new mod");
        EXPECT_EQ(Tree(tree()), std::vector<std::string>{"sub/mod.txt.diff"});
    }
    for (const char* line : {"[热更日志]拷贝合并后的文件", "[热更日志] 开始拷贝文件",
                             "invalid modifty type X", "invalid modifty type "})
        EXPECT_TRUE(Logged(line)) << line;
}

TEST_F(UpdateCopyTest, APatchThatOnlyDeletesStillLeavesTheAppliedPatchFolder) {
    WriteCatalog({Entry("gone.txt", "D")});
    // Guards the premise: the folder must not exist beforehand, or the last check would prove
    // nothing.
    ASSERT_FALSE(fs::exists(dest()));
    EXPECT_EQ(Outcome(Copy()), "ok");
    EXPECT_TRUE(fs::is_directory(dest()));
}

TEST_F(UpdateCopyTest, ABadEntryAnywhereMovesNothing) {
    files.Write(tree(), "added.txt", "added");
    files.Write(tree(), "sub/x.txt", "x");
    files.Write(dest(), "sub/kept.txt", "applied");
    // "." and "sub/" name folders: moved over the applied patch they would
    // replace it whole.
    for (const char* entry : {R"({"file":"../../../outside.txt","op":"D"})", R"({"op":"A"})",
                              R"({"file":".","op":"A"})", R"({"file":"sub/","op":"M"})"}) {
        // Written as raw text so that a missing name or a folder name reaches the step as it
        // stands. The good entry comes first: if files moved while the list was still being
        // checked, added.txt would be gone. As nothing moves, the next round starts from the same
        // state.
        files.Write(updating() + "/updating", "hotfix_catalog.json",
                    std::string(R"({"files":[{"file":"added.txt","op":"A"},)") + entry + "]}");
        const UpdateStepResult r = Copy();
        EXPECT_EQ(CodeOf(r), UpdateExceptionCode::Other) << entry << " " << Outcome(r);
        EXPECT_EQ(Tree(tree()), (std::vector<std::string>{"added.txt", "sub/x.txt"})) << entry;
        EXPECT_EQ(Tree(dest()), std::vector<std::string>{"sub/kept.txt"}) << entry;
    }
}

TEST_F(UpdateCopyTest, WithoutACatalogItFailsAsOther) {
    files.Write(tree(), "added.txt", "added");
    const UpdateStepResult r = Copy();
    EXPECT_EQ(CodeOf(r), UpdateExceptionCode::Other) << Outcome(r);
    ASSERT_TRUE(r.error);
    EXPECT_TRUE(Logged(std::string("<color=#ff0000>[热更日志]</color>拷贝到Hotfix异常\n") +
                       r.error->what()));
}

TEST_F(UpdateCopyTest, MovesAcrossFileSystemsAndAFullOneIsDiskSpaceNotEnough) {
    // Mounting the target makes it a different file system from the tree, where a plain rename
    // cannot work and the bytes have to be copied.
    FullDisk disk(dest(), "size=128k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    files.Write(tree(), "a.txt", "small");
    // 512 KiB cannot fit on the 128 KiB target, while the small file listed before it can.
    files.Write(tree(), "b.bin", std::string(512 * 1024, 'b'));
    WriteCatalog({Entry("a.txt", "A"), Entry("b.bin", "A")});

    const UpdateStepResult r = Copy();
    EXPECT_EQ(CodeOf(r), UpdateExceptionCode::DiskSpaceNotEnough) << Outcome(r);
    // The file moved before the failure stays moved. The one that did not fit keeps its source and
    // leaves no partial copy, so a later run still has what it needs.
    EXPECT_EQ(ScratchDir::Read(dest() + "/a.txt"), "small");
    EXPECT_EQ(Names(dest()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(Tree(tree()), std::vector<std::string>{"b.bin"});
}

// ---- the archive check --------------------------------------------------------

TEST_F(UpdateStepsTest, IsPatchFileValidWantsTheExactDigestAndLength) {
    const std::string content = "patch archive bytes";
    const std::string path = files.Write(updating(), "updating.zip", content);
    std::string lower = Md5(content);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
    struct Case {
        std::string path;
        std::string md5;
        uint64_t size;
        bool valid;
    };
    // Each invalid case changes one thing from the valid one: a length off by one either way, the
    // digest's letter case, or the path. A missing file and a folder answer false like any other
    // mismatch.
    for (const Case& c : {Case{path, Md5(content), content.size(), true},
                          Case{path, Md5(content), content.size() - 1, false},
                          Case{path, Md5(content), content.size() + 1, false},
                          Case{path, lower, content.size(), false},
                          Case{path + ".missing", Md5(content), content.size(), false},
                          Case{updating(), Md5(content), content.size(), false}})
        EXPECT_EQ(manager()->IsPatchFileValid(c.path, c.md5, c.size), c.valid)
            << c.path << " " << c.md5 << " " << c.size;
}
