// Fonts and text settings as catalog assets: loaded by address with the
// fonts they name, and refused with a clear error when malformed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "engine/CatalogFixture.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfMaterials.h"
#include "engine/text/SdfSettings.h"

using namespace Orvel;
using namespace Orvel::AddressableAssets;
using nlohmann::json;

namespace {

// A font of two characters (U+0003 and 'A') on one 16 x 16 page.
json SmallFont() {
    // nlohmann::json turns a brace list whose items are all pairs led by a string into an object
    // and other lists into an array, so the rows below become arrays of numbers. A glyph row
    // starts with its index; its sixth number is the advance, the seventh the x of its rectangle
    // and the eleventh its page, so glyph 2 advances 7 and begins at x 2 of page 0. A character
    // row is code point, then glyph index. The fifth number of the kerning row is the xAdvance of
    // the first glyph.
    return {
        {"faceInfo",
         {{"familyName", "Small"},
          {"pointSize", 10},
          {"lineHeight", 12},
          {"ascentLine", 8},
          {"descentLine", -2},
          {"tabWidth", 5}}},
        {"atlasWidth", 16},
        {"atlasHeight", 16},
        {"atlasPadding", 2},
        {"atlasPages", {"small.sdffont.page0.png"}},
        {"glyphs", {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {2, 6, 8, 1, 8, 7, 2, 2, 6, 8, 0, 1}}},
        {"characters", {{3, 1, 1}, {65, 2, 1}}},
        {"kerning", {{2, 2, 0, 0, -1.5, 0, 0, 0, 0, 0, 256}}}};
}

}  // namespace

// A test writes the bundle and its catalog, loads from them by address, checks the result or the
// error text and releases the handle. One that goes on to load from rewritten files also
// uninitializes Addressables in between.
class SdfAssetLoadTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Texture2D* page = Texture2D::Create(16, 16, "page");
        // The bundles need only the PNG bytes, so the texture behind them can go at once.
        page16_ = Png(*page);
        Object::DestroyImmediate(page);
    }

    // text.bundle with the entries under "Fonts/", each .sdffont and
    // .sdfsettings listed at its entry name.
    void WriteTextBundle(const std::map<std::string, std::string>& files) {
        Entries entries;
        for (const auto& [name, bytes] : files) {
            entries["Fonts/" + name] = bytes;
            const bool font = name.ends_with(".sdffont");
            // Pages get no address of their own; they come in through the font that names them.
            if (font || name.ends_with(".sdfsettings"))
                assets_.push_back({"Fonts/" + name,
                                   font ? "SdfFontAsset" : "SdfSettings",
                                   "text.bundle",
                                   "Fonts/" + name,
                                   {},
                                   {}});
        }
        AddBundle("text.bundle", entries);
        WriteCatalog();
    }
    // The page is the 16 x 16 PNG whatever the font claims, so a test can make the two disagree by
    // changing the font alone.
    std::map<std::string, std::string> SmallFiles(const json& font) const {
        return {{"small.sdffont", font.dump()}, {"small.sdffont.page0.png", page16_}};
    }

    // The outcome is left unchecked because many tests expect a failure; the caller looks at the
    // status and releases the handle.
    template <class T>
    AsyncOperationHandle<T> LoadDone(const std::string& address) {
        auto handle = Addressables::LoadAssetAsync<T>(address);
        Pump(handle);
        return handle;
    }

    // PNG bytes of a 16 x 16 texture, the size SmallFont declares for its atlas.
    std::string page16_;
};

TEST_F(SdfAssetLoadTest, AFontLoadsByAddressWithItsPageAndMaterial) {
    WriteTextBundle(SmallFiles(SmallFont()));
    auto handle = LoadDone<SdfFontAsset>("Fonts/small.sdffont");
    ASSERT_EQ(handle.Status(), AsyncOperationStatus::Succeeded) << handle.OperationExceptionText();
    SdfFontAsset* font = handle.Result();
    // The name is the file name without folder and extension: Fonts/small.sdffont gives small.
    EXPECT_EQ(font->GetName(), "small");
    EXPECT_EQ(font->faceInfo.familyName, "Small");
    EXPECT_EQ(font->faceInfo.scale, 1);                // absent: 1
    EXPECT_EQ(font->tabSize, 10);                      // absent: the default
    // This has to be asked before GetCharacter below, which builds the table.
    EXPECT_EQ(font->characterLookupTable(), nullptr);  // built on first use
    const SdfCharacter* a = font->GetCharacter('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->glyph->glyphRect.width, 6);
    EXPECT_EQ(a->glyph->metrics.horizontalAdvance, 7);
    // The pair is glyph 2 followed by itself, as in the text AA.
    const GlyphPairAdjustmentRecord* aa =
        font->GetPairAdjustment(GlyphPairAdjustmentRecord::Key(2, 2));
    ASSERT_NE(aa, nullptr);
    EXPECT_EQ(aa->first.glyphValueRecord.xAdvance, -1.5f);
    EXPECT_TRUE(aa->IgnoresSpacingAdjustments());
    ASSERT_NE(font->material, nullptr);
    EXPECT_EQ(font->material->mainTexture(), font->atlasTexture());
    // With both flags off, the material yields the font's own atlasPadding.
    EXPECT_EQ(SdfMaterials::GetPadding(font->material, false, false), 2);

    // A Ref does not keep its object alive and reads as null once the object is destroyed, so it
    // can watch the release from outside. The objects may take until the next frame to go, hence
    // the Frames(1) before the checks.
    Ref<SdfFontAsset> held = font;
    Ref<Material> material = font->material;
    Addressables::Release(handle);
    Frames(1);
    EXPECT_TRUE(held.IsNull());  // the font, its page and material go with the load
    EXPECT_TRUE(material.IsNull());
    ExpectAllReleased();
}

TEST_F(SdfAssetLoadTest, SettingsLoadWithTheFontsTheyNameOnce) {
    json small = SmallFont();
    json other = SmallFont();
    other["atlasPages"] = {"other.sdffont.page0.png"};
    // The two fonts name each other and this one names itself, so the load has to end in spite of
    // the loop. Each font must also become a single object, which the pointer comparisons below
    // check.
    other["fallbacks"] = {"Fonts/small.sdffont", "Fonts/other.sdffont"};  // itself too
    small["fallbacks"] = {"Fonts/other.sdffont"};
    const json settings = {{"defaultFontAsset", "Fonts/small.sdffont"},
                           {"fallbackFontAssets", {"Fonts/other.sdffont"}},
                           {"missingGlyphCharacter", 63},
                           {"warningsDisabled", true},
                           {"leadingCharacters", "。、"},
                           {"followingCharacters", "「"},
                           {"useModernHangulLineBreakingRules", true},
                           {"matchMaterialPreset", false}};
    WriteTextBundle({{"small.sdffont", small.dump()},
                     {"small.sdffont.page0.png", page16_},
                     {"other.sdffont", other.dump()},
                     {"other.sdffont.page0.png", page16_},
                     {"Text.sdfsettings", settings.dump()}});
    auto handle = LoadDone<SdfSettings>("Fonts/Text.sdfsettings");
    ASSERT_EQ(handle.Status(), AsyncOperationStatus::Succeeded) << handle.OperationExceptionText();
    SdfSettings* s = handle.Result();
    ASSERT_NE(s->defaultFontAsset, nullptr);
    ASSERT_EQ(s->fallbackFontAssets.size(), 1u);
    SdfFontAsset* otherFont = s->fallbackFontAssets[0];
    EXPECT_EQ(s->defaultFontAsset->fallbackFontAssetTable, std::vector<SdfFontAsset*>{otherFont});
    EXPECT_EQ(otherFont->fallbackFontAssetTable,
              (std::vector<SdfFontAsset*>{s->defaultFontAsset, otherFont}));
    EXPECT_EQ(s->missingGlyphCharacter, 63u);
    EXPECT_TRUE(s->warningsDisabled);
    // The strings are split into code points, not bytes: the two leading characters take six bytes
    // in UTF-8 and give two entries.
    EXPECT_EQ(s->leadingCharacters, (std::unordered_set<uint32_t>{0x3002, 0x3001}));
    EXPECT_EQ(s->followingCharacters, (std::unordered_set<uint32_t>{0x300C}));
    EXPECT_TRUE(s->useModernHangulLineBreakingRules);
    EXPECT_FALSE(s->matchMaterialPreset);
    EXPECT_EQ(SdfSettings::instance(), nullptr);  // in force only once given
    Addressables::Release(handle);
    ExpectAllReleased();
}

// Each case breaks one thing in a font that otherwise loads, so the error can be tied to that
// change.
TEST_F(SdfAssetLoadTest, MalformedFontsAreRefusedNamingTheFault) {
    struct Case {
        const char* what;
        // Edits the font in place before it is written to the bundle.
        std::function<void(json&)> change;
        // A part of the error text, accepted anywhere in the message.
        const char* message;
    };
    // Several values go past a limit: x 12 plus width 6 is 18 on a page 16 wide, 65 pages exceed
    // 64, 0x110000 is 1114112, one more than the last code point, and 1 << 20 is above 16384. Page
    // names are taken from the font's folder, so gone.png is reported as Fonts/gone.png, while
    // fallbacks are written as whole entry names.
    const Case cases[] = {
        {"no U+0003",
         [](json& f) {
             // 'A' stays, so the list is not empty and only the end of text character is lacking.
             f["characters"] = {{65, 2, 1}};
         },
         "the font has no U+0003 (end of text) character"},
        {"glyph missing",
         [](json& f) {
             // Appended rather than replaced, so U+0003 is still there and the unknown glyph is
             // the only fault.
             f["characters"].push_back({66, 9, 1});
         },
         "the character 66 names the missing glyph 9"},
        {"glyph outside its page", [](json& f) { f["glyphs"][1][6] = 12; },
         "the glyph 2 lies outside its page"},
        {"glyph on a page the font lacks", [](json& f) { f["glyphs"][1][10] = 1; },
         "the glyph 2 is on a page the font lacks"},
        {"page missing", [](json& f) { f["atlasPages"] = {"gone.png"}; },
         "'Fonts/gone.png' is not in the bundle"},
        {"page of another size", [](json& f) { f["atlasWidth"] = 32; }, "is not 32 x 16"},
        {"no pages", [](json& f) { f.erase("atlasPages"); }, "has no \"atlasPages\""},
        {"too many pages",
         [](json& f) { f["atlasPages"] = std::vector<std::string>(65, "small.sdffont.page0.png"); },
         "has more than 64 atlas pages"},
        {"point size 0", [](json& f) { f["faceInfo"]["pointSize"] = 0; },
         "the face's \"pointSize\" is not above 0"},
        {"no face", [](json& f) { f.erase("faceInfo"); }, "has no \"faceInfo\" object"},
        {"glyph row too short",
         [](json& f) {
             f["glyphs"][0] = {1, 0, 0};
         },
         "\"glyphs\" is not a list of rows of 12 numbers"},
        {"a text for a number", [](json& f) { f["faceInfo"]["ascentLine"] = "high"; },
         "\"ascentLine\" is not a number"},
        {"code point too large", [](json& f) { f["characters"][1][0] = 0x110000; },
         "a code point is not a whole number from 0 to 1114111"},
        {"fractional glyph index", [](json& f) { f["characters"][1][1] = 2.5; },
         "a glyph index is not a whole number"},
        {"duplicate character",
         [](json& f) {
             // The row equals the one for 'A' in every number and is refused all the same.
             f["characters"].push_back({65, 2, 1});
         },
         "the character 65 is listed twice"},
        {"huge atlas", [](json& f) { f["atlasHeight"] = 1 << 20; },
         "\"atlasHeight\" is not a whole number from 1 to 16384"},
        {"fallback missing", [](json& f) { f["fallbacks"] = {"Fonts/none.sdffont"}; },
         "'Fonts/none.sdffont' is not in the bundle"},
    };
    for (const Case& c : cases) {
        // A new font for each case, so none carries the damage of the one before.
        json font = SmallFont();
        c.change(font);
        WriteTextBundle(SmallFiles(font));
        auto handle = LoadDone<SdfFontAsset>("Fonts/small.sdffont");
        EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed) << c.what;
        EXPECT_NE(handle.OperationExceptionText().find(c.message), std::string::npos)
            << c.what << ": " << handle.OperationExceptionText();
        // Besides the cause, the error has to say which font it is about.
        EXPECT_NE(handle.OperationExceptionText().find("Fonts/small.sdffont"), std::string::npos)
            << c.what;
        Addressables::Release(handle);
        // A failed load must leave nothing alive either, once its handle is released.
        Frames(1);
        ExpectAllReleased();
        // Drops what Addressables holds from this case, so the next one reads the files it writes.
        AddressableUninitialize::Uninitialize();
    }
}

// The contents are raw text here, since dump() on an edited SmallFont would not give broken JSON.
TEST_F(SdfAssetLoadTest, MalformedFilesAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // The nested cases close every bracket they open, so depth is what is wrong with them. The
    // second one is an object holding 100 arrays, 101 levels in all, which shows that the limit
    // also counts below an object.
    const Case fonts[] = {
        {"not JSON", "{\"faceInfo\": ", "is not a JSON object"},
        {"an array", "[1, 2]", "is not a JSON object"},
        {"nested deep", std::string(200, '[') + std::string(200, ']'), "the JSON nests too deep"},
        {"nested deep in an object",
         "{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}",
         "the JSON nests too deep"},
    };
    for (const Case& c : fonts) {
        WriteTextBundle({{"small.sdffont", c.bytes}, {"small.sdffont.page0.png", page16_}});
        auto handle = LoadDone<SdfFontAsset>("Fonts/small.sdffont");
        EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed) << c.what;
        EXPECT_NE(handle.OperationExceptionText().find(c.message), std::string::npos)
            << c.what << ": " << handle.OperationExceptionText();
        Addressables::Release(handle);
        AddressableUninitialize::Uninitialize();
    }
    // The bytes ED A0 80 would decode to the surrogate U+D800, which UTF-8 does not allow. The
    // other cases are valid JSON with a wrong value or a name that leads nowhere.
    const Case settings[] = {
        {"font missing", R"({"defaultFontAsset": "Fonts/none.sdffont"})",
         "'Fonts/none.sdffont' is not in the bundle"},
        {"fallbacks not names", R"({"fallbackFontAssets": [1]})",
         "\"fallbackFontAssets\" holds something other than a name"},
        {"a text for a switch", R"({"warningsDisabled": "yes"})",
         "\"warningsDisabled\" is not true or false"},
        {"a set not UTF-8", "{\"leadingCharacters\": \"\xED\xA0\x80\"}", "is not"},
        {"missing glyph out of range", R"({"missingGlyphCharacter": -1})",
         "\"missingGlyphCharacter\" is not a whole number"},
    };
    for (const Case& c : settings) {
        // The settings file is alone in the bundle, so a font it names cannot be found.
        WriteTextBundle({{"Text.sdfsettings", c.bytes}});
        auto handle = LoadDone<SdfSettings>("Fonts/Text.sdfsettings");
        EXPECT_EQ(handle.Status(), AsyncOperationStatus::Failed) << c.what;
        EXPECT_NE(handle.OperationExceptionText().find(c.message), std::string::npos)
            << c.what << ": " << handle.OperationExceptionText();
        Addressables::Release(handle);
        AddressableUninitialize::Uninitialize();
    }
}

TEST_F(SdfAssetLoadTest, AFontWhoseFallbackIsBrokenIsRefusedNamingTheFallback) {
    json small = SmallFont();
    small["fallbacks"] = {"Fonts/broken.sdffont"};
    json broken = SmallFont();
    // It still names the page of small.sdffont, which is in the bundle, so the lacking character
    // is its only fault.
    broken["characters"] = {{65, 2, 1}};  // no U+0003
    WriteTextBundle({{"small.sdffont", small.dump()},
                     {"small.sdffont.page0.png", page16_},
                     {"broken.sdffont", broken.dump()}});
    auto handle = LoadDone<SdfFontAsset>("Fonts/small.sdffont");
    ASSERT_EQ(handle.Status(), AsyncOperationStatus::Failed);
    // The load was asked for small.sdffont, but the error has to lead to the entry that is broken.
    EXPECT_NE(handle.OperationExceptionText().find("bundle entry 'Fonts/broken.sdffont'"),
              std::string::npos)
        << handle.OperationExceptionText();
    Addressables::Release(handle);
    // The font that was itself in order must not stay behind when its fallback fails.
    ExpectAllReleased();
}
