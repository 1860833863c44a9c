/*
 * Checks how a text widget turns its string into code points, finds a font for each one and sorts
 * the characters by the material that draws them. Two tests look at the conversions directly. The
 * others lay the text out with Frame() and then read the text's own records, its child meshes and
 * the static list m_materialReferences. That list belongs to the class and not to one text, so it
 * has to be read straight after the layout of interest. Material 0 stands for the text's own mesh
 * and higher indexes for child meshes in the slots of the same number.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SdfTextFixture.h"
#include "engine/Debug.h"
#include "engine/text/BuiltFontsFixture.h"

namespace {

using UnicodeChar = MapUI::MapSdfText::UnicodeChar;

// One input string with the entries expected from it. An entry holds the code point, the index of
// its first UTF-16 unit and the number of units it takes.
struct CodePointCase {
    const char* name;
    std::u16string text;
    std::vector<UnicodeChar> entries;  // before the terminating 0
};

// U+1F600 is stored as the two units D83D DE00, so after "ab" it gives one entry at index 2 with
// length 2. A surrogate without its partner passes through unchanged with length 1. The order
// matters: DE00 followed by D83D is no pair and gives two entries.
const std::vector<CodePointCase> kCodePointCases = {
    {"a, b and a surrogate pair", u"ab\U0001F600", {{0x61, 0, 1}, {0x62, 1, 1}, {0x1F600, 2, 2}}},
    {"a lone high surrogate at the end", u"ab\xD83D", {{0x61, 0, 1}, {0x62, 1, 1}, {0xD83D, 2, 1}}},
    {"a lone low surrogate, then a pair in reverse",
     std::u16string{0xDE00, u'x', 0xDE00, 0xD83D},
     {{0xDE00, 0, 1}, {0x78, 1, 1}, {0xDE00, 2, 1}, {0xD83D, 3, 1}}},
    {"a zero unit ends the text", std::u16string(u"a\0b", 3), {{0x61, 0, 1}}},
    {"empty", u"", {}},
};

class SdfTextLookupTest : public SdfTextTest {};

TEST_F(SdfTextLookupTest, TheTextBecomesCodePointsEndedByZero) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "");
    for (const CodePointCase& c : kCodePointCases) {
        SCOPED_TRACE(c.name);
        // The UTF-16 text is written straight into the field because SetText takes UTF-8, which
        // cannot carry a lone surrogate: its encoded form becomes replacement characters. The null
        // flag is cleared by hand since SetText is bypassed.
        text->m_text = c.text;
        text->m_textIsNull = false;
        text->PopulateTextProcessingArray();
        // The counted size leaves out the terminating zero.
        ASSERT_EQ(text->m_InternalTextProcessingArraySize, static_cast<int32_t>(c.entries.size()));
        // The array needs at least one place more than the entries, or reading the terminator
        // after the loop would run past its end.
        ASSERT_GT(text->m_TextProcessingArray.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const UnicodeChar& got = text->m_TextProcessingArray[i];
            EXPECT_EQ(got.unicode, c.entries[i].unicode) << i;
            EXPECT_EQ(got.stringIndex, c.entries[i].stringIndex) << i;
            EXPECT_EQ(got.length, c.entries[i].length) << i;
        }
        // The array may be longer than the text, so readers depend on this zero to find the end.
        EXPECT_EQ(text->m_TextProcessingArray[c.entries.size()].unicode, 0);
    }
}

TEST_F(SdfTextLookupTest, Utf8TextsBecomeUtf16WithReplacementsForInvalidBytes) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", "");
    // The literals are split before "b" because a hex escape swallows every hex digit that follows
    // it. Each byte that cannot belong to a sequence gets its own U+FFFD, while a sequence that
    // starts correctly and is cut short, such as E4 B8, gets one for both bytes.
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"ab\xF0\x9F\x98\x80", u"ab\U0001F600"},
        {"\xE4\xB8\xAD", u"\u4E2D"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"a\xE4\xB8", u"a\uFFFD"},                          // truncated: one replacement
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {std::string("x\0y", 3), std::u16string(u"x\0y", 3)},
    };
    for (const auto& [utf8, utf16] : cases) {
        // The zero byte in the last case survives here; a zero ends the text later, when the code
        // points are made.
        text->SetText(utf8);
        EXPECT_EQ(text->text(), utf16);
    }
}

// Of the three characters, 'a' and 'b' are in the main font and U+4E2D is in the fallback, so the
// material indexes run 0, 1, 0. Returning to 0 matters: a fallback must not stick for the
// characters after it.
TEST_F(SdfTextLookupTest, AFallbackCharacterIsDrawnByChildOneAndTheNextGoesBackToMaterialZero) {
    MakeManager();
    AddFallbackFont({0x4E2D});
    MapUI::MapSdfText* text = AddText("label",
                                      "a\xE4\xB8\xAD"
                                      "b");
    Frame();
    const auto& info = text->m_textInfo;
    ASSERT_EQ(info.characterCount, 3);
    EXPECT_EQ(info.materialCount, 2);
    EXPECT_EQ(info.characterInfo[0].materialReferenceIndex, 0);
    EXPECT_EQ(info.characterInfo[1].materialReferenceIndex, 1);
    EXPECT_EQ(info.characterInfo[2].materialReferenceIndex, 0);
    EXPECT_EQ(info.characterInfo[1].fontAsset, font_->fallbackFontAssetTable[0]);
    EXPECT_EQ(info.characterInfo[2].fontAsset, font_);

    MapUI::MapText_SubMesh* child = ChildMesh(text, 1);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->sharedMaterial(), nullptr);
    EXPECT_EQ(child->GetName(), "Sdf SubMesh [" + child->sharedMaterial()->GetName() + "]");
    // The child draws with the very material the lookup put at index 1, which ties the child's
    // slot to the list's index.
    EXPECT_EQ(child->sharedMaterial(), MapUI::MapSdfText::m_materialReferences[1].material);
    EXPECT_EQ(child->transform()->parent(), text->transform());
    EXPECT_TRUE(child->Visible());
    EXPECT_EQ(child->renderer()->sharedMaterial(), child->sharedMaterial());
    EXPECT_EQ(child->renderer()->sortingLayerName(), text->GetRenderer()->sortingLayerName());
    EXPECT_EQ(child->meshFilter()->sharedMesh(), child->mesh());
    // One quad in the child, two in the main mesh.
    auto quads = [](const Orvel::Mesh* mesh) {
        int n = 0;
        // Corners 0 and 2 lie opposite each other, so a real quad cannot have both at the origin,
        // while an unused quad has all its corners there. Stopping at v + 3 keeps the reads inside
        // the array.
        for (size_t v = 0; v + 3 < mesh->vertices().size(); v += 4)
            n += !(mesh->vertices()[v] == Orvel::Vector3{} &&
                   mesh->vertices()[v + 2] == Orvel::Vector3{});
        return n;
    };
    EXPECT_EQ(quads(child->mesh()), 1);
    EXPECT_EQ(quads(text->m_mesh.Get()), 2);

    // A text of the main font only hides the child and keeps it.
    text->SetText("ab");
    Frame();
    EXPECT_EQ(text->m_textInfo.materialCount, 1);
    EXPECT_EQ(ChildMesh(text, 1), child);
    EXPECT_FALSE(child->Visible());
    EXPECT_FALSE(child->gameObject()->activeSelf());
    // And the fallback character shows it again, without a second child.
    text->SetText("\xE4\xB8\xAD");
    Frame();
    // No character uses the main font now, yet the fallback still gets index 1: index 0 stays
    // reserved for the text's own material.
    EXPECT_EQ(ChildMesh(text, 1), child);
    EXPECT_TRUE(child->Visible());
    EXPECT_EQ(ChildMesh(text, 2), nullptr);
}

// A material shows one atlas texture, so a glyph on another page needs a second material even
// though the font is the same. For "aza" the indexes are 0, 1, 0.
TEST_F(SdfTextLookupTest, AGlyphOnAFurtherAtlasPageIsDrawnWithThatPagesMaterial) {
    MakeManager();
    TestSupport::SyntheticFontOptions options;
    options.secondPageCharacters = {'z'};
    // The font is replaced before AddText, which gives the text the fixture's current font.
    font_ = TestSupport::MakeSyntheticSdfFont(options);
    MapUI::MapSdfText* text = AddText("label", "aza");
    Frame();
    const auto& info = text->m_textInfo;
    EXPECT_EQ(info.materialCount, 2);
    EXPECT_EQ(info.characterInfo[1].materialReferenceIndex, 1);
    EXPECT_EQ(info.characterInfo[2].materialReferenceIndex, 0);
    MapUI::MapText_SubMesh* child = ChildMesh(text, 1);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->sharedMaterial(), nullptr);
    EXPECT_EQ(child->sharedMaterial()->mainTexture(), font_->atlasTextures[1]);
    EXPECT_TRUE(MapUI::MapSdfText::m_materialReferences[1].isFallbackMaterial);
    // The page's material remembers the font's own material as its source.
    EXPECT_EQ(MapUI::MapSdfText::m_materialReferences[1].fallbackMaterial, font_->material);
}

TEST_F(SdfTextLookupTest, WhitespaceAndZeroWidthSpaceDoNotCountTowardsAMaterial) {
    MakeManager();
    TestSupport::SyntheticFontOptions options;
    // Tab and zero width space are added to the font so that the lookup finds them, and the count
    // below does not depend on a replacement glyph.
    options.characters.push_back(0x09);
    options.characters.push_back(0x200B);
    font_ = TestSupport::MakeSyntheticSdfFont(options);
    MapUI::MapSdfText* text = AddText("label",
                                      "a b\xE2\x80\x8B"
                                      "c\t");
    Frame();
    // Six characters are laid out: a, space, b, U+200B, c and tab. The reference count takes in
    // just a, b and c.
    EXPECT_EQ(text->m_textInfo.characterCount, 6);
    EXPECT_EQ(MapUI::MapSdfText::m_materialReferences[0].referenceCount, 3);
}

std::string MissingWarning(const std::string& looked, const std::string& replacement) {
    return "The character with Unicode value " + looked +
           " was not found in the [Mono] font asset or any potential fallbacks. It was replaced by "
           "Unicode character " +
           replacement + " in text object [label].";
}

TEST_F(SdfTextLookupTest, AMissingCharacterIsReplacedAndWarnedOncePerLayoutAndPerMeasurement) {
    MakeManager();
    // Measuring needs the text settings.
    Orvel::SdfSettings::SetInstance(Orvel::SdfSettings::Create("settings"));
    MapUI::MapSdfText* text = AddText("label",
                                      "a\xE4\xB8\x80"
                                      "b");
    const std::string bmp = MissingWarning("\\u4E00", "\\u25A1");
    Frame();
    EXPECT_EQ(CountLog(bmp), 1);
    EXPECT_EQ(text->m_textInfo.characterInfo[1].character, u'\u25A1');
    // The replacement is written into the processing array as well, so later steps of the layout
    // see U+25A1. The stored text keeps U+4E00.
    EXPECT_EQ(text->m_TextProcessingArray[1].unicode, 0x25A1);
    // Measuring looks the characters up again from the stored text, so the same character is
    // missed and reported a second time.
    text->preferredWidth();
    EXPECT_EQ(CountLog(bmp), 2);
    // Setting a colour queues a layout even when the value is equal, which makes this a cheap way
    // to force a third lookup.
    text->SetTextColor(1, 1, 1, 1);
    Frame();
    EXPECT_EQ(CountLog(bmp), 3);

    text->SetText("\xF0\x9F\x98\x80");
    Frame();
    // The surrogate pair is looked up as one code point and gives one warning, not one for each
    // half.
    EXPECT_EQ(CountLog(MissingWarning("\\U0001F600", "\\u25A1")), 1);
}

TEST_F(SdfTextLookupTest, TheSettingsChooseTheMissingGlyphAndCanSilenceTheWarning) {
    MakeManager();
    Orvel::SdfSettings* settings = Orvel::SdfSettings::Create("settings");
    Orvel::SdfSettings::SetInstance(settings);
    settings->missingGlyphCharacter = '?';
    MapUI::MapSdfText* text = AddText("label", "\xE4\xB8\x80");
    Frame();
    EXPECT_EQ(text->m_textInfo.characterInfo[0].character, u'?');
    // '?' is U+003F, and the warning names the replacement that was really used.
    EXPECT_EQ(CountLog(MissingWarning("\\u4E00", "\\u003F")), 1);

    // A missing-glyph character no font has: a space instead.
    settings->missingGlyphCharacter = 0x2603;
    settings->warningsDisabled = true;
    // A different character gives a message not logged before, so a count of 0 proves that the
    // warning is off.
    text->SetText("\xE4\xB8\x81");
    Frame();
    EXPECT_EQ(text->m_textInfo.characterInfo[0].character, u' ');
    EXPECT_EQ(CountLog(MissingWarning("\\u4E01", "\\u0020")), 0);
}

TEST_F(SdfTextLookupTest, GlobalFallbacksAndTheDefaultFontAnswerAfterTheTextsOwnFonts) {
    MakeManager();
    Orvel::SdfSettings* settings = Orvel::SdfSettings::Create("settings");
    Orvel::SdfSettings::SetInstance(settings);
    TestSupport::SyntheticFontOptions global;
    global.name = "Global";
    // The character list is replaced here, not extended, so this font is there to answer for
    // U+4E00 and the default font for U+4E01. The order is the text's own fonts, then the global
    // fallbacks, then the default font.
    global.characters = {0x4E00};
    settings->fallbackFontAssets.push_back(TestSupport::MakeSyntheticSdfFont(global));
    TestSupport::SyntheticFontOptions fallbackDefault;
    fallbackDefault.name = "Default";
    fallbackDefault.characters = {0x4E01};
    settings->defaultFontAsset = TestSupport::MakeSyntheticSdfFont(fallbackDefault);
    MapUI::MapSdfText* text = AddText("label",
                                      "\xE4\xB8\x80\xE4\xB8\x81"
                                      "a");
    Frame();
    const auto& info = text->m_textInfo;
    EXPECT_EQ(info.characterInfo[0].fontAsset, settings->fallbackFontAssets[0]);
    EXPECT_EQ(info.characterInfo[1].fontAsset, settings->defaultFontAsset);
    EXPECT_EQ(info.characterInfo[2].fontAsset, font_);
    // Three fonts with three materials, so the text needs its own mesh and two children.
    EXPECT_EQ(info.materialCount, 3);
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(SdfTextLookupTest, MoreThan16382CharactersOfOneMaterialTakeAKeptCopy) {
    MakeManager();
    MapUI::MapSdfText* text = AddText("label", std::string(16390, 'a'));
    Frame();
    const auto& info = text->m_textInfo;
    ASSERT_EQ(info.materialCount, 2);
    // One material takes 16383 characters, indexes 0 to 16382, because 16383 * 4 = 65532 vertices
    // still fit below 65535 and one more quad would not. The other 16390 - 16383 = 7 go to index
    // 1.
    EXPECT_EQ(info.characterInfo[16382].materialReferenceIndex, 0);
    EXPECT_EQ(info.characterInfo[16383].materialReferenceIndex, 1);
    EXPECT_EQ(MapUI::MapSdfText::m_materialReferences[0].referenceCount, 16383);
    EXPECT_EQ(MapUI::MapSdfText::m_materialReferences[1].referenceCount, 7);
    MapUI::MapText_SubMesh* child = ChildMesh(text, 1);
    ASSERT_NE(child, nullptr);
    Orvel::Material* copy = child->sharedMaterial();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, font_->material);
    // The copy draws the same atlas; it exists just to give the surplus characters a mesh of their
    // own.
    EXPECT_EQ(copy->mainTexture(), font_->atlasTexture());
    // Rounding the buffer up to a power of two would give 16384 quads or 65536 vertices, so the
    // growth has to be capped here.
    EXPECT_LE(text->m_mesh->vertexCount(), 65535);
    EXPECT_LE(child->mesh()->vertexCount(), 65535);

    // The next layout reuses the copy.
    text->SetText(std::string(16395, 'b'));
    // This time 16395 - 16383 = 12 characters overflow. The copy must be the same object, or each
    // layout of a long text would create another material.
    Frame();
    EXPECT_EQ(child->sharedMaterial(), copy);
    EXPECT_EQ(MapUI::MapSdfText::m_materialReferences[1].material, copy);
}

}  // namespace

// The same lookup on the fonts drawn from Debian's fonts at build time.
namespace {

class SdfTextBuiltFontsTest : public MapUIScene<BuiltFontsTest> {};

TEST_F(SdfTextBuiltFontsTest, CjkCharactersComeFromTheGlobalFallbackOnChildOne) {
    Orvel::SdfFontAsset* latin = Load<Orvel::SdfFontAsset>(kLatin);
    Orvel::SdfSettings* settings = Load<Orvel::SdfSettings>(kSettings);
    ASSERT_NE(latin, nullptr);
    ASSERT_NE(settings, nullptr);
    // Element 0 is read below, so an empty list has to stop the test here.
    ASSERT_FALSE(settings->fallbackFontAssets.empty());
    Orvel::SdfSettings::SetInstance(settings);
    MakeManager();
    Orvel::GameObject* obj = Child(world_, "label");
    obj->AddComponent<Orvel::MeshFilter>();
    obj->AddComponent<Orvel::MeshRenderer>();
    auto* text = obj->AddComponent<MapUI::MapSdfText>();
    // The font is set before the text joins the container, because set-up would otherwise take the
    // default font from the settings.
    text->m_fontAsset = latin;
    manager_->RootContainerAddChild(text);
    text->SetText("Lv 5 \xE5\x9F\x8E\xE5\xB8\x82");  // "Lv 5 城市"
    Frame();
    // A reference, so it shows the second layout further down as well.
    const auto& info = text->m_textInfo;
    // L, v, space, 5, space and two CJK characters make seven, with the CJK ones at indexes 5 and
    // 6.
    ASSERT_EQ(info.characterCount, 7);
    EXPECT_EQ(info.materialCount, 2);
    EXPECT_EQ(info.characterInfo[0].fontAsset, latin);
    EXPECT_EQ(info.characterInfo[5].fontAsset, settings->fallbackFontAssets[0]);
    EXPECT_EQ(info.characterInfo[5].materialReferenceIndex, 1);
    EXPECT_EQ(info.characterInfo[6].materialReferenceIndex, 1);
    MapUI::MapText_SubMesh* child = text->m_subTextObjects[1].Get();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetName(), "Sdf SubMesh [" + child->sharedMaterial()->GetName() + "]");
    EXPECT_EQ(child->sharedMaterial()->mainTexture(),
              settings->fallbackFontAssets[0]->atlasTexture());
    EXPECT_TRUE(child->Visible());
    // Two CJK quads of four vertices each. The spaces add none to the main mesh.
    EXPECT_EQ(info.meshInfo[1].vertexCount, 8);
    EXPECT_EQ(info.meshInfo[0].vertexCount, 12) << "L, v and 5";

    // A character neither font has: the white square of the main font.
    text->SetText("\xE4\xB8\x87");  // U+4E07
    Frame();
    EXPECT_EQ(info.characterInfo[0].character, u'\u25A1');
    EXPECT_EQ(info.characterInfo[0].fontAsset, latin);
    int warnings = 0;
    for (const auto& e : log.entries())
        warnings +=
            e.message == "The character with Unicode value \\u4E07 was not found in the [" +
                             latin->GetName() +
                             "] font asset or any potential fallbacks. It was replaced by Unicode "
                             "character \\u25A1 in text object [label].";
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(child->Visible()) << "the child waits, hidden";
}

}  // namespace
