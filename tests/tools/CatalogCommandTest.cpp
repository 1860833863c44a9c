/*
 * Runs WriteCatalog on a temporary folder and checks the two files it leaves there: files.csv,
 * compared as text, and files.dbx, loaded back through FileDatabase. SetUp resets the engine and
 * makes the folder afresh and TearDown deletes it, so a test begins with nothing but an empty sub
 * folder. A path that is missing or is a plain file must throw.
 */
#include "CatalogCommand.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "files/FileDatabase.h"

namespace fs = std::filesystem;

namespace {

class CatalogCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Debug::SetOutputEnabled(false);
        Orvel::Engine::Reset();
        // The process id keeps test processes that run side by side out of each other's folder.
        root = fs::temp_directory_path() / ("catalogcmd_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "sub");
    }
    void TearDown() override {
        Orvel::Engine::Reset();
        fs::remove_all(root);
    }
    static std::string ReadText(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path root;
};

TEST_F(CatalogCommandTest, WritesDatabaseAndListingIntoTheFolder) {
    std::ofstream(root / "sub" / "abc.txt", std::ios::binary) << "abc";
    EXPECT_EQ(1u, Tools::WriteCatalog(root).files);
    // The name is relative to root with forward slashes, followed by the upper-case MD5 of "abc";
    // the 3 is its length.
    EXPECT_EQ("\"sub/abc.txt\",900150983CD24FB0D6963F7D28E17F72,None,3,3 byte\n",
              ReadText(root / "files.csv"));
    FileDatabase db;
    ASSERT_TRUE(db.LoadFromFile((root / "files.dbx").string()));
    EXPECT_TRUE(db.FileDescriptions().Contains("sub/abc.txt"));

    // A second run lists the same files: its own outputs are not data files.
    const std::string csv = ReadText(root / "files.csv");
    EXPECT_EQ(1u, Tools::WriteCatalog(root).files);
    EXPECT_EQ(csv, ReadText(root / "files.csv"));
}

TEST_F(CatalogCommandTest, NotAFolderWritesNothing) {
    EXPECT_THROW(Tools::WriteCatalog(root / "missing"), std::runtime_error);
    EXPECT_FALSE(fs::exists(root / "missing"));
    std::ofstream(root / "file", std::ios::binary) << "abc";
    EXPECT_THROW(Tools::WriteCatalog(root / "file"), std::runtime_error);
}

}  // namespace
