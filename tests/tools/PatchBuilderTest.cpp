/*
 * Builds patches between two small package folders and inspects the resulting zip: its entries,
 * its hotfix_catalog.json and the files.dbx it carries. Packages writes both folders and then
 * catalogues them, since BuildPatch compares each folder with its files.dbx and refuses one that
 * has changed since. The tests read the archive back through ZipReader and, for a diff, apply it
 * to the old file to get the new one. Bad input must throw and leave an earlier archive untouched.
 */
#include "PatchBuilder.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CatalogCommand.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/ZipArchive.h"
#include "files/FileDatabase.h"
#include "files/MD5Utils.h"
#include "files/ScratchDir.h"
#include "files/update/Bsdiff40.h"
#include "files/update/HotfixCatalog.h"

namespace fs = std::filesystem;

namespace {

using Change = FileDatabase::FileModifyType;

// A file of some kilobytes whose small edits travel as a ".diff".
std::string Big(char edit) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
    text[1000] = edit;
    return text;
}

class PatchBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Engine::Reset();
    }
    void TearDown() override { Orvel::Engine::Reset(); }

    std::string oldDir() const { return dir / "old"; }
    std::string newDir() const { return dir / "new"; }
    std::string out() const { return dir / "out/updating.zip"; }

    // The two package folders, catalogued as the package build does.
    void Packages(const std::map<std::string, std::string>& before,
                  const std::map<std::string, std::string>& after) {
        for (const auto& [name, text] : before) dir.Write("old/" + name, text);
        for (const auto& [name, text] : after) dir.Write("new/" + name, text);
        // The loops create no out folder, and no old or new folder when their map is empty, so all
        // three are asked for here.
        dir.Folder("old");
        dir.Folder("new");
        dir.Folder("out");
        // Cataloguing comes last because the digests must cover the final content. A file written
        // afterwards makes BuildPatch refuse the folder, which the bad-package cases use on
        // purpose.
        Tools::WriteCatalog(oldDir());
        Tools::WriteCatalog(newDir());
    }
    // The standard pair: one file of each kind of change and one unchanged.
    void EveryChange() {
        Packages({{"keep.txt", "same"},
                  {"Config/big.bytes", Big('a')},
                  {"small.txt", "short"},
                  {"gone/old.txt", "bye"}},
                 {{"keep.txt", "same"},
                  {"Config/big.bytes", Big('b')},
                  {"small.txt", "rewritten entirely"},
                  {"LuaScripts/Lua/new.lua.bytes", "added"}});
    }

    static std::string Entry(const Orvel::ZipReader& zip, const std::string& name) {
        const auto index = zip.Find(name);
        // A missing entry gives a text that says so instead of an empty string, so it cannot pass
        // for an entry of zero bytes and the failed comparison shows its name.
        if (!index) return "<missing " + name + ">";
        const auto bytes = zip.Read(*index);
        return {bytes.begin(), bytes.end()};
    }
    static std::vector<std::string> Names(const Orvel::ZipReader& zip) {
        std::vector<std::string> names;
        // Keeps the order of the archive, so comparisons check the order of entries as well as
        // their names.
        for (size_t i = 0; i < zip.EntryCount(); ++i) names.push_back(zip.Entry(i).name);
        return names;
    }
    static std::string Md5(const std::string& text) { return Framework::MD5Utils::GetMD5(text); }

    ScratchDir dir{"patch-builder"};
};

TEST_F(PatchBuilderTest, ListsEveryChangeAndShipsWhatTheDeviceNeeds) {
    EveryChange();
    const auto report = Tools::BuildPatch(oldDir(), newDir(), out());
    EXPECT_EQ(1u, report.added);
    EXPECT_EQ(2u, report.modified);
    // Diffs are a part of the modified files, not a count beside them: big.bytes and small.txt are
    // both modified, and only big.bytes travels as a diff.
    EXPECT_EQ(1u, report.diffs);
    EXPECT_EQ(1u, report.deleted);
    EXPECT_EQ(Framework::MD5Utils::GetFileMD5(out()), report.md5);
    EXPECT_EQ(fs::file_size(out()), report.size);

    const auto zip = Orvel::ZipReader::Open(out());
    // The catalogue of changes comes first and files.dbx last. keep.txt and gone/old.txt have no
    // entry, since an unchanged or deleted file has no content to send.
    EXPECT_EQ(
        (std::vector<std::string>{"hotfix_catalog.json", "StreamingAssets/Config/big.bytes.diff",
                                  "StreamingAssets/LuaScripts/Lua/new.lua.bytes",
                                  "StreamingAssets/small.txt", "StreamingAssets/files.dbx"}),
        Names(zip));
    const auto catalog = HotfixCatalog::FromJson(Entry(zip, "hotfix_catalog.json"));
    ASSERT_TRUE(catalog);
    using Row = std::tuple<std::string, std::string, std::optional<std::string>,
                           std::optional<std::string>, int32_t>;
    std::vector<Row> rows;
    for (const auto& f : catalog->files)
        rows.emplace_back(*f->file, *f->op, f->md5, f->src_md5, f->size);
    // This is the catalogue inside the archive. Its own digest goes into its row, whereas to_hash
    // further down is the digest of the new package's files.dbx.
    const std::string dbx = Entry(zip, "StreamingAssets/files.dbx");
    const std::string oldDbx = ScratchDir::Read(oldDir() + "/files.dbx");
    // Sizes and digests describe the finished file, not what travels: big.bytes has its full size
    // although only a diff is shipped. An added file has no source digest, and a deleted one has
    // neither digest and size 0. Rows are in byte order of their names, capitals first, with
    // files.dbx after them.
    EXPECT_EQ((std::vector<Row>{
                  {"Config/big.bytes", "M", Md5(Big('b')), Md5(Big('a')),
                   static_cast<int32_t>(Big('b').size())},
                  {"LuaScripts/Lua/new.lua.bytes", "A", Md5("added"), std::nullopt, 5},
                  {"gone/old.txt", "D", std::nullopt, std::nullopt, 0},
                  {"small.txt", "M", Md5("rewritten entirely"), Md5("short"), 18},
                  {"files.dbx", "M", Md5(dbx), Md5(oldDbx), static_cast<int32_t>(dbx.size())},
              }),
              rows);
    EXPECT_EQ(Md5(oldDbx), catalog->from_hash);
    EXPECT_EQ(Md5(ScratchDir::Read(newDir() + "/files.dbx")), catalog->to_hash);

    // Whole files as they are; the diff rebuilds the new file from the old one.
    EXPECT_EQ("added", Entry(zip, "StreamingAssets/LuaScripts/Lua/new.lua.bytes"));
    EXPECT_EQ("rewritten entirely", Entry(zip, "StreamingAssets/small.txt"));
    const std::string diff = Entry(zip, "StreamingAssets/Config/big.bytes.diff");
    const std::string before = Big('a');
    const auto rebuilt =
        Bsdiff40::Apply(std::span(reinterpret_cast<const uint8_t*>(before.data()), before.size()),
                        std::span(reinterpret_cast<const uint8_t*>(diff.data()), diff.size()));
    EXPECT_EQ(Big('b'), std::string(rebuilt.begin(), rebuilt.end()));
}

TEST_F(PatchBuilderTest, AppliedCatalogueSendsEveryReadOfAPatchedFileToThePatchFolder) {
    EveryChange();
    Tools::BuildPatch(oldDir(), newDir(), out());
    const auto zip = Orvel::ZipReader::Open(out());
    const auto bytes = zip.Read(*zip.Find("StreamingAssets/files.dbx"));
    FileDatabase applied;
    // The shipped files.dbx is a complete catalogue and not a list of changes: keep.txt is in it
    // with None, and the deleted file is simply absent. IsPatch is therefore false.
    ASSERT_TRUE(applied.LoadFromStream(std::span<const uint8_t>(bytes)));
    EXPECT_FALSE(applied.IsPatch);
    std::map<std::string, std::pair<Change, std::string>> entries;
    // Keyed by name, so the order in which the database lists its entries does not matter.
    for (const auto& e : applied.FileDescriptions()) entries[e->Name] = {e->ModifyType, *e->MD5};
    EXPECT_EQ((std::map<std::string, std::pair<Change, std::string>>{
                  {"Config/big.bytes", {Change::Modify, Md5(Big('b'))}},
                  {"LuaScripts/Lua/new.lua.bytes", {Change::Add, Md5("added")}},
                  {"keep.txt", {Change::None, Md5("same")}},
                  {"small.txt", {Change::Modify, Md5("rewritten entirely")}},
              }),
              entries);
}

TEST_F(PatchBuilderTest, FileNamesReachBsdiffAsArgumentsNotThroughAShell) {
    // Quotes, semicolons, $( ) and backticks are all legal in a POSIX file name, and each means
    // something to a shell.
    const std::string odd = "odd 'name'; touch pwned; $(touch pwned2) `x`.bytes";
    Packages({{odd, Big('a')}}, {{odd, Big('b')}});
    const auto report = Tools::BuildPatch(oldDir(), newDir(), out());
    // One diff proves that the file went through bsdiff; shipped whole, it would not test the
    // arguments at all.
    EXPECT_EQ(1u, report.diffs);
    const auto zip = Orvel::ZipReader::Open(out());
    EXPECT_TRUE(zip.Find("StreamingAssets/" + odd + ".diff"));
    // A shell would have run the touches in the working folder.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
}

TEST_F(PatchBuilderTest, FilesThatBecomeOrWereEmptyTravelWhole) {
    Packages({{"was-empty.bytes", ""}, {"becomes-empty.bytes", Big('a')}},
             {{"was-empty.bytes", Big('a')}, {"becomes-empty.bytes", ""}});
    const auto report = Tools::BuildPatch(oldDir(), newDir(), out());
    EXPECT_EQ(2u, report.modified);
    // Big('a') is large enough for a diff in the other tests, so here it is the empty side that
    // makes both files travel whole. They still count as modified.
    EXPECT_EQ(0u, report.diffs);
    const auto zip = Orvel::ZipReader::Open(out());
    EXPECT_EQ(Big('a'), Entry(zip, "StreamingAssets/was-empty.bytes"));
    // The entry must exist with no bytes; were it left out, Entry would return its missing text.
    EXPECT_EQ("", Entry(zip, "StreamingAssets/becomes-empty.bytes"));
}

TEST_F(PatchBuilderTest, IdenticalPackagesGiveAPatchOfTheCatalogueAlone) {
    Packages({{"a.txt", "A"}}, {{"a.txt", "A"}});
    const auto report = Tools::BuildPatch(oldDir(), newDir(), out());
    // The counts are unsigned and cannot cancel out, so a sum of 0 means that each is 0.
    EXPECT_EQ(0u, report.added + report.modified + report.deleted);
    const auto zip = Orvel::ZipReader::Open(out());
    const auto catalog = HotfixCatalog::FromJson(Entry(zip, "hotfix_catalog.json"));
    ASSERT_EQ(1u, catalog->files.size());
    EXPECT_EQ("files.dbx", catalog->files[0]->file);
}

// Each bad input names its problem and leaves an earlier archive alone.
TEST_F(PatchBuilderTest, BadPackagesAreRefusedAndLoseNothing) {
    struct Case {
        std::string name;
        // Damages the folders after they have been catalogued, which is what makes the edited and
        // the late file disagree with files.dbx.
        std::function<void(const ScratchDir&)> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing old folder", [](const ScratchDir& d) { fs::remove_all(d / "old"); },
         "is not a folder"},
        {"new without catalogue", [](const ScratchDir& d) { fs::remove(d / "new/files.dbx"); },
         "has no files.dbx"},
        {"file changed after cataloguing",
         [](const ScratchDir& d) { d.Write("new/small.txt", "edited later"); },
         "does not match small.txt"},
        {"file added after cataloguing", [](const ScratchDir& d) { d.Write("old/late.txt", "x"); },
         "does not match late.txt"},
        {"catalogue that does not parse",
         [](const ScratchDir& d) { d.Write("old/files.dbx", "garbage"); }, "files.dbx: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything is rebuilt for each case, so that the message comes from this case's damage
        // and not from an earlier one.
        fs::remove_all(dir.path());
        EveryChange();
        dir.Write("out/updating.zip", "earlier archive");
        c.spoil(dir);
        try {
            Tools::BuildPatch(oldDir(), newDir(), out());
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            // Only a part of the message is compared, and a mismatch prints the whole of it. An
            // exception of another type is not caught here and fails the test.
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message)) << e.what();
        }
        EXPECT_EQ("earlier archive", ScratchDir::Read(out()));
        // The earlier archive must be the only entry, so a half-written temporary file beside it
        // would be caught.
        EXPECT_EQ(1, std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()));
    }
}

}  // namespace
