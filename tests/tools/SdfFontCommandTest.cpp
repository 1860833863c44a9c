// `hosttool sdffont` and the bundle packer's handling of its fonts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "AddressablesBuilder.h"
#include "SdfFontCommand.h"
#include "engine/EngineFixture.h"
#include "engine/addressables/Addressables.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfSettings.h"
#include "files/ScratchDir.h"

using namespace Orvel;
using namespace Orvel::AddressableAssets;
using nlohmann::json;

namespace {

// The tests that build a font need it installed at this path.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A missing or malformed file makes parse throw, which fails the calling test.
json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in);
}

class SdfFontCommandTest : public EngineTest {
protected:
    void TearDown() override {
        // Addressables is shut down while the engine still stands; the base class takes the engine
        // down afterwards.
        AddressableUninitialize::Uninitialize();
        EngineTest::TearDown();
    }
    // Turns an exception into its text so that a table of cases can search it. When nothing is
    // thrown the result is "(no error)", which matches none of the expected messages, so a missing
    // refusal fails too.
    std::string Message(const std::function<void()>& run) {
        try {
            run();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
    Tools::SdfFontOptions Options(const std::string& out, const std::string& chars) {
        Tools::SdfFontOptions options;
        options.font = kDejaVu;
        options.out = dir / out;
        options.size = 24;
        options.spread = 3;
        // With empty chars the option keeps its default, which is not the same as naming an empty
        // file.
        if (!chars.empty()) options.chars = dir.Write("chars.txt", chars);
        return options;
    }

    ScratchDir dir{"sdffont-test"};
};

TEST_F(SdfFontCommandTest, BadArgumentsAreRefusedClearly) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The limits are tried from just outside: 3 for a size that starts at 4, and 1 and 33 for a
    // spread of 2 to 32. "36px" checks that trailing letters are not dropped, and 99999999999 is
    // beyond a 32-bit integer, so it must be refused instead of wrapping round to some other
    // number.
    const Case cases[] = {
        {{"a.ttf"}, "needs FONT OUT --size N --spread S"},
        {{"a.ttf", "o", "--spread", "4"}, "--size N is required"},
        {{"a.ttf", "o", "--size", "36"}, "--spread S is required"},
        {{"a.ttf", "o", "--size", "3", "--spread", "4"},
         "--size must be a whole number from 4 to 256, not '3'"},
        {{"a.ttf", "o", "--size", "36px", "--spread", "4"}, "not '36px'"},
        {{"a.ttf", "o", "--size", "-36", "--spread", "4"}, "not '-36'"},
        {{"a.ttf", "o", "--size", "99999999999", "--spread", "4"}, "not '99999999999'"},
        {{"a.ttf", "o", "--size", "36", "--spread", "1"},
         "--spread must be a whole number from 2 to 32"},
        {{"a.ttf", "o", "--size", "36", "--spread", "33"},
         "--spread must be a whole number from 2 to 32"},
        {{"a.ttf", "o", "--size", "36", "--spread"}, "--spread needs a value"},
        {{"a.ttf", "o", "--size", "36", "--spread", "4", "--bold", "1"}, "unknown option '--bold'"},
    };
    for (const Case& c : cases)
        EXPECT_NE(Message([&] { Tools::ParseSdfFontArgs(c.args); }).find(c.message),
                  std::string::npos)
            << c.message;
    // Spread stands before size here, so the order of the options must not matter.
    const Tools::SdfFontOptions ok = Tools::ParseSdfFontArgs(
        {"a.ttf", "o.sdffont", "--spread", "5", "--size", "40", "--chars", "c.txt"});
    EXPECT_EQ(ok.size, 40);
    EXPECT_EQ(ok.spread, 5);
    EXPECT_EQ(ok.chars, "c.txt");
}

TEST_F(SdfFontCommandTest, BadInputFilesAreRefusedAndNothingIsWritten) {
    struct Case {
        // Changes one field of otherwise valid options, so that the field alone explains the
        // error.
        std::function<void(Tools::SdfFontOptions&)> change;
        std::string message;
    };
    const std::string notAFont = dir.Write("notes.ttf", "these are not glyphs");
    // C3 starts a two-byte sequence but "(" cannot continue it. ED A0 80 would be the surrogate
    // U+D800, which UTF-8 forbids. EE 80 80 is valid UTF-8 for the private-use U+E000, so it
    // passes the decoding and fails only because the font has no such glyph.
    const Case cases[] = {
        {[&](auto& o) { o.font = dir / "none.ttf"; }, "no such file"},
        {[&](auto& o) { o.font = notAFont; }, "is not a font FreeType can read"},
        {[&](auto& o) { o.chars = dir / "none.txt"; }, "cannot read the characters file"},
        {[&](auto& o) { o.chars = dir.Write("bad.txt", "ab\xC3(c"); }, "is not UTF-8"},
        {[&](auto& o) { o.chars = dir.Write("lone.txt", "\xED\xA0\x80"); }, "is not UTF-8"},
        {[&](auto& o) { o.chars = dir.Write("none-in-font.txt", "\xEE\x80\x80"); },
         "has none of the characters asked for"},
    };
    for (const Case& c : cases) {
        Tools::SdfFontOptions options = Options("bad.sdffont", "");
        c.change(options);
        EXPECT_NE(Message([&] { Tools::BuildSdfFont(options); }).find(c.message), std::string::npos)
            << c.message;
        EXPECT_FALSE(std::filesystem::exists(dir / "bad.sdffont")) << c.message;
    }
}

TEST_F(SdfFontCommandTest, WritesTheFontAndItsPagesForTheCharactersAsked) {
    const auto report = Tools::BuildSdfFont(Options("fonts/AV.sdffont", "AV\nAV\r\n"));
    // The second AV adds nothing, as repeated characters count once. Space, U+0003, tab and VT are
    // not in the input, so the builder adds them by itself.
    EXPECT_EQ(report.characters, 2u + 6u);  // A, V, space, U+0003, tab, LF, VT, CR
    EXPECT_EQ(report.missing, 0u);
    EXPECT_EQ(report.pages, 1u);
    EXPECT_EQ(report.pageSize, 64);
    EXPECT_GE(report.kerningPairs, 2u);  // AV and VA
    const json font = ReadJson(dir / "fonts/AV.sdffont");
    // Pages are named without a folder although the font was written to fonts/, so a reader has to
    // look for them beside the font file.
    EXPECT_EQ(font["atlasPages"], json::array({"AV.sdffont.page0.png"}));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "fonts/AV.sdffont.page0.png"));
    EXPECT_EQ(font["atlasPadding"], 3);
    EXPECT_EQ(font["faceInfo"]["pointSize"], 24);
    std::set<uint32_t> unicodes;
    // The first element of a character's array is its code point.
    for (const json& c : font["characters"]) unicodes.insert(c[0].get<uint32_t>());
    EXPECT_EQ(unicodes, (std::set<uint32_t>{3, 9, 10, 11, 13, 32, 'A', 'V'}));
}

TEST_F(SdfFontCommandTest, ManyLargeGlyphsTakeSeveralPages) {
    std::string chars;
    // These loops give 26 + 26 + 10 = 62 characters. A square page of side 1024 has room for 16
    // cells of 256, so at size 256 the set spills over to further pages.
    for (char c = 'A'; c <= 'Z'; ++c) chars += c;
    for (char c = 'a'; c <= 'z'; ++c) chars += c;
    for (char c = '0'; c <= '9'; ++c) chars += c;
    Tools::SdfFontOptions options = Options("big.sdffont", chars);
    options.size = 256;
    options.spread = 2;
    const auto report = Tools::BuildSdfFont(options);
    EXPECT_EQ(report.pageSize, 1024);
    EXPECT_GE(report.pages, 2u);
    const json font = ReadJson(dir / "big.sdffont");
    std::set<int> pages;
    // Element 10 of a glyph's array is the index of its page. As many different indices as pages
    // means that no page was written without a glyph on it.
    for (const json& g : font["glyphs"]) pages.insert(g[10].get<int>());
    EXPECT_EQ(pages.size(), report.pages);
    for (size_t p = 0; p < report.pages; ++p)
        EXPECT_TRUE(
            std::filesystem::exists(dir / ("big.sdffont.page" + std::to_string(p) + ".png")));
}

TEST_F(SdfFontCommandTest, BundlesCarryAFontsPagesAndLoadIt) {
    // "text" is the bundle folder, and addresses are relative to it: the settings file names the
    // font as "Fonts/AV.sdffont".
    Tools::SdfFontOptions options = Options("src/text/Fonts/AV.sdffont", "AV");
    Tools::BuildSdfFont(options);
    dir.Write("src/text/Fonts/Text.sdfsettings", R"({"defaultFontAsset": "Fonts/AV.sdffont"})");
    const auto report = Tools::BuildBundles(dir / "src", dir / "out");
    EXPECT_EQ(report.assets, 2u);  // the page is not an asset of its own

    Application::Configure({dir / "out", dir.Folder("data")});
    auto handle = Addressables::LoadAssetAsync<SdfSettings>("Fonts/Text.sdfsettings");
    // Loading goes on over several frames. The limit of 30 turns a load that never finishes into a
    // failed status check instead of a hang.
    for (int i = 0; i < 30 && !handle.IsDone(); ++i) Frames(1);
    ASSERT_EQ(handle.Status(), AsyncOperationStatus::Succeeded) << handle.OperationExceptionText();
    SdfFontAsset* font = handle.Result()->defaultFontAsset;
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->GetCharacter('V'), nullptr);
    EXPECT_EQ(font->atlasTexture()->width(), 64);
    // Released last, because the font and its texture belong to the loaded settings and are used
    // up to here.
    Addressables::Release(handle);
}

TEST_F(SdfFontCommandTest, BundlesRefuseFontsThatNameWhatIsNotThere) {
    // The sound font stays in place for all cases, so each bundle build fails on the file its case
    // adds.
    Tools::BuildSdfFont(Options("src/text/Fonts/AV.sdffont", "AV"));
    struct Case {
        const char* file;
        const char* content;
        const char* message;
    };
    // "AV.sdffont" does exist, but under Fonts/. A font is looked up by its path from the bundle
    // folder and not from the settings file beside it, so the bare name is refused.
    const Case cases[] = {
        {"Text.sdfsettings", R"({"defaultFontAsset": "Fonts/None.sdffont"})",
         "names the font 'Fonts/None.sdffont', which is not in its bundle folder"},
        {"Text.sdfsettings", R"({"fallbackFontAssets": ["AV.sdffont"]})",
         "names the font 'AV.sdffont', which is not in its bundle folder"},
        {"Text.sdfsettings", "[]", "is not a JSON object"},
        {"Broken.sdffont", R"({"atlasPages": ["Broken.sdffont.page0.png"]})", "has no atlas page"},
        {"Broken.sdffont", R"({"atlasPages": ["../AV.sdffont.page0.png"]})", "has no atlas page"},
    };
    for (const Case& c : cases) {
        const std::string file = dir.Write(std::string("src/text/Fonts/") + c.file, c.content);
        EXPECT_NE(Message([&] { Tools::BuildBundles(dir / "src", dir / "out"); }).find(c.message),
                  std::string::npos)
            << c.message;
        // Without this a bad Text.sdfsettings would still be there for the Broken.sdffont cases
        // and could stop the build with its own message.
        std::filesystem::remove(file);
    }
}

}  // namespace
