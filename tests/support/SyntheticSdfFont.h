#pragma once
// A monospace SDF font made in code, for layout tests with exact numbers.
//
// Face (point size 10, scale 1): ascent line 8, cap line 7, mean line 5,
// baseline 0, descent line -2, line height 12 (so the line gap is 2), tab
// width 10 and tab size 10. Every glyph but the blank ones is 8 x 10 with
// bearing x 1, bearing y 8 and advance 10; a space, a tab (and every other
// whitespace character given) is blank with advance 10; LF, VT and CR are
// blank with advance 0; U+0003 is always there, blank with advance 0. At
// point size 36 a character advances 36.
// Glyph rectangles sit on a grid of 16 x 16 cells (spread 3) in pages of
// 256 x 256; the material carries the spread. The character lookup table
// is not built: the first lookup builds it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Material.h"
#include "engine/Texture2D.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfMaterials.h"

namespace TestSupport {

struct SyntheticFontOptions {
    std::string name = "Mono";
    // Code points of the font; U+0003 is added when missing. Default:
    // printable ASCII, tab, LF, VT, CR, the soft hyphen U+00AD and U+25A1.
    std::vector<uint32_t> characters = DefaultCharacters();
    // Characters whose glyphs go on atlas page 1 (they must be in characters).
    std::vector<uint32_t> secondPageCharacters;
    float pointSize = 10;
    float advance = 10;
    int32_t spread = 3;

    static std::vector<uint32_t> DefaultCharacters() {
        std::vector<uint32_t> out;
        for (uint32_t c = 0x20; c <= 0x7E; ++c) out.push_back(c);
        for (uint32_t c : {0x09u, 0x0Au, 0x0Bu, 0x0Du}) out.push_back(c);
        out.push_back(0xAD);
        out.push_back(0x25A1);
        return out;
    }
};

inline bool SyntheticBlank(uint32_t c) {
    return c == 0x03 || c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0D ||
           c == 0x3000 || c == 0xA0 || c == 0x200B;
}

inline bool SyntheticZeroAdvance(uint32_t c) {
    return c == 0x03 || c == 0x0A || c == 0x0B || c == 0x0D || c == 0x200B;
}

inline Orvel::SdfFontAsset* MakeSyntheticSdfFont(const SyntheticFontOptions& options = {}) {
    constexpr int32_t kPage = 256;
    constexpr int32_t kCell = 16;
    constexpr int32_t kPerPage = (kPage / kCell) * (kPage / kCell);

    Orvel::SdfFontAsset* font = Orvel::SdfFontAsset::Create(options.name);
    const float k = options.pointSize / 10;
    Orvel::FaceInfo& face = font->faceInfo;
    face.familyName = options.name;
    face.styleName = "Regular";
    face.pointSize = options.pointSize;
    face.scale = 1;
    face.lineHeight = 12 * k;
    face.ascentLine = 8 * k;
    face.capLine = 7 * k;
    face.meanLine = 5 * k;
    face.baseline = 0;
    face.descentLine = -2 * k;
    face.underlineOffset = -1 * k;
    face.underlineThickness = 1 * k;
    face.tabWidth = options.advance;
    face.unitsPerEm = 1000;
    font->tabSize = 10;
    font->atlasWidth = kPage;
    font->atlasHeight = kPage;
    font->atlasPadding = options.spread;

    std::vector<uint32_t> characters = options.characters;
    bool hasEnd = false;
    for (uint32_t c : characters) hasEnd = hasEnd || c == Orvel::SdfFontAsset::kEndOfText;
    if (!hasEnd) characters.push_back(Orvel::SdfFontAsset::kEndOfText);

    int32_t cells[2] = {0, 0};
    uint32_t glyphIndex = 1;
    for (uint32_t c : characters) {
        Orvel::SdfGlyph glyph;
        glyph.index = glyphIndex++;
        bool second = false;
        for (uint32_t s : options.secondPageCharacters) second = second || s == c;
        glyph.atlasIndex = second ? 1 : 0;
        const bool blank = SyntheticBlank(c);
        glyph.metrics.horizontalAdvance = SyntheticZeroAdvance(c) ? 0 : options.advance;
        if (!blank) {
            glyph.metrics.width = 8 * k;
            glyph.metrics.height = 10 * k;
            glyph.metrics.horizontalBearingX = 1 * k;
            glyph.metrics.horizontalBearingY = 8 * k;
            const int32_t cell = cells[glyph.atlasIndex]++ % kPerPage;
            glyph.glyphRect = {(cell % (kPage / kCell)) * kCell + options.spread,
                               (cell / (kPage / kCell)) * kCell + options.spread,
                               kCell - 2 * options.spread, kCell - 2 * options.spread};
        }
        font->glyphTable.push_back(glyph);
        font->characterTable.push_back({c, glyph.index, nullptr, 1, font});
    }

    const int32_t pages = options.secondPageCharacters.empty() ? 1 : 2;
    for (int32_t p = 0; p < pages; ++p)
        font->atlasTextures.push_back(Orvel::Texture2D::Create(
            kPage, kPage, options.name + " Atlas" + (p == 0 ? "" : " " + std::to_string(p))));
    Orvel::Material* material =
        Orvel::Material::Create(Orvel::SdfMaterials::kShaderName, options.name + " Material");
    material->SetMainTexture(font->atlasTextures[0]);
    material->SetFloat(Orvel::SdfMaterials::kGradientScaleProperty,
                       static_cast<float>(options.spread));
    material->SetFloat(Orvel::SdfMaterials::kScaleRatioAProperty, 1);
    material->SetFloat(Orvel::SdfMaterials::kTextureWidthProperty, kPage);
    material->SetFloat(Orvel::SdfMaterials::kTextureHeightProperty, kPage);
    font->material = material;
    return font;
}

}  // namespace TestSupport
