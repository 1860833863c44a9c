// The step record file, its ".backup" protocol and the version rules.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "files/UpdateFixture.h"
#include "files/update/AtomicFile.h"
#include "files/update/UpdateStepRocord.h"
#include "files/update/UpdateVersion.h"

namespace fs = std::filesystem;

namespace {

// Thirty-two hexadecimal digits, the only non-empty form of md5 the tests expect to pass; the
// refused digests are too short, one digit too long or end in a letter past F.
const std::string kDigest = "0123456789ABCDEF0123456789ABCDEF";

// Sets just what the copy step knows itself. baseAppVersion and nextStepDesc stay unset because
// WriteToFile supplies both.
UpdateStepRocord CopyStep() {
    UpdateStepRocord record(GameUpdateSteps::CopyMergedFilesToHotfix);
    record.size = 123;
    record.md5 = kDigest;
    record.updatingVersion = "1.2.4";
    return record;
}

}  // namespace

using UpdateStepRocordTest = UpdateFixture;

TEST_F(UpdateStepRocordTest, FirstWriteCreatesTheFileAndLeavesNoBackup) {
    UpdateStepRocord step = CopyStep();
    // Both values are overwritten during the write: 9.9.9 becomes the package's 1.2.3, and the
    // description becomes the name of the step. A caller cannot store its own text in either.
    step.baseAppVersion = "9.9.9";
    step.nextStepDesc = "whatever the caller set";
    step.WriteToFile(record());

    // With no earlier record there is nothing to back up, which is logged and does not stop the
    // write.
    EXPECT_TRUE(Logged("[热更日志]要备份的文件不存在：" + record()));
    // The comparison covers the whole text, so member order, the step as a number and unset texts
    // as "" are all part of the format.
    EXPECT_EQ(ScratchDir::Read(record()),
              R"({"nextStep":5,"size":123,"md5":")" + kDigest +
                  R"(","updatingVersion":"1.2.4","updatedVersion":"","baseAppVersion":"1.2.3",)"
                  R"("fromHash":"","toHash":"","nextStepDesc":"CopyMergedFilesToHotfix"})");
    EXPECT_EQ(Names(files.data()), std::vector<std::string>{"gameUpdateStepLog.json"});
}

TEST_F(UpdateStepRocordTest, RewriteReplacesTheRecordAndReadsBack) {
    CopyStep().WriteToFile(record());
    UpdateStepRocord done(GameUpdateSteps::Complete);
    done.updatedVersion = "1.2.4";
    done.fromHash = "from";
    done.toHash = "to";
    done.WriteToFile(record());

    const auto read = UpdateStepRocord::CreateFromFile(record());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->nextStep, GameUpdateSteps::Complete);
    // The second record never set size or md5. Reading 0 and "" instead of 123 and the digest
    // shows that a rewrite replaces the file and merges nothing from the old one.
    EXPECT_EQ(read->size, 0u);
    EXPECT_EQ(read->md5, "");
    EXPECT_EQ(read->updatedVersion, "1.2.4");
    EXPECT_EQ(read->baseAppVersion, "1.2.3");
    EXPECT_EQ(read->fromHash, "from");
    EXPECT_EQ(read->toHash, "to");
    EXPECT_EQ(read->nextStepDesc, "Complete");
    EXPECT_EQ(Names(files.data()), std::vector<std::string>{"gameUpdateStepLog.json"});
}

TEST_F(UpdateStepRocordTest, ABackupAlreadyThereStopsTheWriteAndKeepsBoth) {
    files.Write(files.data(), "gameUpdateStepLog.json", "old");
    // A backup under this name stands for an earlier write that did not finish. Overwriting it
    // could lose the last good record, so the write has to fail before it changes either file.
    files.Write(files.data(), "gameUpdateStepLog.json.backup", "older");

    EXPECT_THROW(CopyStep().WriteToFile(record()), fs::filesystem_error);
    EXPECT_TRUE(Logged("[热更日志]备份文件已存在：" + record()));
    EXPECT_EQ(ScratchDir::Read(record()), "old");
    EXPECT_EQ(ScratchDir::Read(record() + ".backup"), "older");
}

TEST_F(UpdateStepRocordTest, WithoutThePackageVersionNothingIsTouched) {
    // WriteToFile takes baseAppVersion from this file, so without it no complete record can be
    // built.
    fs::remove(files.package() + "/resVersion/resversion.json");
    files.Write(files.data(), "gameUpdateStepLog.json", "old");
    try {
        CopyStep().WriteToFile(record());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Missing Verinfo In StreamAssert");
    }
    // The lookup of the version fails before the backup step, so no ".backup" is left to block the
    // next write.
    EXPECT_EQ(Names(files.data()), std::vector<std::string>{"gameUpdateStepLog.json"});
}

// A record the reader would refuse must not reach the file: the next start
// would take it for no record and clear the applied patch.
TEST_F(UpdateStepRocordTest, ARecordThatCouldNotBeReadBackIsNotWritten) {
    // A real record rather than a dummy text, so the comparison in the loop proves that a readable
    // record survives each refusal.
    const std::string before = CopyStep().ToJson();
    files.Write(files.data(), "gameUpdateStepLog.json", before);
    // The first digest fails by its length; the second has the right 32 characters but ends in G,
    // so checking the length alone would let it through.
    for (const char* md5 : {"abc", "0123456789ABCDEF0123456789ABCDEG"}) {
        UpdateStepRocord step = CopyStep();
        step.md5 = md5;
        EXPECT_THROW(step.WriteToFile(record()), std::invalid_argument) << md5;
        EXPECT_EQ(ScratchDir::Read(record()), before) << md5;
        EXPECT_EQ(Names(files.data()), std::vector<std::string>{"gameUpdateStepLog.json"});
    }
}

// The record's name has 240 + 5 = 245 bytes and its backup 245 + 7 = 252, both within the usual
// limit of 255 bytes for one name. Only the longer name of the new file goes past it, so the
// failure comes after the backup was made.
TEST_F(UpdateStepRocordTest, AFailedWritePutsTheOldRecordBack) {
    // A name so long that the new file beside it cannot be made, while the
    // record and its backup can.
    const std::string path = files.data() + "/" + std::string(240, 'r') + ".json";
    const std::string before = CopyStep().ToJson();
    files.Write(files.data(), fs::path(path).filename().string(), before);

    EXPECT_THROW(UpdateStepRocord(GameUpdateSteps::Complete).WriteToFile(path),
                 fs::filesystem_error);
    EXPECT_EQ(ScratchDir::Read(path), before);
    // The backup must be gone as well as the record restored; one left behind would make every
    // later write throw.
    EXPECT_EQ(Names(files.data()), std::vector<std::string>{fs::path(path).filename().string()});
}

TEST_F(UpdateStepRocordTest, AFullDiskIsDiskSpaceNotEnoughAndTheRecordStays) {
    const std::string folder = files.data() + "/small";
    FullDisk disk(folder);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    const std::string path = folder + "/gameUpdateStepLog.json";
    // The first record is written while there is still room; filling the disk before this line
    // would leave nothing to restore.
    CopyStep().WriteToFile(path);
    const std::string before = ScratchDir::Read(path);
    disk.Fill();

    try {
        UpdateStepRocord(GameUpdateSteps::Complete).WriteToFile(path);
        FAIL() << "no error";
    } catch (const UpdateException& e) {
        // Running out of space arrives as an UpdateException with its own code, unlike the other
        // failed writes here, which surface as fs::filesystem_error.
        EXPECT_EQ(e.errorCode, UpdateExceptionCode::DiskSpaceNotEnough);
    }
    EXPECT_EQ(ScratchDir::Read(path), before);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"filler", "gameUpdateStepLog.json"}));
    // Parsing the record again shows that the old step is still the one a restart would resume
    // from.
    EXPECT_EQ(UpdateStepRocord::CreateFromFile(path)->nextStep,
              GameUpdateSteps::CopyMergedFilesToHotfix);
}

// The two cases differ for a caller: a missing file gives a usable default record, while an empty
// one gives a null pointer that must be checked before use.
TEST_F(UpdateStepRocordTest, NoFileIsAFreshRecordAndAnEmptyFileIsNone) {
    const auto fresh = UpdateStepRocord::CreateFromFile(record());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->nextStep, GameUpdateSteps::None);
    EXPECT_EQ(fresh->md5, "");
    files.Write(files.data(), "gameUpdateStepLog.json", "");
    EXPECT_EQ(UpdateStepRocord::CreateFromFile(record()), nullptr);
}

TEST_F(UpdateStepRocordTest, ResetToDefaultClearsEverything) {
    UpdateStepRocord record = CopyStep();
    record.updatedVersion = "1.0.0";
    record.ResetToDefault();
    // Comparing the JSON texts covers every member that is written to the file, without naming
    // each one.
    EXPECT_EQ(record.ToJson(), UpdateStepRocord().ToJson());
}

TEST(UpdateStepRocordJson, ReadsWhatTheScriptsWrite) {
    // Any member order, null for a text, unknown members, lower-case digests,
    // a byte-order mark.
    const auto record = UpdateStepRocord::FromJson(
        "\xEF\xBB\xBF"
        R"({"extra":[1,2],"size":18446744073709551615,"nextStep":3,"md5":"0123456789abcdef0123456789abcdef","updatingVersion":null})");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->nextStep, GameUpdateSteps::UncompressPatchZip);
    // This is 2^64 - 1. A parser that went through a double would round it to 2^64, so the number
    // has to be read as an unsigned integer.
    EXPECT_EQ(record->size, UINT64_MAX);
    // The digest keeps the case it was written in, so code comparing digests cannot rely on upper
    // case.
    EXPECT_EQ(record->md5, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(record->updatingVersion, "");
}

TEST(UpdateStepRocordJson, RefusesWhatIsNotARecord) {
    // The cases run from texts that are not a single JSON object to members of the wrong type or
    // range. Step 7 and step -1 lie outside the known steps, 18446744073709551616 is one more than
    // 64 bits hold, the digests have 4, 32 and 33 characters, and the last text contains a byte
    // that is not valid UTF-8.
    const char* const bad[] = {
        "{",
        "[]",
        "\"text\"",
        "{} {}",
        R"({"nextStep":"5"})",
        R"({"nextStep":1.5})",
        R"({"nextStep":7})",
        R"({"nextStep":-1})",
        R"({"size":-1})",
        R"({"size":2.5})",
        R"({"size":"12"})",
        R"({"size":18446744073709551616})",
        R"({"md5":"0123"})",
        R"({"md5":"0123456789ABCDEF0123456789ABCDEG"})",
        R"({"md5":"0123456789ABCDEF0123456789ABCDEF0"})",
        R"({"updatedVersion":1})",
        R"({"toHash":{}})",
        "{\"fromHash\":\"\xFF\"}",
    };
    for (const char* text : bad)
        EXPECT_THROW(UpdateStepRocord::FromJson(text), std::invalid_argument) << text;
}

// A version is exactly three parts, each read as a signed 32-bit number: 2147483647 passes and
// 2147483648 does not. One sign and leading zeros are accepted, but spaces, empty parts and a
// second sign are not.
TEST(UpdateVersionTest, ValidTexts) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"1.2.3", true},          {"10.0.25", true},  {"01.2.3", true},
        {"2147483647.0.0", true}, {"-1.0.0", true},   {"+1.0.0", true},
        {"1.2", false},           {"1.2.3.4", false}, {"1.x.3", false},
        {"a.b.c", false},         {"", false},        {std::nullopt, false},
        {"1..3", false},          {"1.2.3.", false},  {"2147483648.0.0", false},
        {" 1.2.3", false},        {"+-1.2.3", false}, {"+.2.3", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(UpdateVersion::IsVersionStringValid(text), valid) << text.value_or("<none>");
}

// The first differing part decides, so 2.0.0 beats 1.99.99. For 1.2.3 against 1.2.10 the last
// parts give 3 < 10 and so -1, where a comparison as text would put "10" first.
TEST(UpdateVersionTest, ComparesPartsAsNumbers) {
    const std::tuple<const char*, const char*, int32_t> cases[] = {
        {"2.0.0", "1.99.99", 1}, {"1.2.3", "1.2.3", 0},  {"1.2.3", "1.2.10", -1},
        {"1.10.0", "1.9.9", 1},  {"01.2.3", "1.2.3", 0}, {"1.2.3", "1.3.0", -1},
    };
    for (const auto& [a, b, expected] : cases)
        EXPECT_EQ(UpdateVersion(a).Compare(UpdateVersion(b)), expected) << a << " vs " << b;
}

TEST(UpdateVersionTest, BuiltFromTextOrJson) {
    const UpdateVersion version("1.10.0");
    EXPECT_EQ(version.VersionH, "1");
    EXPECT_EQ(version.VersionM, "10");
    EXPECT_EQ(version.VersionL, "0");
    EXPECT_EQ(version.Version, "1.10.0");
    // A version built from text has no commit, so this fixed word fills the field while Oringin
    // stays empty.
    EXPECT_EQ(version.CommitHash, "unuse");
    EXPECT_EQ(version.Oringin, "");
    EXPECT_THROW(UpdateVersion("1.2"), std::invalid_argument);

    // An empty text means no version and gives null; text that is present but malformed throws, as
    // the last two lines check.
    EXPECT_FALSE(UpdateVersion::FromJson(""));
    const auto read =
        UpdateVersion::FromJson(R"({"Version":"1.2.3","VersionH":"1","CommitHash":"abc"})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Version, "1.2.3");
    EXPECT_EQ(read->CommitHash, "abc");
    // The parts are not derived from Version when it comes from JSON: an absent member simply
    // stays empty.
    EXPECT_EQ(read->VersionM, "");
    // A file without its parts cannot be compared, and says so.
    EXPECT_THROW(read->Compare(version), std::invalid_argument);
    EXPECT_THROW(UpdateVersion::FromJson(R"({"VersionH":1})"), std::invalid_argument);
    EXPECT_THROW(UpdateVersion::FromJson("1.2.3"), std::invalid_argument);
}

TEST(AtomicFileTest, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
    ScratchDir dir("atomic-file");
    // A folder where the file should go: the final rename fails.
    dir.Folder("target");
    // By the time the rename fails the new content already exists under a temporary name, which
    // has to be removed on the way out.
    EXPECT_THROW(AtomicFile::Write(dir / "target", "new"), fs::filesystem_error);
    // A file where the folder should go.
    dir.Write("blocker", "x");
    EXPECT_THROW(AtomicFile::Write(dir / "blocker/file", "new"), fs::filesystem_error);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocker", "target"}));

    // Missing parent folders are created by the write itself; the second write then replaces an
    // existing file.
    AtomicFile::Write(dir / "made/deep/file", "content");
    EXPECT_EQ(ScratchDir::Read(dir / "made/deep/file"), "content");
    AtomicFile::Write(dir / "made/deep/file", "new");
    EXPECT_EQ(ScratchDir::Read(dir / "made/deep/file"), "new");
}

TEST(UpdateExceptionTest, DiskFullCodesAndNames) {
    // Disk-full errors are recognised in both the generic and the system category, and an
    // exhausted quota (EDQUOT) counts as a full disk too.
    EXPECT_TRUE(IsDiskFull(std::error_code(ENOSPC, std::generic_category())));
    EXPECT_TRUE(IsDiskFull(std::error_code(EDQUOT, std::system_category())));
    EXPECT_FALSE(IsDiskFull(std::error_code(EACCES, std::generic_category())));
    EXPECT_FALSE(IsDiskFull(std::make_error_code(std::io_errc::stream)));
    EXPECT_EQ(UpdateExceptionCodeName(UpdateExceptionCode::DiskSpaceNotEnough),
              "DiskSpaceNotEnough");
    EXPECT_EQ(UpdateExceptionCodeName(UpdateExceptionCode::Other), "Other");
    EXPECT_EQ(GameUpdateStepName(GameUpdateSteps::None), "None");
    // A value without an enumerator is printed as its number, so a log line still shows what was
    // read.
    EXPECT_EQ(GameUpdateStepName(static_cast<GameUpdateSteps>(42)), "42");
}
