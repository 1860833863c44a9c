/*
 * Opens a bundle file directly and through an asset load, and pins down how a bad file is
 * reported. The fixture supplies an intact extra.bundle with its recorded CRC; a case's prepare
 * function then damages the file, and the test opens it with that CRC or with 0. The last test
 * takes the same kind of damage through Addressables, where it has to surface as a failed handle
 * rather than an exception.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/CatalogFixture.h"
#include "engine/TextAsset.h"
#include "engine/addressables/BundleFile.h"

using namespace Orvel;
using namespace Orvel::AddressableAssets;

namespace {

class BundleFileTest : public CatalogTest {
protected:
    // Reads the in-memory record, not catalog.json. An unknown name throws, since the lookup
    // yields a null JSON value.
    uint32_t CrcOf(const std::string& name) { return bundles_[name]["crc"].get<uint32_t>(); }
};

// What opening gives: the entry count, or which error.
struct OpenCase {
    const char* name;
    void (*prepare)(BundleFileTest&);  // turns aa/extra.bundle into the case's file
    bool withCrc;                      // the bundle's recorded CRC, else 0 (none)
    std::optional<size_t> entries;     // none: ZipError
};

void Keep(BundleFileTest&) {}
void MakeJunk(BundleFileTest& t) {
    t.Write("aa/extra.bundle", "not a zip at all");
    // Records the junk's own CRC, so a checksum mismatch cannot be what raises the error in
    // NotAZipWithItsCrc.
    t.bundles_["extra.bundle"]["crc"] = Crc32(CatalogTest::AsBytes("not a zip at all"));
}
void Remove(BundleFileTest& t) {
    std::filesystem::remove(t.BundlePath("extra.bundle"));
}
void MakeFolder(BundleFileTest& t) {
    // The file has to go first: a directory cannot be created under a name that a regular file
    // holds.
    Remove(t);
    std::filesystem::create_directory(t.BundlePath("extra.bundle"));
}

class BundleFileOpenTest : public BundleFileTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(BundleFileOpenTest, OpensABundleOrRaisesZipError) {
    const OpenCase& c = GetParam();
    c.prepare(*this);
    // Read after prepare, because MakeJunk changes the record. Remove and MakeFolder leave it
    // alone, so their cases pass the CRC of the bundle that used to be there.
    const uint32_t crc = c.withCrc ? CrcOf("extra.bundle") : 0;
    if (c.entries) {
        EXPECT_EQ(BundleFile::Open(BundlePath("extra.bundle"), crc).EntryCount(), *c.entries);
    } else {
        EXPECT_THROW(BundleFile::Open(BundlePath("extra.bundle"), crc), ZipError);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BundleFileOpenTest,
                         ::testing::Values(OpenCase{"RightCrc", Keep, true, 1},
                                           OpenCase{"NoCrc", Keep, false, 1},
                                           OpenCase{"NotAZipWithItsCrc", MakeJunk, true, {}},
                                           OpenCase{"NotAZipWithoutCrc", MakeJunk, false, {}},
                                           OpenCase{"MissingWithCrc", Remove, true, {}},
                                           OpenCase{"MissingWithoutCrc", Remove, false, {}},
                                           OpenCase{"FolderWithCrc", MakeFolder, true, {}},
                                           OpenCase{"FolderWithoutCrc", MakeFolder, false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BundleFileTest, AWrongCrcNamesBothCrcs) {
    const uint32_t crc = CrcOf("extra.bundle");
    try {
        (void)BundleFile::Open(BundlePath("extra.bundle"), crc ^ 1);
        FAIL() << "a wrong CRC was accepted";
    } catch (const BundleFile::CrcMismatch& e) {
        EXPECT_EQ(e.expected, crc ^ 1);
        EXPECT_EQ(e.found, crc);
    }
}

TEST_F(BundleFileTest, ABundlePathThatIsAFolderFailsTheLoad) {
    MakeFolder(*this);
    // The second pass loads again after the first failure was released, so it also shows that the
    // failure left nothing behind.
    for (bool sync : {false, true}) {
        auto handle = Addressables::LoadAssetAsync<TextAsset>("Assets/Text/extra.txt");
        if (sync)
            handle.WaitForCompletion();
        else
            Pump(handle);
        // Pump gives up after its frame limit without failing, so completion has to be asserted
        // here.
        ASSERT_TRUE(handle.IsDone());
        EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed);
        EXPECT_NE(
            handle.OperationExceptionText().find("bundle 'extra.bundle' cannot be opened from"),
            std::string::npos)
            << handle.OperationExceptionText();
        Addressables::Release(handle);
        ExpectAllReleased();
    }
}

}  // namespace
