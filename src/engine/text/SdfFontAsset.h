#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"
#include "engine/text/SdfKeyIndex.h"

namespace Orvel {

class SdfFontAsset;

// Metrics of the font face at the point size the atlas was made for, in
// atlas pixels; y grows upwards from the baseline.
struct FaceInfo {
    std::string familyName;
    std::string styleName;
    float pointSize = 0;
    float scale = 1;
    float lineHeight = 0;
    float ascentLine = 0;
    float capLine = 0;
    float meanLine = 0;
    float baseline = 0;
    float descentLine = 0;
    float underlineOffset = 0;
    float underlineThickness = 0;
    // The advance of a space; a tab stop is tabWidth x the font's tabSize.
    float tabWidth = 0;
    int32_t unitsPerEm = 0;
};

struct GlyphMetrics {
    float width = 0;
    float height = 0;
    float horizontalBearingX = 0;
    float horizontalBearingY = 0;
    float horizontalAdvance = 0;
};

// A glyph's rectangle in its atlas page, in texels from the bottom-left
// corner, without the SDF spread around it.
struct GlyphRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct SdfGlyph {
    uint32_t index = 0;
    GlyphMetrics metrics{};
    GlyphRect glyphRect{};
    float scale = 1;
    int32_t atlasIndex = 0;  // page of atlasTextures
};

// A code point of a font and its glyph. The glyph and font pointers are set
// when the font's tables are read (ReadFontAssetDefinition) and stay valid
// while the font lives and its tables are not changed.
struct SdfCharacter {
    uint32_t unicode = 0;
    uint32_t glyphIndex = 0;
    SdfGlyph* glyph = nullptr;
    float scale = 1;
    SdfFontAsset* fontAsset = nullptr;
};

struct GlyphValueRecord {
    float xPlacement = 0;
    float yPlacement = 0;
    float xAdvance = 0;
    float yAdvance = 0;
};

struct GlyphAdjustmentRecord {
    uint32_t glyphIndex = 0;
    GlyphValueRecord glyphValueRecord{};
};

// Flags of a font-feature lookup, as the font's feature tables carry them.
enum class FontFeatureLookupFlags : uint32_t {
    None = 0,
    IgnoreLigatures = 0x004,
    IgnoreSpacingAdjustments = 0x100,
};

// The adjustment of one glyph pair (kerning): values for the first glyph and
// for the second.
struct GlyphPairAdjustmentRecord {
    GlyphAdjustmentRecord first{};
    GlyphAdjustmentRecord second{};
    FontFeatureLookupFlags featureLookupFlags = FontFeatureLookupFlags::None;

    // A pair with this flag cancels the character spacing of its characters.
    bool IgnoresSpacingAdjustments() const {
        return (static_cast<uint32_t>(featureLookupFlags) &
                static_cast<uint32_t>(FontFeatureLookupFlags::IgnoreSpacingAdjustments)) != 0;
    }
    // The lookup key of a pair: first glyph + second glyph * 65536.
    static uint32_t Key(uint32_t firstGlyph, uint32_t secondGlyph) {
        return firstGlyph + (secondGlyph << 16);
    }
};

// Font style and weight a search asks for. This package has no alternative
// typefaces, so every search answers from the regular face.
enum class FontStyles : int32_t { Normal = 0, Bold = 1, Italic = 2 };

// A signed-distance-field font: face metrics, characters and glyphs with
// their places in the atlas pages, kerning pairs, fallback fonts and the
// material that draws it (its main texture is page 0). A catalog asset
// ("SdfFontAsset", "*.sdffont", made by `hosttool sdffont`); a font without
// the end-of-text character U+0003 is refused when it is loaded, so the
// missing-glyph rule of the text widgets always ends with a character.
// Owned by the engine; the fonts, pages and material it points at belong to
// the same load (or to whoever made them in code).
class SdfFontAsset final : public Object {
public:
    static constexpr uint32_t kEndOfText = 0x03;

    static SdfFontAsset* Create(std::string name = {});

    FaceInfo faceInfo;
    std::vector<SdfCharacter> characterTable;
    std::vector<SdfGlyph> glyphTable;
    // Kerning pairs as stored; the lookup below is built from them.
    std::vector<GlyphPairAdjustmentRecord> glyphPairAdjustmentRecords;
    // Key GlyphPairAdjustmentRecord::Key(first, second); built with the
    // character lookup table.
    std::unordered_map<uint32_t, GlyphPairAdjustmentRecord> glyphPairAdjustmentRecordLookup;
    std::vector<SdfFontAsset*> fallbackFontAssetTable;

    Material* material = nullptr;
    std::vector<Texture2D*> atlasTextures;
    // Page 0, or null.
    Texture2D* atlasTexture() const { return atlasTextures.empty() ? nullptr : atlasTextures[0]; }
    int32_t atlasWidth = 0;
    int32_t atlasHeight = 0;
    // The SDF spread around every glyph in the atlas, in texels.
    int32_t atlasPadding = 0;

    // Tab stops are faceInfo.tabWidth x tabSize apart.
    float tabSize = 10;
    // Extra advance of every character, in em units of 0.01.
    float normalSpacingOffset = 0;
    // SDF weight of the normal style (0: the face as drawn).
    float normalStyle = 0;

    // Code point -> character and glyph index -> glyph; null until
    // ReadFontAssetDefinition built them.
    const SdfKeyIndex<SdfCharacter>* characterLookupTable() const { return characterLookup_.get(); }
    const SdfKeyIndex<SdfGlyph>* glyphLookupTable() const { return glyphLookup_.get(); }
    // Builds the glyph, character and pair lookups from the tables and links
    // every character to its glyph and to this font. A character whose glyph
    // is not in the glyph table is left out. Call again after changing the
    // tables.
    void ReadFontAssetDefinition();
    // The character of the code point, building the lookups on first use;
    // null when the font has none.
    const SdfCharacter* GetCharacter(uint32_t unicode);
    // Pair adjustment by GlyphPairAdjustmentRecord::Key, as the lookups were
    // built; null when none or when they are not built.
    const GlyphPairAdjustmentRecord* GetPairAdjustment(uint32_t key) const;

    // The character of a code point in `font` (lookups built on first use),
    // then, with includeFallbacks, in its fallback fonts, depth first, each
    // font searched once. isAlternativeTypeface: always false (no alternative
    // typefaces); style and weight are accepted for the callers' sake.
    static const SdfCharacter* GetCharacterFromFontAsset(uint32_t unicode, SdfFontAsset* font,
                                                         bool includeFallbacks, FontStyles style,
                                                         int32_t weight,
                                                         bool& isAlternativeTypeface);
    // The same over a list of fonts, in order; null entries are skipped.
    static const SdfCharacter* GetCharacterFromFontAssets(uint32_t unicode,
                                                          const std::vector<SdfFontAsset*>& fonts,
                                                          bool includeFallbacks, FontStyles style,
                                                          int32_t weight,
                                                          bool& isAlternativeTypeface);

    // Applies kerning tables changed since the last call. This package's
    // fonts never change after loading, so there is nothing to apply.
    static void UpdateFontFeaturesForFontAssetsInQueue() {}

private:
    explicit SdfFontAsset(std::string name);

    std::unique_ptr<SdfKeyIndex<SdfCharacter>> characterLookup_;
    std::unique_ptr<SdfKeyIndex<SdfGlyph>> glyphLookup_;
    // Over glyphPairAdjustmentRecordLookup's records (their addresses are stable).
    SdfKeyIndex<const GlyphPairAdjustmentRecord> pairLookup_;
};

}  // namespace Orvel
