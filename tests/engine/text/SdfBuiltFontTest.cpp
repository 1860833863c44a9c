// What `hosttool sdffont` made of Debian's fonts, read back by address.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Texture2D.h"
#include "engine/text/BuiltFontsFixture.h"
#include "engine/text/SdfMaterials.h"

using namespace Orvel;

namespace {

// Reads the distance field, kept in the alpha channel, at a texel of the glyph's page. x and y
// count from the page's origin, not the glyph's, and an atlasIndex without a page throws from
// at().
uint8_t FieldAt(const SdfFontAsset& font, const SdfGlyph& glyph, int32_t x, int32_t y) {
    return font.atlasTextures.at(static_cast<size_t>(glyph.atlasIndex))->GetPixel(x, y).a;
}

}  // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SdfBuiltFontTest : public BuiltFontsTest {};

// Design units become font units by pointSize / unitsPerEm: 1901 * 36 / 2048 is about 33.42 above
// the baseline and 483 * 36 / 2048 about 8.49 below it.
TEST_F(SdfBuiltFontTest, LatinFaceMetricsAreAtTheBuildSize) {
    SdfFontAsset* font = Load<SdfFontAsset>(kLatin);
    ASSERT_NE(font, nullptr);
    const FaceInfo& face = font->faceInfo;
    EXPECT_EQ(face.familyName, "DejaVu Sans");
    EXPECT_EQ(face.pointSize, 36);
    EXPECT_EQ(face.scale, 1);
    EXPECT_EQ(face.unitsPerEm, 2048);
    // DejaVu Sans: ascender 1901, descender -483, line gap 0 design units (of 2048).
    EXPECT_NEAR(face.ascentLine, 1901 * 36 / 2048.0, 1e-3);
    EXPECT_NEAR(face.descentLine, -483 * 36 / 2048.0, 1e-3);
    // The line height may exceed ascent plus descent, about 41.91 here, but not fall short of it;
    // the 1e-3 leaves room for float rounding.
    EXPECT_GE(face.lineHeight, face.ascentLine - face.descentLine - 1e-3);
    EXPECT_GT(face.capLine, face.meanLine);
    EXPECT_GT(face.meanLine, 0);
    EXPECT_EQ(face.baseline, 0);
    EXPECT_EQ(font->atlasPadding, 4);
    const SdfCharacter* space = font->GetCharacter(' ');
    ASSERT_NE(space, nullptr);
    // A tab is as wide as a space, which fits the shared glyph checked in the line end test.
    EXPECT_EQ(face.tabWidth, space->glyph->metrics.horizontalAdvance);
}

TEST_F(SdfBuiltFontTest, KerningNarrowsAV) {
    SdfFontAsset* font = Load<SdfFontAsset>(kLatin);
    ASSERT_NE(font, nullptr);
    const SdfCharacter* a = font->GetCharacter('A');
    const SdfCharacter* v = font->GetCharacter('V');
    ASSERT_TRUE(a && v);
    const GlyphPairAdjustmentRecord* av =
        font->GetPairAdjustment(GlyphPairAdjustmentRecord::Key(a->glyphIndex, v->glyphIndex));
    ASSERT_NE(av, nullptr);
    // The pair closes up by more than one unit at point size 36. The whole change sits on the
    // first glyph, so the second keeps its advance.
    EXPECT_LT(av->first.glyphValueRecord.xAdvance, -1);
    EXPECT_EQ(av->second.glyphValueRecord.xAdvance, 0);
    EXPECT_FALSE(av->IgnoresSpacingAdjustments());
    // The key is first + second * 65536: the reversed pair is another one.
    EXPECT_EQ(font->glyphPairAdjustmentRecordLookup.count(a->glyphIndex + v->glyphIndex * 65536u),
              1u);
    // V before A may have no record at all. If it has one, it must be its own and not the A-V
    // record found under a swapped key.
    const GlyphPairAdjustmentRecord* va =
        font->GetPairAdjustment(GlyphPairAdjustmentRecord::Key(v->glyphIndex, a->glyphIndex));
    if (va) {
        EXPECT_EQ(va->first.glyphIndex, v->glyphIndex);
    }
}

TEST_F(SdfBuiltFontTest, EveryFontHasAnEmptyEndOfTextAndTheLineEnds) {
    for (const char* address : {kLatin, kCjk}) {
        SdfFontAsset* font = Load<SdfFontAsset>(address);
        ASSERT_NE(font, nullptr);
        const SdfCharacter* end = font->GetCharacter(SdfFontAsset::kEndOfText);
        ASSERT_NE(end, nullptr) << address;
        // No advance and no rectangle: the character can be laid out without taking room or
        // drawing anything.
        EXPECT_EQ(end->glyph->metrics.horizontalAdvance, 0);
        EXPECT_EQ(end->glyph->glyphRect.width, 0);
        // LF, CR and VT must be found, so that a line break is not treated as a missing character,
        // and must add no width.
        for (uint32_t c : {0x0Au, 0x0Du, 0x0Bu}) {
            const SdfCharacter* line = font->GetCharacter(c);
            ASSERT_NE(line, nullptr) << address << " U+" << c;
            EXPECT_EQ(line->glyph->metrics.horizontalAdvance, 0);
        }
        const SdfCharacter* tab = font->GetCharacter('\t');
        ASSERT_NE(tab, nullptr);
        // The pointers are compared, so tab and space must share one glyph, not two alike.
        EXPECT_EQ(tab->glyph, font->GetCharacter(' ')->glyph);
    }
}

// The asked characters must be present, and the exact count of 51 + 6 = 57 shows that nothing else
// slipped in.
TEST_F(SdfBuiltFontTest, CjkFontHoldsTheAskedSetOnly) {
    SdfFontAsset* font = Load<SdfFontAsset>(kCjk);
    ASSERT_NE(font, nullptr);
    for (uint32_t c : {0x57CEu /*城*/, 0x5E02u /*市*/, 0x3002u /*。*/, 0x300Cu /*「*/})
        EXPECT_NE(font->GetCharacter(c), nullptr) << c;
    EXPECT_EQ(font->GetCharacter('A'), nullptr);     // not asked for
    EXPECT_EQ(font->GetCharacter(0x6C34), nullptr);  // 水: in the font, not in the set
    // The 51 of the set, the space, U+0003, tab, LF, VT and CR.
    EXPECT_EQ(font->characterTable.size(), 51u + 6u);
}

TEST_F(SdfBuiltFontTest, GlyphsLieOnTheirPagesWithTheirDistanceFields) {
    for (const char* address : {kLatin, kCjk}) {
        SdfFontAsset* font = Load<SdfFontAsset>(address);
        ASSERT_NE(font, nullptr);
        ASSERT_FALSE(font->atlasTextures.empty());
        // The material draws from the font's own atlas, with the shader the text materials use.
        EXPECT_EQ(font->material->mainTexture(), font->atlasTexture());
        EXPECT_EQ(font->material->shaderName(), SdfMaterials::kShaderName);
        for (Texture2D* page : font->atlasTextures) {
            EXPECT_EQ(page->width(), font->atlasWidth);
            EXPECT_EQ(page->height(), font->atlasHeight);
        }
        for (const SdfGlyph& g : font->glyphTable) {
            const GlyphRect& r = g.glyphRect;
            // The metrics equal the rectangle in texels, so one font unit is one texel at the
            // build size.
            EXPECT_EQ(g.metrics.width, r.width);
            EXPECT_EQ(g.metrics.height, r.height);
            // Glyphs such as the space have no rectangle, hence no field to look at.
            if (r.width == 0) continue;
            // The field reaches `spread` texels past the rectangle, inside the page.
            EXPECT_GE(r.x - font->atlasPadding, 0);
            EXPECT_GE(r.y - font->atlasPadding, 0);
            EXPECT_LE(r.x + r.width + font->atlasPadding, font->atlasWidth);
            EXPECT_LE(r.y + r.height + font->atlasPadding, font->atlasHeight);
            // Its outer corner lies outside the outline, so far below the edge.
            EXPECT_LT(FieldAt(*font, g, r.x - font->atlasPadding, r.y - font->atlasPadding), 64)
                << address << " glyph " << g.index;
        }
    }
    // Inside the stem of 'l' the field is above the edge value, outside below.
    SdfFontAsset* latin = Load<SdfFontAsset>(kLatin);
    const SdfGlyph& l = *latin->GetCharacter('l')->glyph;
    EXPECT_GT(FieldAt(*latin, l, l.glyphRect.x + l.glyphRect.width / 2,
                      l.glyphRect.y + l.glyphRect.height / 2),
              128);
    // Three texels left of the rectangle is still within the padding of 4, so the value read
    // belongs to this glyph's field.
    EXPECT_LT(FieldAt(*latin, l, l.glyphRect.x - 3, l.glyphRect.y + l.glyphRect.height / 2), 128);
}

TEST_F(SdfBuiltFontTest, SettingsNameTheBuiltFontsAndTheBreakingSets) {
    SdfSettings* settings = Load<SdfSettings>(kSettings);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->defaultFontAsset, nullptr);
    EXPECT_EQ(settings->defaultFontAsset->GetName(), "DejaVuSans");
    ASSERT_EQ(settings->fallbackFontAssets.size(), 1u);
    EXPECT_EQ(settings->fallbackFontAssets[0]->GetName(), "DroidSansFallbackFull");
    // 0 means that the settings name no character of their own for missing glyphs.
    EXPECT_EQ(settings->missingGlyphCharacter, 0u);
    EXPECT_TRUE(settings->leadingCharacters.count(0x3002));    // 。 never begins a line
    EXPECT_TRUE(settings->followingCharacters.count(0x300C));  // 「 never ends one
    EXPECT_FALSE(settings->leadingCharacters.count('A'));
    EXPECT_TRUE(settings->matchMaterialPreset);
    // A CJK character reaches the fallback through the settings' list.
    bool alternative = true;
    const SdfCharacter* found = SdfFontAsset::GetCharacterFromFontAssets(
        0x57CE, settings->fallbackFontAssets, true, FontStyles::Normal, 400, alternative);
    ASSERT_NE(found, nullptr);
    // The character's fontAsset tells which font of the list answered.
    EXPECT_EQ(found->fontAsset, settings->fallbackFontAssets[0]);
    EXPECT_FALSE(alternative);
}
