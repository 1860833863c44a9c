/*
 * Builds a package from a plain content folder, one without package.json, and checks that scripts
 * under LuaScripts/Lua come out encoded with ".bytes" added while other files are copied as they
 * are. SetUp clears the temporary folder and sets the script key that both the build and the
 * test's decoding rely on. A source folder that does not exist must throw.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "PackageBuilder.h"
#include "native/NativeLibrary.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& p, const std::string& text) {
    // An ofstream does not create missing folders; without this the write would fail silently.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class PackageBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("pkgbuild_" + std::to_string(::getpid()));
        fs::remove_all(root);
        Native::SetScriptKey("test-key");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(PackageBuilderTest, EncodesScriptsAndCopiesEverythingElse) {
    const std::string script = "return { answer = 42 }\n";
    WriteText(root / "src/LuaScripts/Lua/a/b.lua", script);
    WriteText(root / "src/config/table.bin", "raw");
    WriteText(root / "src/notes.lua", "not a packaged script");

    const auto report = Tools::BuildPackage(root / "src", root / "out");

    EXPECT_EQ(report.scripts, 1);
    // table.bin and notes.lua: a .lua file outside LuaScripts/Lua counts as an ordinary file.
    EXPECT_EQ(report.files, 2);
    std::string encoded = ReadText(root / "out/LuaScripts/Lua/a/b.lua.bytes");
    // Encoding keeps the length, which is why the text can be decoded in place below.
    ASSERT_EQ(encoded.size(), script.size());
    EXPECT_NE(encoded, script);
    Native::DecodeBytes("LuaScripts/Lua/a/b.lua.bytes", reinterpret_cast<uint8_t*>(encoded.data()),
                        static_cast<int32_t>(encoded.size()));
    EXPECT_EQ(encoded, script);
    EXPECT_EQ(ReadText(root / "out/config/table.bin"), "raw");
    EXPECT_EQ(ReadText(root / "out/notes.lua"), "not a packaged script");
}

TEST_F(PackageBuilderTest, MissingSourceIsAClearError) {
    EXPECT_THROW(Tools::BuildPackage(root / "nowhere", root / "out"), std::runtime_error);
}

}  // namespace
