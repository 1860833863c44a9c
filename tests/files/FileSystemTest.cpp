/*
 * Drives the file system singleton against real files in scratch folders and checks where names
 * are looked up and read from. A typical test writes copies and catalogues, sets the override
 * switch, calls Initialize and then compares reads, presence, kinds and paths with a table of
 * expected text. Initialize takes the patch catalogue, or else the package's, as the working one
 * and merges an allowed override catalogue over it, so the folders must be filled before that
 * call. Outcome and ReadThrough turn bytes, negative answers and exceptions into one string, so a
 * single table column can hold them all. The last group repeats the lookups through Lua, where
 * argument checks and buffers have rules of their own.
 */
#include "files/FileSystem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "engine/EngineFixture.h"
#include "files/FileSystemFixture.h"
#include "files/ScriptBindings.h"
#include "files/dev/RemoteDebugUtils.h"
#include "native/LuaEnv.h"
#include "native/LuaTestSupport.h"
#include "platform/PlayAssetDeliveryUtils.h"

namespace {

using Framework::FileSystem;
using PathType = FileDatabase::PathType;
using Change = FileDatabase::FileModifyType;
using ReadFn = int32_t (FileSystem::*)(const std::string&, std::span<uint8_t>, int32_t,
                                       int32_t) const;

// Base of the suites here. The files member is built after the EngineTest part and destroyed
// before it, so each test starts with no file system instance and the scratch folders are in place
// before SetUp runs.
class FileSystemTest : public EngineTest {
protected:
    // Asks for the instance on each call instead of keeping it, because the fixture and some tests
    // destroy it in between. Asking makes a new instance when there is none, so a test that wants
    // to see it gone must use HasInstance first.
    static std::shared_ptr<FileSystem> fs() { return Singleton<FileSystem>::Instance(); }

    // As callers read: the length first, then the bytes into a buffer of
    // that length and more, at an offset. A negative answer comes back as its
    // number, an error as "error: " + its text.
    static std::string ReadThrough(ReadFn read, const std::string& name) {
        // The whole read runs inside Outcome, so an exception from either of the two calls ends up
        // in the answer as text.
        return Outcome([&] {
            // An empty buffer with offset 0 and count 0 asks for the length and copies nothing.
            const int32_t length = (*fs().*read)(name, {}, 0, 0);
            // Must come before the cast to size_t below: -1 would turn into an enormous buffer
            // size.
            if (length < 0) return std::to_string(length);
            // Two spare bytes guard the ends. For "package" the length is 7 and the buffer 9: the
            // content belongs in bytes 1 to 7, and bytes 0 and 8 must still be '#' afterwards,
            // which shows that the read kept to its offset and count.
            std::vector<uint8_t> buffer(static_cast<size_t>(length) + 2, '#');
            const int32_t got = (*fs().*read)(name, buffer, 1, length);
            EXPECT_EQ(got, length) << name;
            EXPECT_EQ(buffer.front(), '#') << name;
            EXPECT_EQ(buffer.back(), '#') << name;
            // Built from the count the second read answered, not from the length, so a short read
            // also shows up in the text the caller compares.
            return std::string(buffer.begin() + 1, buffer.begin() + 1 + got);
        });
    }
    // Reads by the catalogue's rules, with the patch, override and package folders as sources;
    // other read methods go through ReadThrough directly.
    static std::string Read(const std::string& name) {
        return ReadThrough(&FileSystem::ReadAllBytes, name);
    }

    // Turns a raised std::exception into "error: " plus its text, which lets a table expect a
    // value in one row and an error in the next. Anything thrown that is not a std::exception
    // passes through and fails the test.
    static std::string Outcome(const std::function<std::string()>& call) {
        try {
            return call();
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
    }
    static std::string Text(bool value) { return value ? "true" : "false"; }
    // Gives the kind as its number, so the tables expect "1" for BaseContent, "2" for RemoteDebug,
    // "3" for AssetPack, "4" for Web, "5" for Mix and "0" for NotExsit.
    static std::string Text(PathType type) { return std::to_string(static_cast<int32_t>(type)); }

    // Returns a copy, so a caller can take its size or iterators and later log entries do not
    // disturb them.
    std::vector<std::string> Errors() const { return log.errors(); }

    FileSystemFixture files;
};

// ---------------------------------------------------------------- Initialize

class InitializeTest : public FileSystemTest {
protected:
    // Each catalogue names where it came from in its one entry.
    void PackageCatalogue() const {
        // Names a pack as well, which the patch and override catalogues here do not. That makes it
        // visible that GetAssetPackNames answers from the package's catalogue even when another
        // one serves the lookups.
        FileSystemFixture::WriteCatalogue(files.package(), {{.name = "from_package"}}, false,
                                          {"pack_a"});
    }
    void PatchCatalogue() const {
        FileSystemFixture::WriteCatalogue(files.patch(), {{.name = "from_patch"}});
    }
    // The patch flag is on by default because merging refuses a catalogue without it; passing
    // false produces the "invalid patch" case.
    void OverrideCatalogue(bool isPatch = true) const {
        FileSystemFixture::WriteCatalogue(
            files.overrides(),
            {{.name = "from_override", .pathType = PathType::RemoteDebug, .change = Change::Add}},
            isPatch);
    }
    // Leaves a files.dbx that is present but does not parse. That is a different case from having
    // no file: a broken patch catalogue is logged and passed over, a broken package catalogue
    // raises.
    static void Corrupt(const std::string& folder) {
        FileSystemFixture::Write(folder, "files.dbx", "\x06NotADB and more");
    }

    // A null catalogue counts as not listing the name, so a test can ask before or after a failed
    // Initialize. An EXPECT_FALSE on this therefore also holds when there is no catalogue at all.
    static bool Lists(const std::shared_ptr<FileDatabase>& catalogue, const std::string& name) {
        return catalogue && catalogue->FileDescriptions().Contains(name);
    }
    // Compares the pointers, not the contents: with the package alone, both getters must answer
    // the same object. The null check comes first so that two absent catalogues do not pass as a
    // match.
    bool WorkingIsPackageCatalogue() const {
        return fs()->GetFileDatabase() &&
               fs()->GetFileDatabase() == fs()->GetBuilitInFileDatabase();
    }
};

// Having no patch catalogue is the normal state of a fresh install, so it must not leave an error
// in the log.
TEST_F(InitializeTest, ThePackageAloneServesAsBothCatalogues) {
    PackageCatalogue();
    ASSERT_TRUE(fs()->Initialize());
    EXPECT_TRUE(Lists(fs()->GetFileDatabase(), "from_package"));
    EXPECT_TRUE(WorkingIsPackageCatalogue());
    EXPECT_EQ(fs()->GetAssetPackNames(), std::vector<std::string>{"pack_a"});
    EXPECT_TRUE(Errors().empty());
}

// The patch catalogue replaces the package's for lookups and is not merged with it: "from_package"
// is gone from the working one and found just in the built-in one.
TEST_F(InitializeTest, AnAppliedPatchCatalogueReplacesThePackagesForLookups) {
    PackageCatalogue();
    PatchCatalogue();
    ASSERT_TRUE(fs()->Initialize());
    EXPECT_TRUE(Lists(fs()->GetFileDatabase(), "from_patch"));
    EXPECT_FALSE(Lists(fs()->GetFileDatabase(), "from_package"));
    EXPECT_TRUE(Lists(fs()->GetBuilitInFileDatabase(), "from_package"));
    EXPECT_EQ(fs()->GetAssetPackNames(), std::vector<std::string>{"pack_a"});
}

// Shows the order inside Initialize: the working catalogue is set from the patch before the
// package's is loaded. When the second step fails the answer is false, yet the working catalogue
// stays set, so a caller can't take false to mean that nothing changed.
TEST_F(InitializeTest, APatchCatalogueWithoutThePackagesFailsAfterSettingTheWorkingOne) {
    PatchCatalogue();
    EXPECT_FALSE(fs()->Initialize());
    EXPECT_TRUE(Lists(fs()->GetFileDatabase(), "from_patch"));
    EXPECT_EQ(fs()->GetBuilitInFileDatabase(), nullptr);
    EXPECT_TRUE(log.HasError("failed to load streaming assets file database"));
}

// A patch catalogue that does not parse costs a log entry with its path and reason, not the start:
// the result is the same as with the package alone, down to both getters sharing one object.
TEST_F(InitializeTest, ABrokenPatchCatalogueFallsBackToThePackages) {
    PackageCatalogue();
    Corrupt(files.patch());
    ASSERT_TRUE(fs()->Initialize());
    EXPECT_TRUE(Lists(fs()->GetFileDatabase(), "from_package"));
    EXPECT_TRUE(WorkingIsPackageCatalogue());
    EXPECT_TRUE(log.HasError("failed to load file database " + files.patch() +
                             "/files.dbx: Invalid file format"));
}

// The fallback has nothing to fall back to here, so in contrast to the case with a valid patch
// catalogue the working one stays null.
TEST_F(InitializeTest, ABrokenPatchCatalogueWithoutThePackagesFails) {
    Corrupt(files.patch());
    EXPECT_FALSE(fs()->Initialize());
    EXPECT_EQ(fs()->GetFileDatabase(), nullptr);
    EXPECT_TRUE(log.HasError("failed to load streaming assets file database"));
}

TEST_F(InitializeTest, NoCatalogueAnywhereFails) {
    EXPECT_FALSE(fs()->Initialize());
    EXPECT_EQ(fs()->GetFileDatabase(), nullptr);
    EXPECT_EQ(fs()->GetBuilitInFileDatabase(), nullptr);
    EXPECT_TRUE(log.HasError("failed to load streaming assets file database"));
}

// The package's own catalogue has no fallback, and a parse error in it leaves Initialize as an
// exception instead of a logged false.
TEST_F(InitializeTest, APackageCatalogueThatDoesNotParseRaises) {
    Corrupt(files.package());
    EXPECT_EQ(Outcome([] { return Text(fs()->Initialize()); }), "error: Invalid file format");
}

// The merge result must be an object of its own. With the package alone both getters share one
// catalogue, so merging in place would also put "from_override" into the built-in one, which has
// to keep describing the package as shipped.
TEST_F(InitializeTest, AnAllowedOverrideCatalogueIsMergedOverTheMainOne) {
    RemoteDebugUtils::SetOverrideAllowed(true);
    PackageCatalogue();
    OverrideCatalogue();
    ASSERT_TRUE(fs()->Initialize());
    EXPECT_TRUE(Lists(fs()->GetFileDatabase(), "from_override"));
    EXPECT_TRUE(Lists(fs()->GetFileDatabase(), "from_package"));
    EXPECT_FALSE(Lists(fs()->GetBuilitInFileDatabase(), "from_override"));
    EXPECT_FALSE(WorkingIsPackageCatalogue());
}

TEST_F(InitializeTest, AnOverrideCatalogueIsIgnoredWhileOverridesAreNotAllowed) {
    RemoteDebugUtils::SetOverrideAllowed(false);
    PackageCatalogue();
    OverrideCatalogue();
    ASSERT_TRUE(fs()->Initialize());
    EXPECT_FALSE(Lists(fs()->GetFileDatabase(), "from_override"));
    EXPECT_TRUE(WorkingIsPackageCatalogue());
}

// Two reasons an override catalogue can't be used, tried over both possible main catalogues. In
// the four rounds Initialize still succeeds, logs the reason and leaves the main catalogue as it
// would be without an override.
TEST_F(InitializeTest, AnOverrideCatalogueThatCannotBeUsedIsLeftOut) {
    RemoteDebugUtils::SetOverrideAllowed(true);
    const std::string overrideCatalogue = files.overrides() + "/files.dbx";
    // The place function writes the override catalogue for its round, overwriting the one from the
    // round before.
    struct Case {
        const char* what;
        std::function<void()> place;
        std::string error;
    };
    const Case cases[] = {
        {"broken", [&] { Corrupt(files.overrides()); },
         "failed to load remoteDebug file database " + overrideCatalogue},
        {"not a patch", [&] { OverrideCatalogue(false); },
         "failed to merge file database: invalid patch"},
    };
    // The flag says which catalogue should end up as the working one. The package's is written in
    // both rounds, since Initialize fails without it; the patch's is added in the second.
    for (const auto& [main, fromPackage] : {std::pair{"package", true}, {"patch", false}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " over the " + main + " catalogue");
            PackageCatalogue();
            if (!fromPackage) PatchCatalogue();
            c.place();
            // The log keeps growing over the four rounds. Remembering its size lets the search
            // below start at this round's entries; otherwise an error from an earlier round would
            // satisfy a later one.
            const size_t before = Errors().size();
            ASSERT_TRUE(fs()->Initialize());
            EXPECT_TRUE(
                Lists(fs()->GetFileDatabase(), fromPackage ? "from_package" : "from_patch"));
            EXPECT_FALSE(Lists(fs()->GetFileDatabase(), "from_override"));
            // With the package as main catalogue the refused merge must leave both getters on the
            // same object, not on a copy; with the patch they differ anyway.
            EXPECT_EQ(WorkingIsPackageCatalogue(), fromPackage);
            EXPECT_TRUE(Lists(fs()->GetBuilitInFileDatabase(), "from_package"));
            const auto errors = Errors();
            EXPECT_NE(std::find(errors.begin() + static_cast<std::ptrdiff_t>(before), errors.end(),
                                c.error),
                      errors.end());
            // Each round has to begin without a patch catalogue, or the fallback to the package's
            // could not be told apart from it.
            std::filesystem::remove_all(files.patch());
        }
    }
}

TEST_F(InitializeTest, UnInitDropsTheWorkingCatalogueAndInitializeReplacesBoth) {
    PackageCatalogue();
    PatchCatalogue();
    ASSERT_TRUE(fs()->Initialize());
    // Kept until the end of the test on purpose: while this pointer holds the old catalogue, the
    // one made by the second Initialize can't have the same address, so the last comparison really
    // proves a new object.
    const auto package = fs()->GetBuilitInFileDatabase();
    fs()->UnInit();
    EXPECT_EQ(fs()->GetFileDatabase(), nullptr);
    // UnInit clears just the working catalogue. The built-in one stays, and with it the pack
    // names.
    EXPECT_EQ(fs()->GetBuilitInFileDatabase(), package);
    EXPECT_EQ(fs()->GetAssetPackNames(), std::vector<std::string>{"pack_a"});

    ASSERT_TRUE(fs()->Initialize());
    EXPECT_TRUE(Lists(fs()->GetFileDatabase(), "from_patch"));
    EXPECT_NE(fs()->GetBuilitInFileDatabase(), package);
}

TEST_F(InitializeTest, APurgeTakesTheCataloguesAway) {
    PackageCatalogue();
    ASSERT_TRUE(fs()->Initialize());
    SingletonPool::PurgeAllInstances();
    // Asked before the fs() calls below, because these make a fresh instance. The null catalogues
    // that follow belong to that new instance, which has not been initialized.
    EXPECT_FALSE(Singleton<FileSystem>::HasInstance());
    EXPECT_EQ(fs()->GetFileDatabase(), nullptr);
    EXPECT_EQ(fs()->GetBuilitInFileDatabase(), nullptr);
}

// ------------------------------------------- reads, presence and kinds

// A package catalogue with one entry per kind and change, the override
// catalogue merged over it, and the folders holding some of the files.
class CatalogueReadsTest : public FileSystemTest {
protected:
    // No catalogue is written to the patch folder, so the working one is the package's with the
    // override catalogue merged in, although the patch folder does hold file copies. The switch
    // must be on before Initialize, or the merge is skipped.
    void SetUp() override {
        FileSystemTest::SetUp();
        RemoteDebugUtils::SetOverrideAllowed(true);
        // Several of these names are here to contradict their entries: deleted.txt is present but
        // listed as deleted, override_gone.txt is listed as an override but lies just in the
        // package, and pack_in_package.bin is listed as a pack file.
        for (const char* name : {"pkg_only.txt", "both.txt", "deleted.txt", "override_gone.txt",
                                 "pack_in_package.bin"})
            FileSystemFixture::Write(files.package(), name, "package");
        FileSystemFixture::Write(files.patch(), "both.txt", "patch copy");
        FileSystemFixture::Write(files.patch(), "added.txt", "added");
        FileSystemFixture::Write(files.overrides(), "override.txt", "override");

        // The size of deleted.txt is given although the entry is a deletion, so that EntryQueries
        // can see that sizes come from the entry and not from a file on disk.
        FileSystemFixture::WriteCatalogue(
            files.package(),
            {{.name = "pkg_only.txt"},
             {.name = "both.txt"},
             {.name = "added.txt", .change = Change::Add},
             {.name = "missing.txt", .change = Change::Modify},
             {.name = "deleted.txt", .change = Change::Delete, .size = 42},
             {.name = "pack.bin", .pathType = PathType::AssetPack, .pack = "p"},
             {.name = "pack_in_package.bin", .pathType = PathType::AssetPack, .pack = "p"},
             {.name = "web.bin", .pathType = PathType::Web, .web = "cdn"},
             {.name = "mix.bin", .pathType = PathType::Mix, .pack = "p", .web = "cdn"},
             {.name = "nothing.bin", .pathType = PathType::NotExsit}});
        // override_gone.txt is listed but has no copy in the override folder, which makes the read
        // fall through to the package.
        FileSystemFixture::WriteCatalogue(
            files.overrides(),
            {{.name = "override.txt", .pathType = PathType::RemoteDebug, .change = Change::Add},
             {.name = "override_gone.txt",
              .pathType = PathType::RemoteDebug,
              .change = Change::Add}},
            true);
        ASSERT_TRUE(fs()->Initialize());
    }
};

TEST_F(CatalogueReadsTest, EveryKindAndChangeReadsFromItsPlace) {
    const std::string noSuchType = "error: no such type";
    // Builds the text of a read error. The reason tells apart three cases that fail alike: not
    // listed, listed as deleted, and listed with no copy found.
    auto failed = [](const std::string& name, const char* reason) {
        return "error: failed to read file " + name + reason;
    };
    // The expected values are text because a column can hold either a result or an error. For
    // deleted.txt, for example, the exists column is a plain "false" while asking for the kind
    // raises.
    struct Row {
        std::string name, read, exists, pathType, inPersistent;
    };
    // The unsupported kinds differ by question: for web.bin the kind is answered as "4", but
    // reading it, or asking whether it exists or lies in the persistent folder, raises "no such
    // type".
    const Row rows[] = {
        {"pkg_only.txt", "package", "true", "1", "false"},
        // The patch folder's copy wins even for an unchanged entry.
        {"both.txt", "patch copy", "true", "1", "true"},
        {"added.txt", "added", "true", "1", "true"},
        {"missing.txt", failed("missing.txt", ": no file found in streamassets or persistentpath"),
         "false", "1", "false"},
        {"deleted.txt", failed("deleted.txt", ": file was been deleted in file database"), "false",
         failed("deleted.txt", ": file was been deleted in file database"), "false"},
        {"absent.txt", failed("absent.txt", ": not found in file database"), "false",
         failed("absent.txt", ": not found in file database"), "false"},
        {"override.txt", "override", "true", "2", "true"},
        // Missing from the override folder: the package's copy.
        {"override_gone.txt", "package", "true", "2", "false"},
        {"pack.bin", noSuchType, noSuchType, "3", noSuchType},
        // The package is asked before the kind.
        {"pack_in_package.bin", noSuchType, "true", "3", noSuchType},
        {"web.bin", noSuchType, noSuchType, "4", noSuchType},
        {"mix.bin", noSuchType, noSuchType, "5", noSuchType},
        {"nothing.bin", noSuchType, noSuchType, "0", noSuchType},
    };
    // Asks the four questions of one name in turn. They must agree with the catalogue loaded in
    // SetUp, as nothing here reloads it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Read(row.name), row.read);
        EXPECT_EQ(Outcome([&] { return Text(fs()->IsFileExists(row.name)); }), row.exists);
        EXPECT_EQ(Outcome([&] { return Text(fs()->GetPathType(row.name)); }), row.pathType);
        EXPECT_EQ(Outcome([&] { return Text(fs()->IsFileInPatchPersistentData(row.name)); }),
                  row.inPersistent);
    }
}

TEST_F(CatalogueReadsTest, EntryQueries) {
    // This query goes by the entry: listed and not deleted is enough, with no look at the disk.
    // IsFileExists answers false for the same missing.txt.
    EXPECT_TRUE(fs()->IsFileExistsEx("pkg_only.txt"));
    EXPECT_TRUE(fs()->IsFileExistsEx("missing.txt"));  // listed, though no copy exists
    EXPECT_FALSE(fs()->IsFileExistsEx("deleted.txt"));
    EXPECT_FALSE(fs()->IsFileExistsEx("absent.txt"));
    // The size is the entry's own number, deleted or not, and 0 when there is no entry; a caller
    // can't tell an unlisted name from an empty file by it.
    EXPECT_EQ(fs()->getFileSize("deleted.txt"), 42);
    EXPECT_EQ(fs()->getFileSize("absent.txt"), 0);
    EXPECT_EQ(fs()->GetFileDescription("absent.txt"), nullptr);
    ASSERT_NE(fs()->GetFileDescription("override.txt"), nullptr);
    EXPECT_EQ(fs()->GetFileDescription("override.txt")->PathType, PathType::RemoteDebug);
    // The override entry exists in the merged catalogue but not in the package's, so the same name
    // gives an entry from one and null from the other.
    EXPECT_EQ(fs()->GetBuiltInFileDescription("override.txt"), nullptr);

    // The names come in the order they were added to the catalogue, and deleted entries are among
    // them, so a caller who needs existing files has to check the change as well.
    EXPECT_EQ(fs()->GetAllAseetNamesByPathType(PathType::BaseContent),
              (std::vector<std::string>{"pkg_only.txt", "both.txt", "added.txt", "missing.txt",
                                        "deleted.txt"}));
    EXPECT_EQ(fs()->GetAllAseetNamesByPathType(PathType::RemoteDebug),
              (std::vector<std::string>{"override.txt", "override_gone.txt"}));
}

TEST_F(CatalogueReadsTest, APackageEntryForAWorkingOneIsLookedUpByName) {
    // An entry of the working catalogue serves as the key. Here that catalogue is a merged one, so
    // its package counterpart is found by name; an override entry has none, and an empty entry is
    // answered with null instead of being followed.
    const auto working = fs()->GetFileDescription("pkg_only.txt");
    const auto builtIn = fs()->GetBuiltInFileDescription(working);
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(builtIn->Name, "pkg_only.txt");
    EXPECT_EQ(fs()->GetBuiltInFileDescription(fs()->GetFileDescription("override.txt")), nullptr);
    EXPECT_EQ(fs()->GetBuiltInFileDescription(FileSystem::Entry{}), nullptr);
}

TEST_F(CatalogueReadsTest, ReadsStayInsideTheCallersBuffer) {
    std::vector<uint8_t> buffer(8);
    // Offset 2 plus count 6 ends exactly at the buffer's 8 bytes and is accepted. The file holds
    // the 7 letters of "package", so the count cuts the last one off.
    EXPECT_EQ(fs()->ReadAllBytes("pkg_only.txt", buffer, 2, 6), 6);
    EXPECT_EQ(std::string(buffer.begin() + 2, buffer.end()), "packag");
    EXPECT_EQ(fs()->ReadAllBytes("added.txt", buffer, 0, 3), 3);  // a count below the length
    // Offset 4 plus count 5 makes 9, one past the buffer's end, so it is refused; so is a negative
    // offset in the next line.
    EXPECT_THROW(fs()->ReadAllBytes("pkg_only.txt", buffer, 4, 5), std::out_of_range);
    EXPECT_THROW(fs()->ReadAllBytes("added.txt", buffer, -1, 2), std::out_of_range);
}

TEST(FileSystemPaths, PersistentPathsByKind) {
    // Runs without the fixture, since the function under test is static and just builds paths.
    // AppPath has to be refilled after Configure to take up the new folders.
    Orvel::Application::Configure({.packagePath = "/app", .persistentDataPath = "/data/app/files"});
    AppPath::RefillForTests();
    EXPECT_EQ(FileSystem::GetPathInPersistent(PathType::RemoteDebug, "LuaScripts/a.lua"),
              "/data/app/files/RemoteDebug/StreamingAssets/LuaScripts/a.lua");
    EXPECT_EQ(FileSystem::GetPathInPersistent(PathType::BaseContent, "LuaScripts/a.lua"),
              "/data/app/files/Hotfix/StreamingAssets/LuaScripts/a.lua");
    // Just the two kinds above have a folder in the data path. The other kinds must raise, and so
    // must 9, a number that stands outside the kinds used in these tests.
    for (const PathType type :
         {PathType::NotExsit, PathType::AssetPack, PathType::Web, PathType::Mix, PathType{9}}) {
        try {
            FileSystem::GetPathInPersistent(type, "a");
            ADD_FAILURE() << "no error for kind " << static_cast<int32_t>(type);
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "no such type");
        }
    }
    // Puts the engine's paths back by hand, which the fixture's destructor does for the other
    // tests, so that later tests do not see the made-up folders.
    Orvel::Application::Configure({});
    AppPath::RefillForTests();
}

// The override folder is anyone's who can write the data folder: its copies
// count only while the host allows overrides, whatever catalogue lists them.
class OverrideSwitchTest : public FileSystemTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OverrideSwitchTest, OverrideCopiesAreReadOnlyWhileAllowed) {
    const bool allowed = GetParam();
    // Set before Initialize, although no override catalogue exists here: the entry comes in
    // through the patch catalogue, so it is listed whether or not overrides are allowed, and the
    // switch has to be honoured again at the read.
    RemoteDebugUtils::SetOverrideAllowed(allowed);
    FileSystemFixture::Write(files.package(), "o.txt", "package");
    FileSystemFixture::Write(files.overrides(), "o.txt", "override");
    // Lists just "base", and is written because Initialize fails without a package catalogue. The
    // entry for o.txt comes from the patch.
    FileSystemFixture::WriteCatalogue(files.package(), {{.name = "base"}});
    // A downloaded patch catalogue that points at the override folder.
    FileSystemFixture::WriteCatalogue(
        files.patch(),
        {{.name = "o.txt", .pathType = PathType::RemoteDebug, .change = Change::Add}});
    ASSERT_TRUE(fs()->Initialize());
    // While overrides are off the entry keeps its kind, but the read goes on to the package's copy
    // instead of failing.
    EXPECT_EQ(Read("o.txt"), allowed ? "override" : "package");
    EXPECT_EQ(fs()->IsFileInPatchPersistentData("o.txt"), allowed);
}

// Runs the test with the switch off and on.
INSTANTIATE_TEST_SUITE_P(Allowed, OverrideSwitchTest, ::testing::Bool());

// ------------------------------------------------ without a catalogue

class NoCatalogueTest : public FileSystemTest, public ::testing::WithParamInterface<bool> {
protected:
    // Places copies in overlapping pairs of folders, with the folder's name as content, so a read
    // shows which folder won. No catalogue is written and Initialize is not called here; the test
    // does that itself in its second round.
    void SetUp() override {
        FileSystemTest::SetUp();
        FileSystemFixture::Write(files.overrides(), "override_only.txt", "override");
        FileSystemFixture::Write(files.overrides(), "override_and_patch.txt", "override");
        FileSystemFixture::Write(files.patch(), "override_and_patch.txt", "patch");
        FileSystemFixture::Write(files.patch(), "patch_and_package.txt", "patch");
        FileSystemFixture::Write(files.package(), "patch_and_package.txt", "package");
        FileSystemFixture::Write(files.package(), "package_only.txt", "package");
    }
};

TEST_P(NoCatalogueTest, TheFoldersAreAskedInTurn) {
    const bool allowed = GetParam();
    RemoteDebugUtils::SetOverrideAllowed(allowed);
    const std::string noCopy =
        "error: failed to read file override_only.txt: no file found in streamassets or "
        "persistentpath";
    // The exists column does not follow the read column: it is "true" for just the two names that
    // have a copy in the package, while reads and kinds also see the patch folder and, when
    // allowed, the override folder.
    struct Row {
        std::string name, read, exists, pathType;
    };
    // Gives the order of the folders: override when allowed, then patch, then package. For
    // override_and_patch.txt the read is "override" with the switch on and "patch" with it off,
    // and the kind changes from 2 to 1 along with it.
    const Row rows[] = {
        {"override_only.txt", allowed ? "override" : noCopy, "false",
         allowed ? "2" : "error: failed to read file override_only.txt"},
        {"override_and_patch.txt", allowed ? "override" : "patch", "false", allowed ? "2" : "1"},
        {"patch_and_package.txt", "patch", "true", "1"},
        {"package_only.txt", "package", "true", "1"},
        {"nowhere.txt",
         "error: failed to read file nowhere.txt: no file found in streamassets or persistentpath",
         "false", "error: failed to read file nowhere.txt"},
    };
    // Before any Initialize, and after UnInit dropped the working catalogue.
    for (const bool afterUnInit : {false, true}) {
        if (afterUnInit) {
            // The built-in catalogue survives UnInit and lists package_only.txt, yet the answers
            // below must be the same as before: lookups do not fall back to it once the working
            // catalogue is gone.
            FileSystemFixture::WriteCatalogue(files.package(), {{.name = "package_only.txt"}});
            ASSERT_TRUE(fs()->Initialize());
            fs()->UnInit();
        }
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name + (afterUnInit ? " after UnInit" : " before Initialize"));
            EXPECT_EQ(Read(row.name), row.read);
            EXPECT_EQ(Text(fs()->IsFileExists(row.name)), row.exists);
            EXPECT_EQ(Outcome([&] { return Text(fs()->GetPathType(row.name)); }), row.pathType);
            // From here on the questions need a working catalogue. Without one they answer false,
            // null, 0, an empty path or -1 and do not raise, even for names whose copies lie in
            // the patch folder.
            EXPECT_FALSE(fs()->IsFileInPatchPersistentData(row.name));
            EXPECT_FALSE(fs()->IsFileExistsEx(row.name));
            EXPECT_EQ(fs()->GetFileDescription(row.name), nullptr);
            EXPECT_EQ(fs()->getFileSize(row.name), 0);
            EXPECT_EQ(fs()->GetFullLocalFilePath(row.name), "");
            EXPECT_EQ(ReadThrough(&FileSystem::ReadAllBytesEx, row.name), "-1");
        }
        EXPECT_TRUE(fs()->GetAllAseetNamesByPathType(PathType::BaseContent).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(OverridesAllowed, NoCatalogueTest, ::testing::Bool());

// Both answers come from the built-in catalogue, which is null before Initialize; they must be an
// empty list and a null entry.
TEST_F(FileSystemTest, WithoutAnyCatalogueThereAreNoPackNames) {
    EXPECT_TRUE(fs()->GetAssetPackNames().empty());
    EXPECT_EQ(fs()->GetBuiltInFileDescription("a"), nullptr);
}

// ----------------------------------------------------- local paths

// Working catalogue from the applied patch, package catalogue beneath it, pack
// "p" on the device, pack "q" not, web copies under base path "cdn".
class LocalPathTest : public FileSystemTest {
protected:
    // Each copy's content names its source folder and mostly the file too, so a wrong choice shows
    // up in the text. Files are placed first and Initialize comes last, when the three catalogues
    // are complete.
    void SetUp() override {
        FileSystemTest::SetUp();
        RemoteDebugUtils::SetOverrideAllowed(true);
        files.Install("p");
        // Pack "q" is known to the store but not installed. It gets no folder from the platform,
        // and so no path, in contrast to "p" above.
        Platform::PlayAssetDeliveryUtils::OfferPack("q", files.pack("q"));

        // bc_delete.txt and bc_other.txt are present on purpose: their empty paths must come from
        // the change in the entry, not from an absent file.
        for (const char* name :
             {"bc_none.txt", "bc_delete.txt", "bc_other.txt", "lp_bc.txt", "lp_unlisted.txt",
              "lp_patched.txt", "lp_web.bin", "lp_override.txt"})
            FileSystemFixture::Write(files.package(), name, "package");
        // pack_add.bin is listed as a pack file but was added by the patch, so its copy belongs
        // here and not in the pack's folder.
        for (const char* name : {"bc_add.txt", "pack_add.bin", "lp_patched.txt"})
            FileSystemFixture::Write(files.patch(), name, std::string("patched ") + name);
        for (const char* name :
             {"pack_none.bin", "mix_web.bin", "mix_pack.bin", "mix_other_digest.bin",
              "mix_other_size.bin", "mix_unlisted.bin", "lp_pack.bin"})
            FileSystemFixture::Write(files.pack("p"), name, std::string("pack ") + name);
        // Puts a copy into the folder of the pack that is not on the device. If the lookup took
        // it, the test would read "pack q"; it has to give the web path instead.
        FileSystemFixture::Write(files.pack("q"), "mix_pack_missing.bin", "pack q");
        // mix_web.bin is in the web folder and in pack "p", so it shows that the web copy is
        // preferred. mix_pack.bin is left out here and must come from the pack.
        for (const char* name : {"web.bin", "web_deleted.bin", "mix_web.bin"})
            FileSystemFixture::Write(files.web() + "/cdn", name, std::string("web ") + name);
        FileSystemFixture::Write(files.overrides(), "remote.txt", "override");
        FileSystemFixture::Write(files.overrides(), "lp_override.txt", "override");

        // Differs from the digest that a row gets by default, so the two catalogues disagree about
        // mix_other_digest.bin.
        const std::string other = "FEDCBA9876543210FEDCBA9876543210";
        // This patch catalogue becomes the working one. The mixed entries have size 5 and the
        // default digest, to be compared with their namesakes in the package's catalogue;
        // Change{7} is a value outside the changes used elsewhere.
        FileSystemFixture::WriteCatalogue(
            files.patch(),
            {{.name = "bc_none.txt"},
             {.name = "bc_add.txt", .change = Change::Add},
             {.name = "bc_modify_missing.txt", .change = Change::Modify},
             {.name = "bc_delete.txt", .change = Change::Delete},
             {.name = "bc_other.txt", .change = Change{7}},
             {.name = "pack_add.bin",
              .pathType = PathType::AssetPack,
              .change = Change::Add,
              .pack = "p"},
             {.name = "pack_none.bin", .pathType = PathType::AssetPack, .pack = "p"},
             {.name = "pack_none_missing.bin", .pathType = PathType::AssetPack, .pack = "p"},
             {.name = "pack_not_delivered.bin", .pathType = PathType::AssetPack, .pack = "q"},
             {.name = "pack_delete.bin",
              .pathType = PathType::AssetPack,
              .change = Change::Delete,
              .pack = "p"},
             {.name = "web.bin", .pathType = PathType::Web, .web = "cdn"},
             {.name = "web_missing.bin", .pathType = PathType::Web, .web = "cdn"},
             {.name = "web_deleted.bin",
              .pathType = PathType::Web,
              .change = Change::Delete,
              .web = "cdn"},
             {.name = "mix_web.bin",
              .pathType = PathType::Mix,
              .size = 5,
              .pack = "p",
              .web = "cdn"},
             {.name = "mix_pack.bin",
              .pathType = PathType::Mix,
              .size = 5,
              .pack = "p",
              .web = "cdn"},
             {.name = "mix_other_digest.bin",
              .pathType = PathType::Mix,
              .size = 5,
              .pack = "p",
              .web = "cdn"},
             {.name = "mix_other_size.bin",
              .pathType = PathType::Mix,
              .size = 5,
              .pack = "p",
              .web = "cdn"},
             {.name = "mix_pack_missing.bin",
              .pathType = PathType::Mix,
              .size = 5,
              .pack = "q",
              .web = "cdn"},
             {.name = "mix_unlisted.bin",
              .pathType = PathType::Mix,
              .size = 5,
              .pack = "p",
              .web = "cdn"},
             {.name = "remote.txt", .pathType = PathType::RemoteDebug, .change = Change::Add},
             {.name = "nothing.bin", .pathType = PathType::NotExsit}});
        // Entries for the mixed files say what was installed. mix_pack.bin agrees with the working
        // entry in digest and size, mix_other_digest.bin differs in digest, mix_other_size.bin has
        // 6 against 5, and mix_unlisted.bin is left out. The lp_ names are listed here and not in
        // the patch, to test reads of the installed copy.
        FileSystemFixture::WriteCatalogue(
            files.package(),
            {{.name = "mix_web.bin", .size = 5},
             {.name = "mix_pack.bin", .pathType = PathType::AssetPack, .size = 5, .pack = "p"},
             {.name = "mix_other_digest.bin", .md5 = other, .size = 5},
             {.name = "mix_other_size.bin", .size = 6},
             {.name = "mix_pack_missing.bin", .size = 5},
             {.name = "lp_pack.bin", .pathType = PathType::AssetPack, .pack = "p"},
             {.name = "lp_pack_missing.bin", .pathType = PathType::AssetPack, .pack = "p"},
             {.name = "lp_pack_undelivered.bin", .pathType = PathType::AssetPack, .pack = "q"},
             {.name = "lp_web.bin", .pathType = PathType::Web, .web = "cdn"},
             {.name = "lp_bc.txt"},
             {.name = "lp_nowhere.txt"},
             {.name = "lp_override.txt"}});
        FileSystemFixture::WriteCatalogue(
            files.overrides(),
            {{.name = "lp_override.txt", .pathType = PathType::RemoteDebug, .change = Change::Add}},
            true);
        ASSERT_TRUE(fs()->Initialize());
    }

    // Made absolute and normalized because paths in the patch folder are answered in that form.
    // Pack and web paths are compared as plainly joined strings, as built by the two helpers
    // below.
    std::string PatchPath(const std::string& name) const {
        return (std::filesystem::absolute(files.patch()).lexically_normal() / name).string();
    }
    std::string PackPath(const std::string& pack, const std::string& name) const {
        return files.pack(pack) + "/" + name;
    }
    std::string WebPath(const std::string& name) const { return files.web() + "/cdn/" + name; }
};

TEST_F(LocalPathTest, EveryKindAndChangeHasItsLocalPath) {
    // A path does not promise a file: web_missing.bin has one but reads as -2. The two failure
    // numbers differ as well: -1 for an unlisted, deleted or absent patch file, -2 where the file
    // or pack is not there or the kind or change has no read.
    struct Row {
        std::string name, localPath, readEx;
    };
    // The mixed rows show the choice: mix_web.bin has a web copy and takes it; mix_pack.bin has
    // none, and its installed pack file is used; the remaining four have neither a web copy nor a
    // usable installed one, so they get the web path, where reading gives -2.
    const Row rows[] = {
        {"absent.bin", "", "-1"},
        {"bc_none.txt", files.package() + "/bc_none.txt", "package"},
        {"bc_add.txt", PatchPath("bc_add.txt"), "patched bc_add.txt"},
        {"bc_modify_missing.txt", PatchPath("bc_modify_missing.txt"), "-1"},
        {"bc_delete.txt", "", "-1"},
        {"bc_other.txt", "", "-2"},
        {"pack_add.bin", PatchPath("pack_add.bin"), "patched pack_add.bin"},
        {"pack_none.bin", PackPath("p", "pack_none.bin"), "pack pack_none.bin"},
        {"pack_none_missing.bin", PackPath("p", "pack_none_missing.bin"), "-2"},
        // A pack not on the device has no folder, so no path.
        {"pack_not_delivered.bin", "", "-2"},
        {"pack_delete.bin", "", "-1"},
        {"web.bin", WebPath("web.bin"), "web web.bin"},
        {"web_missing.bin", WebPath("web_missing.bin"), "-2"},
        // Deleted, but a web entry reads as its kind says.
        {"web_deleted.bin", "", "web web_deleted.bin"},
        {"mix_web.bin", WebPath("mix_web.bin"), "web mix_web.bin"},
        {"mix_pack.bin", PackPath("p", "mix_pack.bin"), "pack mix_pack.bin"},
        {"mix_other_digest.bin", WebPath("mix_other_digest.bin"), "-2"},
        {"mix_other_size.bin", WebPath("mix_other_size.bin"), "-2"},
        {"mix_pack_missing.bin", WebPath("mix_pack_missing.bin"), "-2"},
        {"mix_unlisted.bin", WebPath("mix_unlisted.bin"), "-2"},
        {"remote.txt", "", "-2"},
        {"nothing.bin", "", "-2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fs()->GetFullLocalFilePath(row.name), row.localPath);
        EXPECT_EQ(ReadThrough(&FileSystem::ReadAllBytesEx, row.name), row.readEx);
    }
}

TEST_F(LocalPathTest, AnUnchangedEntryWithAPatchCopyReadsThePatchOnlyThroughReadAllBytes) {
    // Written after Initialize, and no reload follows: reads look at the folders when they are
    // called. ReadAllBytes prefers a patch copy whatever the entry says, while the other two
    // follow the entry's unchanged state to the package.
    FileSystemFixture::Write(files.patch(), "bc_none.txt", "stale patch copy");
    EXPECT_EQ(Read("bc_none.txt"), "stale patch copy");
    EXPECT_EQ(fs()->GetFullLocalFilePath("bc_none.txt"), files.package() + "/bc_none.txt");
    EXPECT_EQ(ReadThrough(&FileSystem::ReadAllBytesEx, "bc_none.txt"), "package");
}

TEST_F(LocalPathTest, TheInstalledCopyComesFromThePatchFolderOrThePackageCatalogue) {
    struct Row {
        std::string name, read;
    };
    // The patch folder is asked first, whatever is listed. After that a package entry decides by
    // its kind, and a name with no entry, such as lp_unlisted.txt, is still tried in the package
    // folder. Failures here are -1, also for a pack that is not on the device.
    const Row rows[] = {
        {"lp_patched.txt", "patched lp_patched.txt"},
        {"lp_pack.bin", "pack lp_pack.bin"},
        {"lp_pack_missing.bin", "-1"},
        {"lp_pack_undelivered.bin", "-1"},
        {"lp_web.bin", "-1"},  // the package holds it, but the catalogue says web
        {"lp_bc.txt", "package"},
        {"lp_unlisted.txt", "package"},
        {"lp_nowhere.txt", "-1"},
        // The working catalogue and the override folder play no part.
        {"lp_override.txt", "package"},
        {"bc_add.txt", "patched bc_add.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReadThrough(&FileSystem::ReadAllBytesFromLocalPathType, row.name), row.read);
    }
    EXPECT_EQ(Read("lp_override.txt"), "override");  // while lookups take the override
}

// The hot update's workers read installed copies: the main thread finds them
// (asking the platform about packs), and the reads ask the platform nothing,
// so they may run on any thread.
TEST_F(LocalPathTest, AnInstalledCopyFoundOnTheMainThreadIsReadOnAnotherWithoutThePlatform) {
    // Fewer rows than in the test before, since the point here is that the split into finding and
    // reading gives the same answers, failures included.
    struct Row {
        std::string name, read;
    };
    const std::vector<Row> rows = {
        {"lp_patched.txt", "patched lp_patched.txt"},
        {"lp_pack.bin", "pack lp_pack.bin"},
        {"lp_pack_missing.bin", "-1"},
        {"lp_pack_undelivered.bin", "-1"},
        {"lp_web.bin", "-1"},
        {"lp_bc.txt", "package"},
        {"lp_nowhere.txt", "-1"},
    };
    std::vector<FileSystem::InstalledCopy> copies;
    // The step that may ask the platform. It runs on this thread, and the copies hold what the
    // worker needs later.
    for (const Row& row : rows) copies.push_back(fs()->LocateInstalledCopy(row.name));
    // Counted after the copies are found, so the comparison at the end covers just the reads.
    const auto asked = Platform::PlayAssetDeliveryUtils::Calls().size();

    // Filled by the worker alone and looked at after join, so it needs no lock. The expectations
    // are also checked on the main thread.
    std::vector<std::string> read;
    std::thread worker([&] {
        for (const FileSystem::InstalledCopy& copy : copies) {
            const int32_t length = FileSystem::ReadInstalledCopy(copy, {}, 0, 0);
            // A copy that was not found is passed along like the others and gives its failure
            // number at the read, so it must be sorted out before the length is used as a size.
            if (length < 0) {
                read.push_back(std::to_string(length));
                continue;
            }
            std::string bytes(static_cast<size_t>(length), '#');
            // Views the string's own bytes, so the read writes straight into it. The string must
            // not be resized while the view is in use; the resize below happens after the read has
            // returned.
            const std::span<uint8_t> buffer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
            bytes.resize(
                static_cast<size_t>(FileSystem::ReadInstalledCopy(copy, buffer, 0, length)));
            read.push_back(bytes);
        }
    });
    worker.join();

    // Stops here if the worker left rows out, because the loop below indexes both lists together.
    ASSERT_EQ(read.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(read[i], rows[i].read) << rows[i].name;
    EXPECT_EQ(Platform::PlayAssetDeliveryUtils::Calls().size(), asked);
}

TEST_F(LocalPathTest, WebEntriesFailWhileNoLocalRootIsSet) {
    // Taken away after Initialize, so the catalogue still lists web.bin and its copy is still on
    // disk. Without a root the lookup must raise instead of answering a relative path or a failure
    // number.
    WebAssetMgr::Instance()->SetLocalRoot("");
    EXPECT_THROW(fs()->GetFullLocalFilePath("web.bin"), std::logic_error);
    EXPECT_THROW(fs()->ReadAllBytesEx("web.bin", {}, 0, 0), std::logic_error);
}

// Names come from scripts and downloaded catalogues; none may reach outside
// the folder it is joined to.
TEST_F(FileSystemTest, NamesThatLeaveTheirFolderAreRefused) {
    const std::string escaping = "../outside.txt";
    // Puts real files where the name would lead: from the patch folder "../outside.txt" is
    // Hotfix/outside.txt. If the check were dropped, the read would give "secret" and not just
    // another kind of failure.
    FileSystemFixture::Write(files.data() + "/Hotfix", "outside.txt", "secret");
    FileSystemFixture::Write(files.data() + "/RemoteDebug", "outside.txt", "secret");
    const std::string refused = "error: invalid file name \"../outside.txt\": it leaves its folder";

    EXPECT_EQ(Read(escaping), refused);  // without a catalogue
    // An absolute name needs refusing too: joining one to a folder with std::filesystem drops the
    // folder and keeps the name.
    EXPECT_EQ(Outcome([&] {
                  return FileSystem::GetPathInPersistent(PathType::BaseContent, "/etc/passwd");
              }),
              "error: invalid file name \"/etc/passwd\": it leaves its folder");
    EXPECT_EQ(ReadThrough(&FileSystem::ReadAllBytesFromLocalPathType, escaping), refused);

    // A listed name gets no more credit than one from a caller. The second one begins inside the
    // folder, but "a/../../outside.txt" comes down to "../outside.txt", so looking at the start of
    // a name would not be enough.
    FileSystemFixture::WriteCatalogue(
        files.package(),
        {{.name = escaping, .change = Change::Add},
         {.name = "a/../../outside.txt", .pathType = PathType::AssetPack, .pack = "p"}});
    // The pack has to be on the device, or the lookup would end for lack of a folder before the
    // name is joined to anything.
    files.Install("p");
    ASSERT_TRUE(fs()->Initialize());
    EXPECT_EQ(Read(escaping), refused);
    EXPECT_EQ(Outcome([&] { return fs()->GetFullLocalFilePath(escaping); }), refused);
    EXPECT_EQ(ReadThrough(&FileSystem::ReadAllBytesEx, "a/../../outside.txt"),
              "error: invalid file name \"a/../../outside.txt\": it leaves its folder");
}

// ---------------------------------------------------------------- scripts

class FileSystemBindingsTest : public FileSystemTest {
protected:
    void SetUp() override {
        FileSystemTest::SetUp();
        env.Register(RegisterFilesBindings);
    }
    // The Lua state goes first, while the engine and the scratch folders that its objects may
    // refer to are still there.
    void TearDown() override {
        env.Dispose();
        FileSystemTest::TearDown();
    }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env, code); }

    Lua::Env env;
};

TEST_F(FileSystemBindingsTest, ScriptsReachTheSingletonAndItsLookups) {
    FileSystemFixture::Write(files.package(), "Config/a.bytes", "abcdef");
    FileSystemFixture::WriteCatalogue(files.package(),
                                      {{.name = "Config/a.bytes", .size = 6},
                                       {.name = "gone", .change = Change::Delete, .size = 3}},
                                      false, {"pack_a"});
    // One chunk returns all the answers in a fixed order, and the checks below go by position.
    // Adding a value in the middle shifts the ones after it.
    const auto results = env.DoString(R"(
        local FileSystem = Host.Framework.FileSystem
        local fs = FileSystem.Instance
        local ok = fs:Initialize()
        local entry = fs:GetFileDescription("Config/a.bytes")
        return ok, fs:ReadAllBytes("Config/a.bytes"), fs:ReadAllBytes("Config/a.bytes", nil, 0, 0),
               fs:GetPathType("Config/a.bytes"), entry.Size,
               fs:GetBuiltInFileDescription(entry) == entry,
               fs:GetBuiltInFileDescription("Config/a.bytes").Name,
               fs:IsFileExists("Config/a.bytes"), fs:IsFileExistsEx("gone"), fs:getFileSize("gone"),
               fs:GetFullLocalFilePath("Config/a.bytes"), fs:ReadAllBytesEx("Config/a.bytes"),
               fs:ReadAllBytesFromLocalPathType("Config/a.bytes"),
               fs:GetAssetPackNames()[1],
               #fs:GetAllAseetNamesByPathType(Host.FileDatabase.PathType.BaseContent),
               fs:GetFileDatabase() == fs:GetBuilitInFileDatabase(),
               fs:GetPathInPersistent(Host.FileDatabase.PathType.BaseContent, "x"),
               fs:IsFileInPatchPersistentData("Config/a.bytes"),
               FileSystem.GetInstance() == fs, FileSystem.HasInstance()
    )");
    // Stops before the indexing below if the script returned a different number of values.
    ASSERT_EQ(results.size(), 20u);
    EXPECT_TRUE(results[0].As<bool>());
    EXPECT_EQ(results[1].As<int32_t>(), 6);
    EXPECT_EQ(results[2].As<int32_t>(), 6);
    EXPECT_EQ(results[3].As<int32_t>(), 1);
    EXPECT_EQ(results[4].As<int32_t>(), 6);
    // With no patch or override catalogue, both lookups work on one catalogue, so the package's
    // entry for this one is the very same object.
    EXPECT_TRUE(results[5].As<bool>());
    EXPECT_EQ(results[6].As<std::string>(), "Config/a.bytes");
    EXPECT_TRUE(results[7].As<bool>());
    // The deleted entry is reported as not existing, while the next value still gives its size of
    // 3.
    EXPECT_FALSE(results[8].As<bool>());
    EXPECT_EQ(results[9].As<int32_t>(), 3);
    EXPECT_EQ(results[10].As<std::string>(), files.package() + "/Config/a.bytes");
    EXPECT_EQ(results[11].As<int32_t>(), 6);
    EXPECT_EQ(results[12].As<int32_t>(), 6);
    EXPECT_EQ(results[13].As<std::string>(), "pack_a");
    // Both entries are of the BaseContent kind, and the deleted one counts.
    EXPECT_EQ(results[14].As<int32_t>(), 2);
    EXPECT_TRUE(results[15].As<bool>());
    EXPECT_EQ(results[16].As<std::string>(), files.data() + "/Hotfix/StreamingAssets/x");
    EXPECT_FALSE(results[17].As<bool>());
    EXPECT_TRUE(results[18].As<bool>());
    EXPECT_TRUE(results[19].As<bool>());
}

TEST_F(FileSystemBindingsTest, ErrorsReachTheScriptWithTheirText) {
    FileSystemFixture::WriteCatalogue(files.package(),
                                      {{.name = "gone", .change = Change::Delete}});
    env.DoString("assert(Host.Framework.FileSystem.Instance:Initialize())");
    // Exceptions from the file system must arrive as Lua errors with their text kept. The last
    // case is stopped earlier, at the argument itself, because a plain table is not a buffer. Kind
    // 4 is Web, which has no folder in the data path.
    const std::pair<std::string, std::string> cases[] = {
        {"Host.Framework.FileSystem.Instance:ReadAllBytes('nope')",
         "failed to read file nope: not found in file database"},
        {"Host.Framework.FileSystem.Instance:GetPathType('gone')",
         "failed to read file gone: file was been deleted in file database"},
        {"Host.Framework.FileSystem.Instance:GetPathInPersistent(4, 'x')", "no such type"},
        {"Host.Framework.FileSystem.Instance:ReadAllBytes('gone', {}, 0, 1)", "bad argument #2"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_NE(ErrorOf(code).find(text), std::string::npos) << code << ": " << ErrorOf(code);
}

TEST_F(FileSystemBindingsTest, ScriptReadsFillAHostBuffer) {
    FileSystemFixture::Write(files.package(), "Config/a.bytes", "abcdef");
    FileSystemFixture::WriteCatalogue(files.package(), {{.name = "Config/a.bytes", .size = 6}});
    // fs and show are globals on purpose, as the later chunks in the same environment use them.
    // The extra parentheses around gsub drop its second result, the number of replacements, and
    // leave just the string.
    env.DoString(R"(
        fs = Host.Framework.FileSystem.Instance
        assert(fs:Initialize())
        -- The count (or length) and what the buffer holds, zero bytes as dots.
        function show(n, buffer) return n .. "|" .. (buffer:GetString():gsub("%z", ".")) end
    )");
    // Each call gets a fresh buffer b of 8 zero bytes.
    const auto run = [&](const std::string& call) {
        return LuaTest::Eval<std::string>(
            env, "local b = Host.ByteBuffer(8) return show(" + call + ", b)");
    };
    // With no buffer, or nil, the answer is the length 6. With a buffer alone the whole file is
    // read to its start. Offset 2 and count 3 give "..abc...", and offset 8 with count 0 is an
    // empty range at the very end, which is valid and answers 0.
    const std::pair<std::string, std::string> reads[] = {
        {"('Config/a.bytes')", "6|........"},
        {"('Config/a.bytes', nil, 0, 0)", "6|........"},
        {"('Config/a.bytes', b)", "6|abcdef.."},
        {"('Config/a.bytes', b, 1, 6)", "6|.abcdef."},
        {"('Config/a.bytes', b, 2, 3)", "3|..abc..."},
        {"('Config/a.bytes', b, 8, 0)", "0|........"},
    };
    // The range must lie inside the 8 bytes: 4 plus 5 makes 9 and is too long, and offset 9 is
    // past the end even for an empty range. The largest 32-bit count must be refused as well, and
    // not wrap around in the sum.
    const std::pair<std::string, std::string> refused[] = {
        {"('Config/a.bytes', b, 4, 5)",
         "offset 4 and count 5 do not lie inside a buffer of 8 bytes"},
        {"('Config/a.bytes', b, 9)", "offset 9 and count 0 do not lie inside"},
        {"('Config/a.bytes', b, -1, 2)", "offset -1 and count 2 do not lie inside"},
        {"('Config/a.bytes', b, 0, -1)", "offset 0 and count -1 do not lie inside"},
        {"('Config/a.bytes', b, 0, 2147483647)", "count 2147483647 do not lie inside"},
        {"('Config/a.bytes', {}, 0, 1)", "bad argument #2"},
        {"('Config/a.bytes', fs, 0, 1)", "bad argument #2"},
    };
    // The three read methods must treat their arguments alike, so the same two tables are run for
    // each.
    for (const std::string member :
         {"ReadAllBytes", "ReadAllBytesEx", "ReadAllBytesFromLocalPathType"}) {
        for (const auto& [args, expected] : reads)
            EXPECT_EQ(run("fs:" + member + args), expected) << member << args;
        for (const auto& [args, text] : refused) {
            const std::string error = ErrorOf("local b = Host.ByteBuffer(8) fs:" + member + args);
            // The error also has to name the method that was called, so a script's author can find
            // the bad call.
            EXPECT_NE(error.find("Framework.FileSystem." + member + ": "), std::string::npos)
                << member << args << ": " << error;
            EXPECT_NE(error.find(text), std::string::npos) << member << args << ": " << error;
        }
    }
    // A file that is not there still answers its failure; a bad range is
    // refused before anything is looked up.
    EXPECT_EQ(run("fs:ReadAllBytesEx('nope', b)"), "-1|........");
    // The dots show that a failed read leaves the buffer as it was.
    EXPECT_EQ(run("fs:ReadAllBytesFromLocalPathType('nope', b)"), "-1|........");
    EXPECT_NE(ErrorOf("fs:ReadAllBytesEx('nope', Host.ByteBuffer(2), 0, 3)")
                  .find("offset 0 and count 3 do not lie inside a buffer of 2 bytes"),
              std::string::npos);
}

TEST_F(FileSystemBindingsTest, ScriptsCanPurgeAndRemakeTheInstance) {
    FileSystemFixture::WriteCatalogue(files.package(), {{.name = "a"}});
    // Despite its name, gone holds what HasInstance answers after the destroy, so false is
    // expected. The instance made by CreateInstance has not been initialized and has no catalogue
    // yet. HasInstance is asked again after Purge without touching FileSystem.Instance, which
    // would make a new one.
    const auto results = env.DoString(R"(
        local FileSystem = Host.Framework.FileSystem
        FileSystem.Instance:Initialize()
        FileSystem.DestroyInstance()
        local gone = FileSystem.HasInstance()
        FileSystem.CreateInstance()
        local remade = FileSystem.HasInstance()
        local fresh = FileSystem.Instance:GetFileDatabase()
        FileSystem.Instance:Purge()
        return gone, remade, fresh, FileSystem.HasInstance()
    )");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_FALSE(results[0].As<bool>());
    EXPECT_TRUE(results[1].As<bool>());
    // A null catalogue reaches Lua as nil, so a script can test for it directly.
    EXPECT_TRUE(results[2].IsNil());
    EXPECT_FALSE(results[3].As<bool>());
}

}  // namespace
