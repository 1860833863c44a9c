// "hotfix_catalog.json": reading, writing, and refusing what is not a catalog.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/ScratchDir.h"
#include "files/update/HotfixCatalog.h"

namespace {

// Checks the catalog's JSON form in both directions: what is read, what is refused, and what a
// write leaves on disk. This sample is the input of the reading tests and the old content in the
// writing tests. It is laid out exactly as ToJson writes it, so a round trip can be compared as
// text. Its four entries include a repeated file name, digests that are null and digests that are
// empty strings, all of which must survive the trip.
const std::string kCatalog =
    R"({"from":"1.2.3","from_hash":"fh","to":"1.2.4","to_hash":"th","files":[)"
    R"({"file":"Lua/a.lua.bytes","op":"M","md5":"0123456789ABCDEF0123456789ABCDEF","src_md5":"FEDCBA9876543210FEDCBA9876543210","size":12},)"
    R"({"file":"aa/b.bundle","op":"A","md5":"00000000000000000000000000000000","src_md5":null,"size":0},)"
    R"({"file":"Lua/a.lua.bytes","op":"M","md5":null,"src_md5":null,"size":3},)"
    R"({"file":"old.txt","op":"D","md5":"","src_md5":"","size":0}]})";

// The names come in whatever order the file system gives, so this suits folders expected to hold a
// single entry.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(HotfixCatalogTest, ReadsEveryMember) {
    const auto catalog = HotfixCatalog::FromJson(kCatalog);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->from_hash, "fh");
    EXPECT_EQ(catalog->to_hash, "th");
    ASSERT_EQ(catalog->files.size(), 4u);
    EXPECT_EQ(catalog->files[0]->file, "Lua/a.lua.bytes");
    EXPECT_EQ(catalog->files[0]->src_md5, "FEDCBA9876543210FEDCBA9876543210");
    EXPECT_EQ(catalog->files[0]->size, 12);
    // A null digest is read as no value, while the "" of the last entry stays an empty string; the
    // round trip below would fail if the two were merged.
    EXPECT_EQ(catalog->files[1]->src_md5, std::nullopt);
    // Written back in field order, without whitespace, exactly as read.
    EXPECT_EQ(catalog->ToJson(), kCatalog);
}

TEST(HotfixCatalogTest, GetFileListWithOpMatchesExactlyAndKeepsOrder) {
    const auto catalog = HotfixCatalog::FromJson(kCatalog);
    // Entries 0 and 2 both have op "M" and the same name, and both are returned.
    EXPECT_EQ(catalog->GetFileListWithOp("M"),
              (std::vector<std::string>{"Lua/a.lua.bytes", "Lua/a.lua.bytes"}));
    EXPECT_EQ(catalog->GetFileListWithOp("D"), std::vector<std::string>{"old.txt"});
    // The match is case-sensitive, and an empty op is not a wildcard for all entries.
    EXPECT_TRUE(catalog->GetFileListWithOp("m").empty());
    EXPECT_TRUE(catalog->GetFileListWithOp("").empty());
}

TEST(HotfixCatalogTest, ANewCatalogHasNothingInIt) {
    HotfixCatalog catalog;
    // Unset members are written as null, but the file list is written as an empty array.
    EXPECT_EQ(catalog.ToJson(),
              R"({"from":null,"from_hash":null,"to":null,"to_hash":null,"files":[]})");
    EXPECT_TRUE(catalog.GetFileListWithOp("A").empty());
    // Members absent from the text are left without a value, so a catalog with nothing but "to" is
    // accepted.
    const auto read = HotfixCatalog::FromJson(R"({"to":"x"})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->from, std::nullopt);
    EXPECT_TRUE(read->files.empty());
}

TEST(HotfixCatalogTest, WritingOverALongerFileLeavesOnlyTheNewText) {
    ScratchDir dir("hotfix-catalog");
    // The old file is over 10000 bytes long; a write that did not cut it off would leave spaces
    // and the old catalog behind the short new text.
    const std::string path = dir.Write("hotfix_catalog.json", std::string(10000, ' ') + kCatalog);
    HotfixCatalog catalog;
    catalog.to_hash = "t";
    catalog.WriteToFile(path);
    EXPECT_EQ(ScratchDir::Read(path), catalog.ToJson());
    // A temporary file left beside the catalog would show up here as a second name.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"hotfix_catalog.json"});

    // Neither "new" nor "new/folder" exists yet, so the write has to create both.
    catalog.WriteToFile(dir / "new/folder/hotfix_catalog.json");
    EXPECT_EQ(HotfixCatalog::ReadFormFile(dir / "new/folder/hotfix_catalog.json")->to_hash, "t");
}

TEST(HotfixCatalogTest, AnEmptyFileIsNoneAndAMissingFileFails) {
    ScratchDir dir("hotfix-catalog");
    // An empty file gives a null pointer rather than an exception, so callers must check the
    // result as well as catch.
    EXPECT_EQ(HotfixCatalog::ReadFormFile(dir.Write("hotfix_catalog.json", "")), nullptr);
    EXPECT_THROW(HotfixCatalog::ReadFormFile(dir / "missing.json"),
                 std::filesystem::filesystem_error);
    // A folder in the file's place fails with the same exception type as a missing file.
    EXPECT_THROW(HotfixCatalog::ReadFormFile(dir.Folder("a-folder")),
                 std::filesystem::filesystem_error);
}

TEST(HotfixCatalogTest, AcceptsWhatTheStepsDecideLater) {
    // Lower-case digests fail the merge's exact comparison, unknown ops are
    // the copy step's to skip: neither is the reader's business.
    const auto catalog = HotfixCatalog::FromJson(
        R"({"files":[{"file":"a/b.c","op":"X","md5":"0123456789abcdef0123456789abcdef"},{"file":"a..b/..c"}]})");
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->files[0]->op, "X");
    // An entry without "op" is accepted and has no value, so GetFileListWithOp finds it under none
    // of the real ops.
    EXPECT_EQ(catalog->files[1]->op, std::nullopt);
}

TEST(HotfixCatalogTest, RefusesWhatIsNotACatalog) {
    // Each text breaks one rule. Sizes must be whole numbers from 0 to 2147483647, so 2147483648
    // is one too many. A digest that is present and not empty needs 32 hexadecimal digits: the
    // first one here has 31, the second has 32 characters but starts with X, Y and Z.
    const std::string bad[] = {
        "not json",
        "[]",
        R"({"files":{}})",
        R"({"files":[null]})",
        R"({"files":[1]})",
        R"({"from":3})",
        R"({"files":[{"file":7}]})",
        R"({"files":[{"op":true}]})",
        R"({"files":[{"size":-1}]})",
        R"({"files":[{"size":2147483648}]})",
        R"({"files":[{"size":"1"}]})",
        R"({"files":[{"size":1.5}]})",
        R"({"files":[{"md5":"0123456789ABCDEF0123456789ABCDE"}]})",
        R"({"files":[{"src_md5":"XYZ456789ABCDEF0123456789ABCDEF0"}]})",
    };
    for (const std::string& text : bad)
        EXPECT_THROW(HotfixCatalog::FromJson(text), std::invalid_argument) << text;
}

// A name leading outside is still a catalog: the reader delivers it as it
// is, and the merge and copy steps refuse it.
TEST(HotfixCatalogTest, ReadsNamesThatTheStepsRefuse) {
    // The last name is built with an explicit length of 3, because a plain C string would end at
    // the zero byte and turn into the valid name "a".
    const std::string names[] = {
        "",     "/etc/passwd", "..",    "../outside", "a/../../outside",
        "a/..", ".",           "sub/.", "sub/",       "a//b",
        "C:/x", "C:x",         "..\\x", "a\\b",       std::string("a\0b", 3),
    };
    for (const std::string& name : names) {
        // Building the text through the JSON library escapes the backslashes and the zero byte, so
        // the reader gets each name unchanged.
        const nlohmann::json text = {{"files", {{{"file", name}, {"op", "D"}}}}};
        const auto catalog = HotfixCatalog::FromJson(text.dump());
        ASSERT_TRUE(catalog) << name;
        ASSERT_EQ(catalog->files.size(), 1u);
        EXPECT_EQ(catalog->files[0]->file, name);
        EXPECT_FALSE(HotfixCatalog::IsSafeFileName(name)) << name;
    }
    // Dots count only when they make up a whole segment, so "a..b" and "..c" pass. A colon is
    // accepted in "a/b:c", but not right after a leading letter as in "C:x".
    for (const char* name : {"a", "Lua/a.lua.bytes", "a..b/..c", ".hidden/x", "a/b:c"})
        EXPECT_TRUE(HotfixCatalog::IsSafeFileName(name)) << name;
}

TEST(HotfixCatalogTest, WritesOnlyWhatItCanReadBack) {
    ScratchDir dir("hotfix-catalog");
    const std::string path = dir.Write("hotfix_catalog.json", kCatalog);
    // The unary plus turns each lambda into a plain function pointer; without it every lambda has
    // its own type and the list could not be deduced. "\xC3" is the first byte of a two-byte UTF-8
    // character without its second, so it is not valid text for JSON.
    for (auto spoil :
         {+[](HotfixFileDesc& e) { e.size = -1; }, +[](HotfixFileDesc& e) { e.file = "../x"; },
          +[](HotfixFileDesc& e) { e.op = "\xC3"; }, +[](HotfixFileDesc& e) { e.md5 = "abc"; },
          +[](HotfixFileDesc& e) { e.src_md5 = std::string(32, 'g'); },
          +[](HotfixFileDesc& e) { e.file = "."; }, +[](HotfixFileDesc& e) { e.file = "C:/x"; }}) {
        // A new catalog each round keeps the earlier spoiled fields out, so each exception belongs
        // to one field alone.
        HotfixCatalog catalog;
        catalog.files.push_back(std::make_shared<HotfixFileDesc>());
        spoil(*catalog.files[0]);
        EXPECT_THROW(catalog.WriteToFile(path), std::invalid_argument);
        // The check has to come before the file is touched: a refused write leaves the old catalog
        // byte for byte.
        EXPECT_EQ(ScratchDir::Read(path), kCatalog);
    }
}
