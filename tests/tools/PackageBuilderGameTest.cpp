// Game folders (SRC/package.json): the whole package built in one go, the
// patch it ships, and OUT left as it was when anything fails.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PackageBuilder.h"
#include "TableWriter.h"
#include "core/Singleton.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "files/FileDatabase.h"
#include "files/FileSystem.h"
#include "files/FileSystemFixture.h"
#include "files/MD5Utils.h"
#include "files/ScratchDir.h"
#include "files/update/GameUpdateMgr.h"
#include "files/update/UpdateVersion.h"
#include "native/NativeLibrary.h"

namespace fs = std::filesystem;

namespace {

// The overlay is a path relative to the game folder: "next" lies inside it, while a later test
// uses "../v2".
constexpr const char* kLayout =
    R"({"version": "1.0.0", "patch": {"version": "1.0.1", "overlay": "next"}})";
constexpr const char* kMainV1 = "print('version 1')\n";
// Differs from version 1 in length as well as in text, so a read that mixed the old size with the
// new file would not match.
constexpr const char* kMainV2 = "print('version 2, a little longer')\n";
constexpr const char* kHelper = "return { helper = true }\n";

// Only the gold value varies, so Table(100) and Table(250) differ in a single cell and serve as
// the table before and after the patch.
std::string Table(int gold) {
    return R"({"name": "settings", "fields": [{"name": "key", "type": "STRING"},
               {"name": "value", "type": "INT"}], "primaryKey": "key",
               "rows": [["start_gold", )" +
           std::to_string(gold) + R"(], ["max_marches", 2]]})";
}

// The expected bytes come from TableWriter itself. Comparisons with them show that the right table
// reached the right place; they do not pin down the binary format.
std::string TableBytes(int gold) {
    const auto bytes = Tools::TableWriter::WriteJson(Table(gold));
    return {bytes.begin(), bytes.end()};
}

// Takes the bytes by value because DecodeBytes works in place and the caller's copy must stay as
// it was. Callers pass a full path or a bare module name, and both have to give back the script
// text.
std::string Decoded(const std::string& name, std::string bytes) {
    Native::DecodeBytes(name.c_str(), reinterpret_cast<uint8_t*>(bytes.data()),
                        static_cast<int32_t>(bytes.size()));
    return bytes;
}

// Every file a folder holds, relative to it.
std::vector<std::string> Listing(const fs::path& folder) {
    // Directory iteration has no set order, so the names are sorted before they are returned and
    // can be compared with a literal list.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// The names directly in a folder, folders among them.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    // Does not descend, so a working folder or file left beside OUT shows up here as one extra
    // name.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Every test gets a complete game folder under source() and builds into out(). OUT sits alone in
// its parent folder, which lets Entries(dir / "out") prove that a build left nothing beside it.
class PackageBuilderGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Engine::Reset();
        // The build encodes scripts with this key and Decoded reverses it with the same one, so it
        // is set before either runs.
        Native::SetScriptKey("game-test-key");
        // A game folder with one of everything and a patch that changes a
        // script and a table.
        dir.Write("game/package.json", kLayout);
        dir.Write("game/content/LuaScripts/Lua/main.lua", kMainV1);
        dir.Write("game/content/LuaScripts/Lua/lib/helper.lua", kHelper);
        dir.Write("game/content/Movie/intro.mp4", "video");
        dir.Write("game/tables/settings.json", Table(100));
        dir.Write("game/bundles/ui/Assets/Text/hello.txt", "hello");
        // The overlay holds only the files that change. helper.lua and intro.mp4 are absent from
        // it and must reach the next version from the base package.
        dir.Write("game/next/content/LuaScripts/Lua/main.lua", kMainV2);
        dir.Write("game/next/tables/settings.json", Table(250));
    }
    void TearDown() override { Orvel::Engine::Reset(); }

    fs::path source() const { return dir / "game"; }
    fs::path out() const { return dir / "out/package"; }
    Tools::PackageReport Build() { return Tools::BuildPackage(source(), out()); }

    ScratchDir dir{"package-game"};
};

TEST_F(PackageBuilderGameTest, BuildsScriptsTablesBundlesVersionAndCatalogueLast) {
    const auto report = Build();
    EXPECT_EQ(report.scripts, 3);  // main, helper, patch_offer
    EXPECT_EQ(report.tables, 1);
    EXPECT_EQ(report.assets, 1u);
    ASSERT_TRUE(report.patch);

    EXPECT_EQ(Decoded("LuaScripts/Lua/main.lua.bytes",
                      ScratchDir::Read(out() / "LuaScripts/Lua/main.lua.bytes")),
              kMainV1);
    EXPECT_EQ(ScratchDir::Read(out() / "Config/settings.bytes"), TableBytes(100));
    const auto version =
        UpdateVersion::FromJson(ScratchDir::Read(out() / "resVersion/resversion.json"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->Compare(UpdateVersion("1.0.0")), 0);

    // The catalogue lists every file of the package with its digest,
    // the shipped patch among them.
    FileDatabase catalogue;
    catalogue.LoadFromFile((out() / "files.dbx").string());
    size_t listed = 0;
    for (const std::string& name : Listing(out())) {
        // The catalogue does not list itself or its text form, so these two names are left out of
        // the count as well.
        if (name == "files.dbx" || name == "files.csv") continue;
        const auto entry = catalogue.FileDescriptions().Find(name);
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(entry->MD5, Framework::MD5Utils::GetFileMD5((out() / name).string())) << name;
        ++listed;
    }
    // The loop shows that each file on disk is listed; equal counts show that the catalogue names
    // nothing beyond them.
    EXPECT_EQ(catalogue.FileDescriptions().size(), listed);
    EXPECT_TRUE(fs::is_regular_file(out() / "files.csv"));
    EXPECT_TRUE(catalogue.FileDescriptions().Find(Tools::kShippedPatchArchive));
    EXPECT_TRUE(
        catalogue.FileDescriptions().Find(std::string(Tools::kShippedPatchOffer) + ".bytes"));
    // Nothing of the build is left beside OUT.
    EXPECT_EQ(Entries(dir / "out"), std::vector<std::string>{"package"});
}

TEST_F(PackageBuilderGameTest, TheShippedPatchTurnsThePackageIntoTheNextVersion) {
    Build();
    FileSystemFixture files;
    // The built package takes the place of the installed one, so the patch is applied to exactly
    // what the build shipped.
    fs::copy(out(), files.package(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    // What the scripts learn from the offer module, checked as they check it.
    const std::string offer =
        Decoded("patch_offer",
                ScratchDir::Read(out() / (std::string(Tools::kShippedPatchOffer) + ".bytes")));
    std::smatch found;
    // Group 1 captures the 32 upper-case hex digits of the MD5 and group 2 the size in bytes. Both
    // are used below to validate the archive, so a wrong offer fails there even if it has the
    // right form.
    ASSERT_TRUE(std::regex_search(
        offer, found,
        std::regex(
            R"re(version = "1\.0\.1", archive = "Patch/updating\.zip", md5 = "([0-9A-F]{32})", size = (\d+) )re")))
        << offer;
    const std::string archive = files.data() + "/Updating/updating.zip";
    fs::create_directories(fs::path(archive).parent_path());
    // The archive is taken out of the package and placed in the data folder, where the update
    // works on it. copy_file does not create folders, hence the create_directories before it.
    fs::copy_file(out() / Tools::kShippedPatchArchive, archive);
    const auto updates = Singleton<GameUpdateMgr>::Instance();
    EXPECT_TRUE(updates->IsPatchFileValid(archive, found[1], std::stoull(found[2])));

    const std::string unpacked = files.data() + "/Updating/updating";
    const std::string tree = GameUpdateMgr::DataTreeOf(archive);
    // From here each step needs the one before: unpacking fills the tree, the catalogue is read
    // from the tree, the merge follows the catalogue, and the copy moves the merged files to the
    // patch folder. ASSERT stops the test at the first failure because going on would use missing
    // results.
    ASSERT_TRUE(updates->UncompressPatch(archive, unpacked).result);
    const auto catalog = updates->ReadHotFixCatalog(tree);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->from, "1.0.0");
    EXPECT_EQ(catalog->to, "1.0.1");
    ASSERT_TRUE(updates->GenerateFilesToMerge(tree, *catalog).result);
    ASSERT_TRUE(updates->CopyMergedFilesToHotfix(tree, files.patch()).result);
    Singleton<GameUpdateMgr>::DestroyInstance();

    const auto fileSystem = Singleton<Framework::FileSystem>::Instance();
    // Initialised only once the patch folder is filled, so that the reads below see the package
    // with the patch applied.
    ASSERT_TRUE(fileSystem->Initialize());
    const auto read = [&](const std::string& name) {
        // The first call passes an empty buffer to learn the length. A negative result is clamped
        // to 0, because cast to size_t it would become an enormous string size. The second call
        // must then fill exactly that many bytes, so a file that could not be read is reported by
        // name.
        std::string bytes(
            static_cast<size_t>(std::max(fileSystem->ReadAllBytes(name, {}, 0, 0), 0)), '\0');
        const auto span = std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(fileSystem->ReadAllBytes(name, span, 0, static_cast<int32_t>(bytes.size())),
                  static_cast<int32_t>(bytes.size()))
            << name;
        return bytes;
    };
    EXPECT_EQ(Decoded("main", read("LuaScripts/Lua/main.lua.bytes")), kMainV2);
    // Not in the overlay, so this read has to fall back to the untouched file of the package.
    EXPECT_EQ(Decoded("helper", read("LuaScripts/Lua/lib/helper.lua.bytes")), kHelper);
    EXPECT_EQ(read("Config/settings.bytes"), TableBytes(250));
    const auto version = UpdateVersion::FromJson(read("resVersion/resversion.json"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->Version, "1.0.1");
    EXPECT_EQ(read("Movie/intro.mp4"), "video");
}

TEST_F(PackageBuilderGameTest, AFailureLeavesOutAsItWas) {
    // Each case overwrites or adds one file in a good game folder, so that file alone accounts for
    // the failure.
    struct Case {
        const char* what;
        const char* file;
        const char* content;
    };
    const Case cases[] = {
        {"a layout that is not JSON", "package.json", "{ version"},
        {"an unknown layout key", "package.json", R"({"version": "1.0.0", "name": "x"})"},
        {"a version of two parts", "package.json", R"({"version": "1.0"})"},
        {"a patch no newer than the package", "package.json",
         R"({"version": "1.0.1", "patch": {"version": "1.0.1", "overlay": "next"}})"},
        {"a missing overlay", "package.json",
         R"({"version": "1.0.0", "patch": {"version": "1.0.1", "overlay": "nowhere"}})"},
        {"a broken table description", "tables/settings.json", R"({"name": "t", "fields": []})"},
        {"an overlay with bundles", "next/bundles/ui/Assets/x.txt", "x"},
        {"an asset of no known type", "bundles/ui/Assets/x.exe", "x"},
    };
    dir.Write("out/package/old.txt", "the earlier package");
    // The catalogue marks OUT as an earlier package that may be replaced. Without it the build
    // could refuse OUT itself and the broken input would never be put to the test.
    dir.Write("out/package/files.dbx", "its catalogue");
    const fs::path broken = dir / "broken";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one case's damage out of the next.
        fs::remove_all(broken);
        fs::copy(source(), broken, fs::copy_options::recursive);
        dir.Write("broken/" + std::string(c.file), c.content);
        // The cases fail in different places, JSON parsing among them, so any standard exception
        // is accepted here.
        EXPECT_THROW(Tools::BuildPackage(broken, out()), std::exception);
        EXPECT_EQ(Entries(dir / "out"), std::vector<std::string>{"package"});
        // Both names must survive and no new one may appear, so a build that had begun to write
        // into OUT would be noticed.
        EXPECT_EQ(Listing(out()), (std::vector<std::string>{"files.dbx", "old.txt"}));
    }
    // A sound folder's build replaces the earlier package whole.
    Build();
    EXPECT_FALSE(fs::exists(out() / "old.txt"));
    EXPECT_TRUE(fs::exists(out() / "files.dbx"));
}

TEST_F(PackageBuilderGameTest, OutMayNeitherLieInsideTheSourcesNorHoldThem) {
    // Each OUT looks like an earlier package, so only the overlap can stop it.
    dir.Write("files.dbx", "a catalogue");
    dir.Write("game/files.dbx", "a catalogue");
    dir.Write("game/content/built/files.dbx", "a catalogue");
    // The three outputs cover each way to overlap: OUT inside the sources, OUT equal to them, and
    // OUT as a folder that holds them.
    for (const fs::path& output : {source() / "content/built", source(), dir.path()}) {
        SCOPED_TRACE(output.string());
        EXPECT_THROW(Tools::BuildPackage(source(), output), std::runtime_error);
        // The marker file is still there with its text, so the refusal came before OUT was
        // cleared.
        EXPECT_EQ(ScratchDir::Read(output / "files.dbx"), "a catalogue");
    }
    EXPECT_EQ(ScratchDir::Read(source() / "content/LuaScripts/Lua/main.lua"), kMainV1);

    // Nor the patch's overlay, which may lie outside the game folder.
    fs::rename(source() / "next", dir / "v2");
    dir.Write("game/package.json",
              R"({"version": "1.0.0", "patch": {"version": "1.0.1", "overlay": "../v2"}})");
    EXPECT_THROW(Tools::BuildPackage(source(), dir / "v2/content/built"), std::runtime_error);
    EXPECT_EQ(Listing(dir / "v2"), (std::vector<std::string>{"content/LuaScripts/Lua/main.lua",
                                                             "tables/settings.json"}));
    // The same layout builds once OUT lies elsewhere, which shows that an overlay outside the game
    // folder is allowed and only the overlap was refused.
    EXPECT_TRUE(Build().patch);
}

// A build replaces OUT whole, so a mistyped OUT must not be taken for a
// package and deleted with everything in it.
TEST_F(PackageBuilderGameTest, OnlyAnEarlierPackageIsReplaced) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool replaced;
    };
    // An encoded .lua.bytes script or a files.dbx is enough for OUT to count as a package. A plain
    // .lua under LuaScripts/Lua rules that out even beside a catalogue, since it means somebody's
    // sources would be deleted.
    const Case cases[] = {
        {"an earlier package", {"LuaScripts/Lua/main.lua.bytes", "files.dbx"}, true},
        {"an earlier build of a content folder", {"LuaScripts/Lua/main.lua.bytes"}, true},
        {"a folder of other files", {"notes.txt"}, false},
        {"a content folder of script sources", {"LuaScripts/Lua/main.lua"}, false},
        {"script sources beside a catalogue", {"LuaScripts/Lua/lib/util.lua", "files.dbx"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out());
        for (const std::string& name : c.files) dir.Write("out/package/" + name, "earlier");
        if (!c.replaced) {
            EXPECT_THROW(Build(), std::runtime_error);
            // Listing sorts by byte value, so files in a refused case must be written in that
            // order: "LuaScripts/..." comes before "files.dbx" because capitals sort first.
            EXPECT_EQ(Listing(out()), c.files);
            continue;
        }
        Build();
        // The names in the replaced cases are ones the new build writes too, so the old text must
        // be gone from them.
        for (const std::string& name : c.files)
            EXPECT_NE(ScratchDir::Read(out() / name), "earlier");
        EXPECT_TRUE(fs::exists(out() / "resVersion/resversion.json"));
    }
}

}  // namespace
