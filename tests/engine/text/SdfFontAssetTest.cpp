/*
 * Checks how a font answers for a character: from its own tables, through its fallbacks and from a
 * list of fonts. The fonts are synthetic ones made in memory, so no bundle or catalog is involved.
 * A font's lookup tables stay null until a character is asked for or ReadFontAssetDefinition is
 * called, so checks of the unbuilt state come first. The tests edit a font's tables directly and
 * read the definition again to bring the lookups in line. Search results are told apart by the
 * fontAsset pointer of the character found.
 */
#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfSettings.h"
#include "support/SyntheticSdfFont.h"

using namespace Orvel;
using TestSupport::MakeSyntheticSdfFont;
using TestSupport::SyntheticFontOptions;

class SdfFontAssetTest : public EngineTest {
protected:
    // Sets the name and the characters only; the other options keep their defaults.
    static SdfFontAsset* Font(std::string name, std::vector<uint32_t> characters) {
        SyntheticFontOptions options;
        options.name = std::move(name);
        options.characters = std::move(characters);
        return MakeSyntheticSdfFont(options);
    }
    // Looks for a regular character of weight 400 and returns null when no font has it. The flag
    // starts as true and must come back false on a miss as well as on a hit, so each search has to
    // write it.
    static const SdfCharacter* Find(uint32_t unicode, SdfFontAsset* font, bool fallbacks) {
        bool alternative = true;
        const SdfCharacter* c = SdfFontAsset::GetCharacterFromFontAsset(
            unicode, font, fallbacks, FontStyles::Normal, 400, alternative);
        EXPECT_FALSE(alternative);
        return c;
    }
};

TEST_F(SdfFontAssetTest, TheLookupTableIsBuiltOnFirstUse) {
    SdfFontAsset* font = MakeSyntheticSdfFont();
    EXPECT_EQ(font->characterLookupTable(), nullptr);
    EXPECT_EQ(font->glyphLookupTable(), nullptr);

    const SdfCharacter* a = font->GetCharacter('a');
    ASSERT_NE(font->characterLookupTable(), nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(font->characterLookupTable()->Find('a'), a);
    // The same glyph object is reached through the glyph table and through the character, so there
    // is no second copy to fall out of step.
    EXPECT_EQ(font->glyphLookupTable()->Find(a->glyphIndex), a->glyph);
    // The character is linked to its glyph and its font.
    ASSERT_NE(a->glyph, nullptr);
    EXPECT_EQ(a->glyph->index, a->glyphIndex);
    EXPECT_EQ(a->fontAsset, font);
    EXPECT_EQ(a->glyph->metrics.horizontalAdvance, 10);
    EXPECT_EQ(font->GetCharacter(0x4E00), nullptr);
    EXPECT_NE(font->GetCharacter(SdfFontAsset::kEndOfText), nullptr);
}

TEST_F(SdfFontAssetTest, ReadingTheDefinitionAgainTakesChangedTables) {
    SdfFontAsset* font = Font("Mono", {'a'});
    // Builds the lookups before the tables change, so the second read has to replace existing
    // ones, not just fill empty ones.
    font->ReadFontAssetDefinition();
    EXPECT_EQ(font->GetCharacter('b'), nullptr);
    font->glyphTable.push_back(SdfGlyph{99, {}, {}, 1, 0});
    font->characterTable.push_back({'b', 99, nullptr, 1, nullptr});
    font->characterTable.push_back({'c', 1234, nullptr, 1, nullptr});  // no such glyph
    // A pair of glyph 99 with itself; the third of the four values is the xAdvance.
    font->glyphPairAdjustmentRecords.push_back({{99, {0, 0, -2, 0}}, {99, {}}, {}});
    font->ReadFontAssetDefinition();
    ASSERT_NE(font->GetCharacter('b'), nullptr);
    EXPECT_EQ(font->GetCharacter('b')->glyph->index, 99u);
    EXPECT_EQ(font->GetCharacter('c'), nullptr);  // left out, not linked to nothing
    const GlyphPairAdjustmentRecord* pair =
        font->GetPairAdjustment(GlyphPairAdjustmentRecord::Key(99, 99));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->first.glyphValueRecord.xAdvance, -2);
    // The second glyph takes the upper 16 bits: Key(3, 5) is 327680 + 3 = 327683.
    EXPECT_EQ(GlyphPairAdjustmentRecord::Key(3, 5), 3u + 5u * 65536u);
}

TEST_F(SdfFontAssetTest, SearchGoesThroughFallbacksDepthFirstOnlyWhenAsked) {
    SdfFontAsset* main = Font("Main", {'a'});
    SdfFontAsset* first = Font("First", {'b'});
    SdfFontAsset* deep = Font("Deep", {'c', 'b'});
    SdfFontAsset* second = Font("Second", {'c'});
    main->fallbackFontAssetTable = {first, second};
    first->fallbackFontAssetTable = {deep};

    EXPECT_EQ(Find('a', main, false)->fontAsset, main);
    EXPECT_EQ(Find('b', main, false), nullptr);
    // Deep has 'b' too, but a font's own characters are tried before its fallbacks.
    EXPECT_EQ(Find('b', main, true)->fontAsset, first);
    // 'c' is in Deep (behind First) and in Second: depth first finds Deep.
    EXPECT_EQ(Find('c', main, true)->fontAsset, deep);
    // This miss is what takes the search as far as Second, since the one for 'c' ended in Deep.
    // The check below depends on it.
    EXPECT_EQ(Find('z', main, true), nullptr);
    // Every search built the lookup of each font it asked.
    EXPECT_NE(second->characterLookupTable(), nullptr);
}

TEST_F(SdfFontAssetTest, FallbackLoopsEndTheSearch) {
    SdfFontAsset* a = Font("A", {'a'});
    SdfFontAsset* b = Font("B", {'b'});
    // Each font lists the other and itself, so a search that did not remember the fonts it had
    // asked would never end. Only the miss on 'z' has to exhaust the whole loop.
    a->fallbackFontAssetTable = {b, a};
    b->fallbackFontAssetTable = {a, b};
    EXPECT_EQ(Find('b', a, true)->fontAsset, b);
    EXPECT_EQ(Find('a', b, true)->fontAsset, a);
    EXPECT_EQ(Find('z', a, true), nullptr);
}

TEST_F(SdfFontAssetTest, ListSearchTakesTheFirstFontThatAnswers) {
    SdfFontAsset* a = Font("A", {'x'});
    SdfFontAsset* b = Font("B", {'x', 'y'});
    SdfFontAsset* behind = Font("Behind", {'z'});
    b->fallbackFontAssetTable = {behind};
    bool alternative = true;
    // The null entry comes first, so every search below has to step over it.
    const std::vector<SdfFontAsset*> fonts = {nullptr, a, b};
    EXPECT_EQ(SdfFontAsset::GetCharacterFromFontAssets('x', fonts, true, FontStyles::Normal, 400,
                                                       alternative)
                  ->fontAsset,
              a);
    // Bold at weight 700 still gets the plain character, with the flag false.
    EXPECT_EQ(SdfFontAsset::GetCharacterFromFontAssets('y', fonts, false, FontStyles::Bold, 700,
                                                       alternative)
                  ->fontAsset,
              b);
    // The flag governs the fallbacks of the listed fonts: without it 'z' is not found, with it the
    // font behind B answers.
    EXPECT_EQ(SdfFontAsset::GetCharacterFromFontAssets('z', fonts, false, FontStyles::Normal, 400,
                                                       alternative),
              nullptr);
    EXPECT_EQ(SdfFontAsset::GetCharacterFromFontAssets('z', fonts, true, FontStyles::Normal, 400,
                                                       alternative)
                  ->fontAsset,
              behind);
    EXPECT_FALSE(alternative);
}

TEST_F(SdfFontAssetTest, SettingsInForceReadAsNoneOnceDestroyed) {
    // Also shows that no earlier test left settings in force.
    EXPECT_EQ(SdfSettings::instance(), nullptr);
    SdfSettings* settings = SdfSettings::Create("Settings");
    SdfFontAsset* font = MakeSyntheticSdfFont();
    SdfSettings::SetInstance(settings);
    SdfSettings::SetBuiltInDefaultFontAsset(font);
    EXPECT_EQ(SdfSettings::instance(), settings);
    EXPECT_EQ(SdfSettings::builtInDefaultFontAsset(), font);
    EXPECT_EQ(settings->missingGlyphCharacter, 0u);
    EXPECT_TRUE(settings->matchMaterialPreset);
    // Neither slot is cleared first, so the getters themselves have to notice that the objects are
    // gone.
    Object::DestroyImmediate(settings);
    Object::DestroyImmediate(font);
    EXPECT_EQ(SdfSettings::instance(), nullptr);
    EXPECT_EQ(SdfSettings::builtInDefaultFontAsset(), nullptr);
}

TEST_F(SdfFontAssetTest, SyntheticFontIsMonospace) {
    SyntheticFontOptions options;
    options.secondPageCharacters = {'Z'};
    SdfFontAsset* font = MakeSyntheticSdfFont(options);
    EXPECT_EQ(font->faceInfo.pointSize, 10);
    // The line height holds a gap of 2 beyond ascent and descent.
    EXPECT_EQ(font->faceInfo.lineHeight - (font->faceInfo.ascentLine - font->faceInfo.descentLine),
              2);
    ASSERT_EQ(font->atlasTextures.size(), 2u);
    // Only the characters named for the second page move there; 'Y' stays on page 0.
    EXPECT_EQ(font->GetCharacter('Z')->glyph->atlasIndex, 1);
    EXPECT_EQ(font->GetCharacter('Y')->glyph->atlasIndex, 0);
    // W, i, hyphen, soft hyphen, the white square U+25A1 and line feed have to be in the default
    // set.
    for (uint32_t c : {0x57u, 0x69u, 0x2Du, 0xADu, 0x25A1u, 0x0Au})
        EXPECT_NE(font->GetCharacter(c), nullptr) << c;
    // The space draws nothing, which concerns its width and not its advance; the end of text has
    // no advance either.
    EXPECT_EQ(font->GetCharacter(' ')->glyph->metrics.width, 0);
    EXPECT_EQ(font->GetCharacter(SdfFontAsset::kEndOfText)->glyph->metrics.horizontalAdvance, 0);
}
