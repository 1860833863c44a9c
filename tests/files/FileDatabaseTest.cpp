/*
 * Pins down the file catalogue: its binary layout, its handling of damaged input, its CSV listing,
 * and the merge and compare operations that apply and produce patches. Most format tests either
 * save a catalogue and compare bytes, or build bytes with Raw and load them. Merge and CompareTo
 * are driven by tables of small catalogues, and one test runs them back to back. The package tests
 * redirect process-wide paths and restore them afterwards, and the binding tests repeat the main
 * operations from Lua.
 */
#include "files/FileDatabase.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/AppPath.h"
#include "engine/EngineFixture.h"
#include "files/ScriptBindings.h"
#include "native/LuaEnv.h"
#include "native/NativeLibrary.h"

namespace {

namespace fs = std::filesystem;
using Type = FileDatabase::FileModifyType;
using Kind = FileDatabase::PathType;
using Bytes = std::vector<uint8_t>;

// Owns a fresh folder for as long as the object lives. The process id and counter keep names apart
// between processes and within one.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("filedb-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload is used because an exception leaving a destructor would end the
        // process.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// A file that cannot be opened gives an empty result, just like an empty file, so a comparison
// with expected bytes is what tells them apart.
Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const std::string& path) {
    const Bytes bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

Bytes Save(const FileDatabase& database) {
    std::ostringstream out;
    database.SaveToStream(out);
    const std::string text = out.str();
    return {text.begin(), text.end()};
}

// Raw file bytes for the corrupt-input cases.
struct Raw {
    // The builder methods append here and return the object itself, so a damaged file can be
    // written as one chain in file order.
    Bytes bytes;
    Raw& Byte(uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    Raw& Int(int32_t v) {
        // Writes the low byte first. The cast to unsigned makes the shifts work on the plain bit
        // pattern, so -1 becomes four FF bytes.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Raw& Text(const std::string& s) {
        // One byte is enough for lengths up to 127. From 128 on, the top bit would announce a
        // second length byte.
        bytes.push_back(static_cast<uint8_t>(s.size()));  // short texts only
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Writes the magic text, the patch flag, version 1 and the pack count, 16 bytes in all. Pack
    // names and the entry count are left to the caller, so each can be made wrong separately.
    Raw& Header(int32_t packs = 0) { return Text("FileDB").Byte(0).Int(1).Int(packs); }
    // The field order is name, change type, digest, size, path type, asset pack path and web path.
    // The values are arbitrary but valid.
    Raw& Record(const std::string& name) {
        return Text(name).Int(0).Text("MD5").Int(3).Int(1).Text("").Text("");
    }
};

// A catalogue with every path type, an unknown change type and a pack list.
std::shared_ptr<FileDatabase> Sample() {
    auto db = std::make_shared<FileDatabase>();
    db->IsPatch = true;
    db->Version = 7;
    db->AssetPackNames = {"packA", "", "packB"};
    const Kind kinds[] = {Kind::NotExsit,  Kind::BaseContent, Kind::RemoteDebug,
                          Kind::AssetPack, Kind::Web,         Kind::Mix};
    // This counter drives the file number, the change type and the size. The sizes run -1, 999,
    // 1999 and so on up to 4999, so a negative size is part of the round trip too.
    int32_t size = 0;
    for (Kind kind : kinds) {
        auto entry = db->AddPersistentDataFile("dir/file" + std::to_string(size) + ".bytes",
                                               static_cast<Type>(size % 4),
                                               "0123456789ABCDEF0123456789ABCDEF", size * 1000 - 1);
        // The returned entry is the one held by the catalogue, so setting its fields here changes
        // what will be saved.
        entry->PathType = kind;
        entry->BasePathAssetPack = kind == Kind::AssetPack || kind == Kind::Mix ? "packA" : "";
        entry->BasePathWeb =
            kind == Kind::Web || kind == Kind::Mix ? "https://cdn.example/base" : "";
        ++size;
    }
    // A value outside the enum must come back unchanged from a save and load, which means the
    // loader may not reject or clamp it.
    db->AddPersistentDataFile("odd change type", static_cast<Type>(-9), "", -1);
    db->AddPersistentDataFile("名前/файл.txt", Type::None, "FF", INT32_MAX);
    return db;
}

void ExpectSameCatalogue(const FileDatabase& expected, const FileDatabase& actual) {
    EXPECT_EQ(expected.IsPatch, actual.IsPatch);
    EXPECT_EQ(expected.Version, actual.Version);
    EXPECT_EQ(expected.AssetPackNames, actual.AssetPackNames);
    // The sizes must match before the loop, because the second iterator advances without an end
    // check. Walking both in step also makes the order of entries part of the comparison.
    ASSERT_EQ(expected.FileDescriptions().size(), actual.FileDescriptions().size());
    auto a = actual.FileDescriptions().begin();
    for (const auto& e : expected.FileDescriptions()) EXPECT_EQ(*e, **a++) << e->Name;
}

class FileDatabaseTest : public EngineTest {
protected:
    // As a fixture member the folder outlives TearDown, so files stay available until the test
    // object itself is destroyed.
    TempDir dir;
};

// ---- the file format ----

TEST_F(FileDatabaseTest, EmptyCatalogueIsTheGoldenTwentyBytes) {
    // The bytes are the length 6 and "FileDB", one byte for the patch flag, then three four-byte
    // integers: version 1, no asset packs and no entries. That is 7 + 1 + 12 = 20.
    const Bytes golden = {0x06, 0x46, 0x69, 0x6C, 0x65, 0x44, 0x42, 0x00, 0x01, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    FileDatabase empty;
    empty.SaveToFile(dir / "files.dbx");
    EXPECT_EQ(golden, ReadFile(dir / "files.dbx"));
    EXPECT_EQ(golden, Save(empty));

    FileDatabase loaded;
    // Loading the same bytes must give back the defaults of a new catalogue, including version 1.
    EXPECT_TRUE(loaded.LoadFromStream(std::span<const uint8_t>(golden)));
    EXPECT_FALSE(loaded.IsPatch);
    EXPECT_EQ(1, loaded.Version);
    EXPECT_TRUE(loaded.AssetPackNames.empty());
    EXPECT_TRUE(loaded.FileDescriptions().empty());
}

TEST_F(FileDatabaseTest, RecordIsWrittenFieldByFieldLittleEndian) {
    FileDatabase db;
    auto entry = db.AddPersistentDataFile("a", Type::Modify, "M", 0x01020304);
    entry->PathType = Kind::Mix;
    entry->BasePathAssetPack = "p";
    entry->BasePathWeb = "w";
    // The size 0x01020304 has four different bytes, so a wrong byte order shows at once. The
    // change type and path type each take four bytes, although their values would fit in one.
    const Bytes record = {0x01, 'a',  0x02, 0, 0, 0, 0x01, 'M', 0x04, 0x03,
                          0x02, 0x01, 0x05, 0, 0, 0, 0x01, 'p', 0x01, 'w'};
    const Bytes saved = Save(db);
    ASSERT_EQ(20u + record.size(), saved.size());
    // With no asset packs the entry count starts at byte 16, after 7 bytes of magic, 1 of flag, 4
    // of version and 4 of pack count. The first record therefore starts at byte 20.
    EXPECT_EQ(0x01, saved[16]) << "entry count";
    EXPECT_EQ(record, Bytes(saved.begin() + 20, saved.end()));
}

TEST_F(FileDatabaseTest, TextLengthPrefixCountsUtf8BytesInSevenBitGroups) {
    struct Case {
        std::string name;
        Bytes prefix;
    };
    // Each length byte carries seven bits, lowest group first, and its top bit says that another
    // follows. For 200 the low seven bits are 72, or 0x48, which becomes 0xC8 with the top bit
    // set, and the remaining 1 follows. 16384 is 2 to the power 14, so its first two groups are
    // zero and it needs three bytes.
    const Case cases[] = {
        {std::string(127, 'x'), {0x7F}},
        {std::string(128, 'x'), {0x80, 0x01}},
        {std::string(200, 'x'), {0xC8, 0x01}},
        {std::string(16384, 'x'), {0x80, 0x80, 0x01}},
        {"é", {0x02}},
        {"名前", {0x06}},
    };
    for (const Case& c : cases) {
        FileDatabase db;
        db.AddPersistentDataFile(c.name, Type::None, "", 0);
        const Bytes saved = Save(db);
        // The name is the first field of the first record, so its length prefix sits right after
        // the 20 bytes before it.
        EXPECT_EQ(c.prefix, Bytes(saved.begin() + 20, saved.begin() + 20 + c.prefix.size()))
            << c.name.size();

        FileDatabase loaded;
        loaded.LoadFromStream(std::span<const uint8_t>(saved));
        EXPECT_TRUE(loaded.FileDescriptions().Contains(c.name));
    }
}

TEST_F(FileDatabaseTest, SaveAndLoadRoundTripKeepsEverything) {
    const auto db = Sample();
    db->SaveToFile(dir / "files.dbx");

    FileDatabase fromFile;
    ASSERT_TRUE(fromFile.LoadFromFile(dir / "files.dbx"));
    ExpectSameCatalogue(*db, fromFile);
    // Saving the loaded catalogue must give the same bytes again, which would expose a field that
    // both the loader and the comparison above overlook.
    EXPECT_EQ(ReadFile(dir / "files.dbx"), Save(fromFile));

    std::stringstream stream;
    db->SaveToStream(stream);
    FileDatabase fromStream;
    ASSERT_TRUE(fromStream.LoadFromStream(stream));
    ExpectSameCatalogue(*db, fromStream);
}

TEST_F(FileDatabaseTest, BytesAfterTheLastRecordAreIgnored) {
    // The entry count alone decides where reading stops, so the bytes appended below are not taken
    // for another record.
    Bytes bytes = Raw().Header().Int(1).Record("a").bytes;
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x06});
    FileDatabase db;
    EXPECT_TRUE(db.LoadFromStream(std::span<const uint8_t>(bytes)));
    EXPECT_EQ(1u, db.FileDescriptions().size());
}

// A negative entry count is accepted as zero, while a negative pack count is an error, as the
// corrupt-input table shows. The two must not be merged into one check.
TEST_F(FileDatabaseTest, NegativeEntryCountReadsNoEntries) {
    const Bytes bytes = Raw().Header().Int(-5).bytes;
    FileDatabase db;
    EXPECT_TRUE(db.LoadFromStream(std::span<const uint8_t>(bytes)));
    EXPECT_TRUE(db.FileDescriptions().empty());
}

// ---- bad input ----

std::string ParseError(const Bytes& bytes) {
    FileDatabase db;
    try {
        db.LoadFromStream(std::span<const uint8_t>(bytes));
    } catch (const std::exception& e) {
        return e.what();
    }
    // This text stands for success, so a test can compare one string whether or not loading threw.
    // Only exceptions derived from std::exception are turned into text.
    return "(parsed)";
}

TEST_F(FileDatabaseTest, EveryTruncationOfAValidFileIsAnError) {
    const auto db = Sample();
    const Bytes full = Save(*db);
    // Cuts that fall exactly between two records are included. They must fail as well, because the
    // entry count still promises more records than the file holds.
    for (size_t length = 0; length < full.size(); ++length) {
        const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_NE("(parsed)", ParseError(part)) << "truncated to " << length;
    }
}

TEST_F(FileDatabaseTest, CorruptInputIsRejectedWithoutAllocatingForIt) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    // Running out of bytes gives this one message wherever it happens, whether in the magic, in a
    // pack name or in the middle of an integer.
    const std::string eof = "unexpected end of file database";
    // The length FF FF FF FF 07 gives 28 one bits plus 7 shifted by 28, which is 2^31-1, and
    // ending it with 0F sets the sign bit as well, giving -1. A fifth byte of 80 still asks for a
    // sixth and is refused. The ten zero bytes in the case without records cover an empty name,
    // change type, empty digest and size, so the input ends at the path type.
    const Case cases[] = {
        {"empty file", {}, eof},
        {"other magic", Raw().Text("FileDX").Byte(0).Int(1).Int(0).Int(0).bytes,
         "Invalid file format"},
        {"empty magic", Raw().Text("").Byte(0).Int(1).Int(0).Int(0).bytes, "Invalid file format"},
        {"magic longer than the file", Raw().Byte(0x7F).Text("FileDB").bytes, eof},
        {"negative pack count", Raw().Header(-1).Int(0).bytes,
         "negative asset pack count -1 in file database"},
        {"pack count beyond the file", Raw().Header(INT32_MAX).Text("p").bytes, eof},
        {"entry count beyond the file", Raw().Header().Int(INT32_MAX).Record("a").bytes, eof},
        {"entry count 2^31-1, no records",
         Raw().Header().Int(INT32_MAX).Int(0).Int(0).Byte(0).Byte(0).bytes, eof},
        {"text length 2^31-1",
         Raw().Header().Int(1).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0x07).bytes, eof},
        {"text length -1",
         Raw().Header().Int(1).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0x0F).bytes,
         "invalid text length -1 in file database"},
        {"length of six groups",
         Raw().Header().Int(1).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0x80).bytes,
         "bad 7-bit encoded length in file database"},
        {"record cut inside an int", Raw().Header().Int(1).Text("a").Byte(0).Byte(0).bytes, eof},
        {"duplicate name", Raw().Header().Int(2).Record("a").Record("a").bytes,
         "duplicate file name in file database: a"},
    };
    // The exact text is compared, so a failed huge allocation, which would carry a different
    // message, does not pass as a rejection.
    for (const Case& c : cases) EXPECT_EQ(c.error, ParseError(c.bytes)) << c.what;
}

TEST_F(FileDatabaseTest, EntriesReadBeforeAnErrorStay) {
    // The count promises three records, but the third ends after its name. Loading does not roll
    // back, so a caller that catches the error holds a partly filled catalogue.
    const Bytes bytes = Raw().Header().Int(3).Record("a").Record("b").Text("c").bytes;
    FileDatabase db;
    EXPECT_THROW(db.LoadFromStream(std::span<const uint8_t>(bytes)), std::runtime_error);
    EXPECT_EQ(2u, db.FileDescriptions().size());
    EXPECT_TRUE(db.FileDescriptions().Contains("b"));
}

TEST_F(FileDatabaseTest, LoadFromFileReportsUnreadableFilesAndAnswersFalse) {
    const std::string missing = dir / "missing.dbx";
    const std::string corrupt = dir / "corrupt.dbx";
    // The magic has the right length but other letters, so the failure comes from its content and
    // not from a short read.
    WriteFile(corrupt, Raw().Text("NotDB!").Byte(0).Int(1).Int(0).Int(0).bytes);

    FileDatabase db;
    EXPECT_FALSE(db.LoadFromFile(missing));
    EXPECT_FALSE(db.LoadFromFile(corrupt));
    // Only the start of this message is checked below, because the reason given for a folder is
    // not fixed by the test.
    EXPECT_FALSE(db.LoadFromFile(dir.path().string()));  // a folder, not a file
    const auto errors = log.errors();
    ASSERT_EQ(3u, errors.size());
    EXPECT_EQ("failed to load file database " + missing + ": file not found", errors[0]);
    EXPECT_EQ("failed to load file database " + corrupt + ": Invalid file format", errors[1]);
    EXPECT_TRUE(
        errors[2].starts_with("failed to load file database " + dir.path().string() + ": "));
}

TEST_F(FileDatabaseTest, LoadingTheSameFileTwiceFailsAtTheFirstName) {
    Sample()->SaveToFile(dir / "files.dbx");
    FileDatabase db;
    ASSERT_TRUE(db.LoadFromFile(dir / "files.dbx"));
    // Loading adds to the entries already present instead of replacing them, so the second load
    // collides at its first record and adds none. A caller that wants to reload needs a new
    // FileDatabase.
    EXPECT_FALSE(db.LoadFromFile(dir / "files.dbx"));
    EXPECT_EQ(Sample()->FileDescriptions().size(), db.FileDescriptions().size());
    ASSERT_EQ(1u, log.errors().size());
    EXPECT_EQ("failed to load file database " + (dir / "files.dbx") +
                  ": duplicate file name in file database: dir/file0.bytes",
              log.errors()[0]);
}

TEST_F(FileDatabaseTest, SavingAnEntryWithoutDigestThrowsAndKeepsTheOldFile) {
    Sample()->SaveToFile(dir / "files.dbx");
    const Bytes before = ReadFile(dir / "files.dbx");
    FileDatabase db;
    db.AddPersistentDataFile("has", Type::None, "AA", 1);
    // An entry added this way has no digest until SetFileMD5Size gives it one, and a catalogue
    // holding such an entry cannot be saved in the binary format.
    db.AddStreamingAssetFile("lacks");
    EXPECT_THROW(db.SaveToFile(dir / "files.dbx"), std::runtime_error);
    EXPECT_EQ(before, ReadFile(dir / "files.dbx"));
    std::ostringstream stream;
    EXPECT_THROW(db.SaveToStream(stream), std::runtime_error);
    // The first entry is complete, yet not even its bytes reach the stream. The missing digest has
    // to be found before any output starts, which is also what keeps the old file whole.
    EXPECT_TRUE(stream.str().empty());
}

TEST_F(FileDatabaseTest, SavingIntoAnUnwritablePlaceThrows) {
    // Saving does not create missing parent folders. Unlike loading from a file, it reports the
    // failure by throwing.
    EXPECT_THROW(Sample()->SaveToFile(dir / "no/such/folder/files.dbx"), std::runtime_error);
    EXPECT_THROW(Sample()->SaveToCSV(dir / "no/such/folder/files.csv"), std::runtime_error);
}

// ---- package catalogues ----

class PackageCatalogueTest : public FileDatabaseTest {
protected:
    void SetUp() override {
        FileDatabaseTest::SetUp();
        // The application paths are process-wide, so the current ones are kept here before
        // Configure replaces them.
        oldPackage_ = Orvel::Application::streamingAssetsPath();
        oldData_ = Orvel::Application::persistentDataPath();
        Configure((dir.path() / "package").string());
        fs::create_directories(dir.path() / "package");
    }
    void TearDown() override {
        // The old paths are put back before the base teardown, so later tests do not point into a
        // folder that is about to be removed.
        Configure(oldPackage_, oldData_);
        FileDatabaseTest::TearDown();
    }
    void Configure(const std::string& package, const std::string& data = {}) {
        Orvel::ApplicationSettings settings;
        settings.packagePath = package;
        // Without a data path the temporary folder's data directory is used. SetUp relies on this,
        // while TearDown passes the saved path.
        settings.persistentDataPath = data.empty() ? (dir.path() / "data").string() : data;
        Orvel::Application::Configure(settings);
        AppPath::RefillForTests();
        // The native reader gets the same folder as the application settings, so a path made by
        // Package lies inside the package for both.
        Native::SetPackageRoot(package);
    }
    std::string Package(const std::string& name) const {
        return (dir.path() / "package" / name).string();
    }

    std::string oldPackage_, oldData_;
};

TEST_F(PackageCatalogueTest, PackageFileIsReadThroughThePackageReader) {
    Sample()->SaveToFile(Package("files.dbx"));
    FileDatabase db;
    // The path lies under the package root, yet the result must equal that of an ordinary file
    // load.
    ASSERT_TRUE(db.LoadFromFile(Package("files.dbx")));
    ExpectSameCatalogue(*Sample(), db);
}

TEST_F(PackageCatalogueTest, MissingPackageFileIsAnInvalidStreamingFile) {
    FileDatabase db;
    EXPECT_FALSE(db.LoadFromFile(Package("files.dbx")));
    ASSERT_EQ(1u, log.errors().size());
    // The reason differs from the "file not found" of an ordinary path, which shows that package
    // paths take their own branch in LoadFromFile.
    EXPECT_EQ("failed to load file database " + Package("files.dbx") + ": invalid streaming file",
              log.errors()[0]);
}

// Corruption is handled differently inside the package: the exception passes through LoadFromFile,
// where an ordinary file would give a logged error and false. Callers that load package catalogues
// must be ready for both outcomes.
TEST_F(PackageCatalogueTest, CorruptPackageFileThrowsToTheCaller) {
    // The file ends right after the magic, so the expected message also shows that the magic is
    // checked before the next field is read.
    WriteFile(Package("files.dbx"), Raw().Text("FileDX").bytes);
    FileDatabase db;
    try {
        db.LoadFromFile(Package("files.dbx"));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Invalid file format", e.what());
    }
}

// ---- building and changing catalogues ----

TEST_F(FileDatabaseTest, AddedEntriesHaveTheirDefaultsAndNamesAreUnique) {
    FileDatabase db;
    const auto streaming = db.AddStreamingAssetFile("a");
    EXPECT_EQ(Type::None, streaming->ModifyType);
    EXPECT_EQ(Kind::BaseContent, streaming->PathType);
    // No digest is different from an empty digest: the first blocks saving, the second does not.
    EXPECT_FALSE(streaming->MD5.has_value());
    EXPECT_EQ(0, streaming->Size);
    EXPECT_EQ("", streaming->BasePathAssetPack);
    EXPECT_EQ("", streaming->BasePathWeb);

    const auto persistent = db.AddPersistentDataFile("b", Type::Delete, "AB", 5);
    EXPECT_EQ(Type::Delete, persistent->ModifyType);
    EXPECT_EQ(Kind::BaseContent, persistent->PathType);
    EXPECT_EQ("AB", persistent->MD5);
    EXPECT_EQ(5, persistent->Size);

    EXPECT_THROW(db.AddStreamingAssetFile("a"), std::invalid_argument);
    EXPECT_THROW(db.AddPersistentDataFile("b", Type::Add, "", 0), std::invalid_argument);
    EXPECT_EQ(2u, db.FileDescriptions().size());
    // The rejected additions must leave the first entry in place, and Find must return that same
    // object rather than a replacement.
    EXPECT_EQ(streaming, db.FileDescriptions().Find("a"));
    EXPECT_EQ(nullptr, db.FileDescriptions().Find("A")) << "names are case-sensitive";

    // The update goes to the shared entry, so it is visible through the pointer obtained earlier.
    // An unknown name is answered with false and is not added.
    EXPECT_TRUE(db.SetFileMD5Size("a", "CD", 9));
    EXPECT_EQ("CD", streaming->MD5);
    EXPECT_EQ(9, streaming->Size);
    EXPECT_FALSE(db.SetFileMD5Size("c", "CD", 9));
}

TEST_F(FileDatabaseTest, LookupsStayRightAsTheIndexGrows) {
    FileDatabase db;
    // The count is large enough to make the index grow repeatedly. The loop variable is stored as
    // the size, which lets the checks below tell the entries apart by position and by lookup.
    constexpr int kCount = 5000;
    for (int i = 0; i < kCount; ++i)
        db.AddPersistentDataFile("f" + std::to_string(i), Type::None, "", i);
    ASSERT_EQ(static_cast<size_t>(kCount), db.FileDescriptions().size());
    int position = 0;
    for (const auto& entry : db.FileDescriptions())
        EXPECT_EQ(position++, entry->Size) << "insertion order";
    for (int i = 0; i < kCount; ++i) {
        const auto entry = db.FileDescriptions().Find("f" + std::to_string(i));
        ASSERT_NE(nullptr, entry) << i;
        EXPECT_EQ(i, entry->Size);
        // Names that were never added are looked up as well, since an index that has grown must
        // still end its search for an absent name.
        EXPECT_FALSE(db.FileDescriptions().Contains("g" + std::to_string(i)));
    }
    EXPECT_FALSE(db.FileDescriptions().Contains(""));
    EXPECT_THROW(db.AddStreamingAssetFile("f4999"), std::invalid_argument);
}

TEST_F(FileDatabaseTest, CsvListsEveryEntryForPeople) {
    auto db = std::make_shared<FileDatabase>();
    db->AddPersistentDataFile("a.txt", Type::None, "AAAA", 0);
    db->AddPersistentDataFile("say \"hi\".lua", Type::Add, "BBBB", 1536);
    db->AddStreamingAssetFile("no digest");
    db->AddPersistentDataFile("m", Type::Modify, "CC", 1048577);
    db->AddPersistentDataFile("d", Type::Delete, "DD", 1025);
    db->AddPersistentDataFile("x", static_cast<Type>(42), "EE", 1024);
    db->SaveToCSV(dir / "files.csv");
    // The columns are the name, digest, change type, size in bytes and a readable size. Bytes are
    // shown up to and including 1024, and 1025 is the first size given in KB. The readable size is
    // rounded to a whole number: 1536 / 1024 = 1.5 becomes 2 KB, and 1048577 bytes become 1 MB. A
    // missing digest leaves its column empty, and an unknown change type is printed as its number.
    const std::string rows =
        "\"a.txt\",AAAA,None,0,0 byte\n"
        "\"say \"hi\".lua\",BBBB,Add,1536,2 KB\n"
        "\"no digest\",,None,0,0 byte\n"
        "\"m\",CC,Modify,1048577,1 MB\n"
        "\"d\",DD,Delete,1025,1 KB\n"
        "\"x\",EE,42,1024,1024 byte\n";
    EXPECT_EQ(rows, ReadText(dir / "files.csv"));

    db->IsPatch = true;
    db->SaveToCSV(dir / "files.csv");
    // The leading line appears for patches only. Saving again over the same file must replace its
    // content, not append to it.
    EXPECT_EQ("IsPatch=true\n" + rows, ReadText(dir / "files.csv"));

    FileDatabase().SaveToCSV(dir / "files.csv");
    // There is no header row, so an empty full catalogue gives an empty file, and the rows of the
    // previous save must be gone.
    EXPECT_EQ("", ReadText(dir / "files.csv"));
}

// ---- Merge ----

struct Named {
    std::string name;
    // The default lets the tables write a plain source entry as just its name.
    Type type = Type::None;
};

std::shared_ptr<FileDatabase> Catalogue(std::initializer_list<Named> entries, bool isPatch) {
    auto db = std::make_shared<FileDatabase>();
    db->IsPatch = isPatch;
    for (const Named& e : entries) db->AddPersistentDataFile(e.name, e.type, "", 0);
    return db;
}

TEST_F(FileDatabaseTest, MergeAppliesThePatchOverTheSource) {
    // Expected result: each name with 's' when the entry is the source's, 'p'
    // when it is the patch's.
    struct Case {
        const char* what;
        // These lists only refer to arrays that live as long as the table below, so keep them
        // inside it and do not copy them out for later use.
        std::initializer_list<Named> source, patch;
        std::vector<std::pair<std::string, char>> result;
    };
    // A patch entry whose name the source has either replaces it in its place, for Add and Modify,
    // or removes it, for Delete and None. Names known only to the patch follow the source's
    // entries in patch order, whatever their change type. That is why a Delete without a
    // counterpart ends up in the result instead of vanishing.
    const Case cases[] = {
        {"empty patch keeps the source", {{"a"}, {"b"}}, {}, {{"a", 's'}, {"b", 's'}}},
        {"modify replaces in place",
         {{"a"}, {"b"}, {"c"}},
         {{"b", Type::Modify}},
         {{"a", 's'}, {"b", 'p'}, {"c", 's'}}},
        {"add over a known name replaces",
         {{"a"}, {"b"}},
         {{"a", Type::Add}},
         {{"a", 'p'}, {"b", 's'}}},
        {"delete removes", {{"a"}, {"b"}, {"c"}}, {{"b", Type::Delete}}, {{"a", 's'}, {"c", 's'}}},
        {"none over a known name removes", {{"a"}, {"b"}}, {{"a", Type::None}}, {{"b", 's'}}},
        {"new names follow in patch order",
         {{"a"}, {"b"}},
         {{"z", Type::Add}, {"a", Type::Modify}, {"y", Type::Add}},
         {{"a", 'p'}, {"b", 's'}, {"z", 'p'}, {"y", 'p'}}},
        {"a delete only the patch has stays",
         {{"a"}},
         {{"gone", Type::Delete}},
         {{"a", 's'}, {"gone", 'p'}}},
        {"empty source takes the patch",
         {},
         {{"x", Type::Add}, {"y", Type::Delete}},
         {{"x", 'p'}, {"y", 'p'}}},
    };
    for (const Case& c : cases) {
        auto source = Catalogue(c.source, false);
        // The inputs get versions and pack names that differ from the defaults, so the checks
        // below show that the merged catalogue takes over none of them.
        source->Version = 9;
        source->AssetPackNames = {"pack"};
        auto patch = Catalogue(c.patch, true);
        patch->Version = 4;
        const auto merged = FileDatabase::Merge(source.get(), patch.get());
        ASSERT_NE(nullptr, merged) << c.what;
        EXPECT_FALSE(merged->IsPatch) << c.what;
        EXPECT_EQ(1, merged->Version) << c.what;
        EXPECT_TRUE(merged->AssetPackNames.empty()) << c.what;
        ASSERT_EQ(c.result.size(), merged->FileDescriptions().size()) << c.what;
        auto it = merged->FileDescriptions().begin();
        for (const auto& [name, from] : c.result) {
            const auto& owner = from == 's' ? *source : *patch;
            // Pointers are compared here, not contents: the merged catalogue shares its entries
            // with the inputs. Changing an entry through one of them therefore changes it in the
            // other.
            EXPECT_EQ(owner.FileDescriptions().Find(name), *it++) << c.what << ": " << name;
        }
    }
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(FileDatabaseTest, MergeRefusesInputsOfTheWrongKind) {
    const auto full = Catalogue({{"a"}}, false);
    const auto patch = Catalogue({{"a", Type::Add}}, true);
    EXPECT_EQ(nullptr, FileDatabase::Merge(nullptr, patch.get()));
    // The source is examined first and must not be a patch, so this call reports the source
    // although its second argument would be accepted.
    EXPECT_EQ(nullptr, FileDatabase::Merge(patch.get(), patch.get()));
    EXPECT_EQ(nullptr, FileDatabase::Merge(full.get(), nullptr));
    EXPECT_EQ(nullptr, FileDatabase::Merge(full.get(), full.get()));
    const std::vector<std::string> expected = {"failed to merge file database: invalid source",
                                               "failed to merge file database: invalid source",
                                               "failed to merge file database: invalid patch",
                                               "failed to merge file database: invalid patch"};
    // Each refused call logs exactly one error and returns null, so callers have to check the
    // result before using it.
    EXPECT_EQ(expected, log.errors());
}

// ---- CompareTo ----

struct Digest {
    std::string name;
    // Optional so that the tables can tell a missing digest from an empty one.
    std::optional<std::string> md5;
    int32_t size = 0;
};

std::shared_ptr<FileDatabase> Digests(std::initializer_list<Digest> entries) {
    auto db = std::make_shared<FileDatabase>();
    for (const Digest& e : entries) db->AddPersistentDataFile(e.name, Type::None, e.md5, e.size);
    return db;
}

TEST_F(FileDatabaseTest, CompareToListsTheChangesTowardsDest) {
    struct Change {
        std::string name;
        Type type;
        std::optional<std::string> md5;
        int32_t size;
    };
    struct Case {
        const char* what;
        std::initializer_list<Digest> self, dest;
        std::vector<Change> changes;
    };
    // Two entries are equal when digest and size both match. Digests are compared as exact text,
    // so "AA" and "aa" differ, and a missing digest equals only another missing one. Added and
    // modified entries carry dest's digest and size, while deleted ones keep the old values. In
    // the last case dest gives n and a first, then x and y follow in the order of the catalogue
    // being compared.
    const Case cases[] = {
        {"identical catalogues",
         {{"a", "AA", 1}, {"b", "BB", 2}},
         {{"a", "AA", 1}, {"b", "BB", 2}},
         {}},
        {"both empty", {}, {}, {}},
        {"new file is added", {}, {{"a", "AA", 1}}, {{"a", Type::Add, "AA", 1}}},
        {"size change alone modifies",
         {{"a", "AA", 1}},
         {{"a", "AA", 2}},
         {{"a", Type::Modify, "AA", 2}}},
        {"digest letter case differs",
         {{"a", "AA", 1}},
         {{"a", "aa", 1}},
         {{"a", Type::Modify, "aa", 1}}},
        {"absent digests are equal", {{"a", std::nullopt, 1}}, {{"a", std::nullopt, 1}}, {}},
        {"absent against present",
         {{"a", std::nullopt, 1}},
         {{"a", "", 1}},
         {{"a", Type::Modify, "", 1}}},
        {"removed file is deleted with its old digest",
         {{"a", "AA", 1}, {"b", "BB", 2}},
         {{"b", "BB", 2}},
         {{"a", Type::Delete, "AA", 1}}},
        {"dest order first, then deletions in own order",
         {{"x", "X", 1}, {"a", "A", 1}, {"y", "Y", 1}},
         {{"n", "N", 3}, {"a", "A2", 1}},
         {{"n", Type::Add, "N", 3},
          {"a", Type::Modify, "A2", 1},
          {"x", Type::Delete, "X", 1},
          {"y", Type::Delete, "Y", 1}}},
    };
    for (const Case& c : cases) {
        // Both catalogues are temporaries that end with this statement, so the patch has to keep
        // its entries alive by itself.
        const auto patch = Digests(c.self)->CompareTo(*Digests(c.dest));
        // The patch flag is what allows Merge to accept this result as its second argument.
        EXPECT_TRUE(patch->IsPatch) << c.what;
        EXPECT_EQ(1, patch->Version) << c.what;
        ASSERT_EQ(c.changes.size(), patch->FileDescriptions().size()) << c.what;
        auto it = patch->FileDescriptions().begin();
        for (const Change& change : c.changes) {
            const auto& e = **it++;
            EXPECT_EQ(change.name, e.Name) << c.what;
            EXPECT_EQ(change.type, e.ModifyType) << c.what;
            EXPECT_EQ(change.md5, e.MD5) << c.what;
            EXPECT_EQ(change.size, e.Size) << c.what;
            EXPECT_EQ(Kind::BaseContent, e.PathType) << c.what;
        }
    }
}

TEST_F(FileDatabaseTest, ComparedPatchMergesBackIntoDest) {
    // The patch for this pair modifies change, adds new and deletes drop. It does not mention
    // keep, whose only difference is its position.
    const auto before = Digests({{"keep", "K", 1}, {"change", "C1", 1}, {"drop", "D", 1}});
    const auto after = Digests({{"change", "C2", 1}, {"keep", "K", 1}, {"new", "N", 1}});
    const auto merged = FileDatabase::Merge(before.get(), before->CompareTo(*after).get());
    ASSERT_NE(nullptr, merged);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& e : merged->FileDescriptions())
        got.emplace_back(e->Name, e->MD5.value_or("-"));
    // The merge restores dest's content but not its order. The source's order wins, so keep stays
    // ahead of change even though after lists change first.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"keep", "K"}, {"change", "C2"}, {"new", "N"}};
    EXPECT_EQ(expected, got);
}

// ---- what the scripts see ----

class FileDatabaseBindingsTest : public FileDatabaseTest {
protected:
    void SetUp() override {
        FileDatabaseTest::SetUp();
        // Each test gets its own environment, so the bindings must be registered again before a
        // script can reach Host.FileDatabase.
        env.Register(RegisterFileDatabaseBindings);
    }
    void TearDown() override {
        // Disposing first releases the objects held by scripts while the engine is still running.
        env.Dispose();
        FileDatabaseTest::TearDown();
    }
    Lua::Env env;
};

TEST_F(FileDatabaseBindingsTest, ScriptsBuildCompareMergeAndLookUp) {
    env.SetGlobal("path", dir / "files.dbx");
    // The old catalogue holds only a and the new one only b, so the patch adds b and deletes a,
    // and the merge leaves a single entry. The assertion on e.MD5 runs after SetFileMD5Size, which
    // shows that the script holds the catalogue's own entry and not a copy. The calls inside
    // assert stop the script at the first failure, and the values returned at the end are checked
    // from C++.
    const auto results = env.DoString(R"(
        local FD = Host.FileDatabase
        local old = FD()
        old:AddPersistentDataFile("a", FD.FileModifyType.None, "AA", 1)
        local new = FD()
        local e = new:AddStreamingAssetFile("b")
        assert(new:SetFileMD5Size("b", "BB", 2))
        assert(e.MD5 == "BB" and e.PathType == FD.PathType.BaseContent)
        local merged = FD.Merge(old, old:CompareTo(new))
        assert(FD.Merge(nil, old) == nil)
        merged.AssetPackNames = { "p1", "p2" }
        merged:SaveToFile(path)
        local loaded = FD()
        assert(loaded:LoadFromFile(path))
        local map = loaded.FileDescriptions
        local found, entry = map:TryGetValue("b")
        local missing, none = map:TryGetValue("a")
        return map.Count, found, entry.Size, missing, none, map.Keys[1], #loaded.AssetPackNames,
               map:ContainsKey("b"), map.Values[1].Name
    )");
    ASSERT_EQ(9u, results.size());
    EXPECT_EQ(1, results[0].As<int>());
    EXPECT_TRUE(results[1].As<bool>());
    EXPECT_EQ(2, results[2].As<int>());
    EXPECT_FALSE(results[3].As<bool>());
    // TryGetValue returns two values, and for an unknown name the second is nil beside the false.
    // Keys and Values are indexed from 1, as Lua expects.
    EXPECT_TRUE(results[4].IsNil());
    EXPECT_EQ("b", results[5].As<std::string>());
    EXPECT_EQ(2, results[6].As<int>());
    EXPECT_TRUE(results[7].As<bool>());
    EXPECT_EQ("b", results[8].As<std::string>());
}

TEST_F(FileDatabaseBindingsTest, EntryMapKeepsItsCatalogueAlive) {
    // The script drops its only direct reference to the catalogue and keeps the map. Two
    // collections are run because Lua finalises an object in one cycle and may free its memory
    // only in the next.
    const auto results = env.DoString(R"(
        local db = Host.FileDatabase()
        db:AddStreamingAssetFile("kept")
        local map = db.FileDescriptions
        db = nil
        collectgarbage()
        collectgarbage()
        return map:ContainsKey("kept")
    )");
    // Using at makes an empty result list a clean test failure instead of an access past its end.
    EXPECT_TRUE(results.at(0).As<bool>());
}

TEST_F(FileDatabaseBindingsTest, ErrorsReachTheScript) {
    // The second addition throws std::invalid_argument in C++, which the binding has to turn into
    // a Lua error. Nothing in the script catches it, so DoString passes it on as Lua::Error.
    EXPECT_THROW(env.DoString(R"(
        local db = Host.FileDatabase()
        db:AddStreamingAssetFile("a")
        db:AddStreamingAssetFile("a")
    )"),
                 Lua::Error);
}

}  // namespace
