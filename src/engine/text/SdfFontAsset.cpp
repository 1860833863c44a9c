/*
 * Builds a font's lookups from its glyph, character and kerning tables, and finds the character
 * for a code point in one font, a list of fonts or their fallback chains. The first character
 * query builds the lookups; a pair query does not, so it finds nothing before a build. The lookups
 * point into the tables, so after a table changes ReadFontAssetDefinition must run before the next
 * query.
 */
#include "engine/text/SdfFontAsset.h"

#include <algorithm>

#include "engine/World.h"

namespace Orvel {

// The private constructor is out of reach of make_unique, hence the plain new. Adopt takes the
// ownership and the caller gets a bare pointer.
SdfFontAsset* SdfFontAsset::Create(std::string name) {
    auto font = std::unique_ptr<SdfFontAsset>(new SdfFontAsset(std::move(name)));
    return static_cast<SdfFontAsset*>(World::Get().Adopt(std::move(font)));
}

SdfFontAsset::SdfFontAsset(std::string name) : Object(std::move(name)) {}

void SdfFontAsset::ReadFontAssetDefinition() {
    auto glyphs = std::make_unique<SdfKeyIndex<SdfGlyph>>();
    glyphs->Reserve(glyphTable.size());
    for (SdfGlyph& glyph : glyphTable) glyphs->Add(glyph.index, &glyph);

    auto characters = std::make_unique<SdfKeyIndex<SdfCharacter>>();
    characters->Reserve(characterTable.size());
    // Needs the glyph index filled above. A character without a glyph does not claim its code
    // point, so a later entry for the same code point can; among entries with glyphs the first
    // wins.
    for (SdfCharacter& character : characterTable) {
        character.glyph = glyphs->Find(character.glyphIndex);
        character.fontAsset = this;
        if (character.glyph) characters->Add(character.unicode, &character);
    }

    glyphPairAdjustmentRecordLookup.clear();
    glyphPairAdjustmentRecordLookup.reserve(glyphPairAdjustmentRecords.size());
    // The first record of a pair wins. Glyphs 3 and 5 give the key 3 + 5 * 65536 = 327683.
    for (const GlyphPairAdjustmentRecord& pair : glyphPairAdjustmentRecords)
        glyphPairAdjustmentRecordLookup.try_emplace(
            GlyphPairAdjustmentRecord::Key(pair.first.glyphIndex, pair.second.glyphIndex), pair);
    // The clear above destroyed the records the old slots pointed to, so Reserve must empty the
    // index before the new addresses go in.
    pairLookup_.Reserve(glyphPairAdjustmentRecordLookup.size());
    for (const auto& [key, pair] : glyphPairAdjustmentRecordLookup) pairLookup_.Add(key, &pair);

    glyphLookup_ = std::move(glyphs);
    characterLookup_ = std::move(characters);
}

const SdfCharacter* SdfFontAsset::GetCharacter(uint32_t unicode) {
    if (!characterLookup_) ReadFontAssetDefinition();
    return characterLookup_->Find(unicode);
}

const GlyphPairAdjustmentRecord* SdfFontAsset::GetPairAdjustment(uint32_t key) const {
    return pairLookup_.Find(key);
}

namespace {

// Fallback chains may share fonts or loop back; each font is searched once.
// Chains are a handful of fonts, so a small list beats a set.
const SdfCharacter* Search(uint32_t unicode, SdfFontAsset* font, bool includeFallbacks,
                           std::vector<const SdfFontAsset*>& searched) {
    if (IsNull(font)) return nullptr;
    if (std::find(searched.begin(), searched.end(), font) != searched.end()) return nullptr;
    // Listed before its fallbacks are visited, so a loop such as A to B to A ends at the second A.
    searched.push_back(font);
    if (const SdfCharacter* found = font->GetCharacter(unicode)) return found;
    if (!includeFallbacks) return nullptr;
    for (SdfFontAsset* fallback : font->fallbackFontAssetTable)
        if (const SdfCharacter* found = Search(unicode, fallback, true, searched)) return found;
    return nullptr;
}

// One list shared by all searches, which keeps its capacity between them. The next call clears it,
// so two searches must not overlap.
std::vector<const SdfFontAsset*>& SearchScratch() {
    static std::vector<const SdfFontAsset*> searched;
    searched.clear();
    return searched;
}

}  // namespace

const SdfCharacter* SdfFontAsset::GetCharacterFromFontAsset(uint32_t unicode, SdfFontAsset* font,
                                                            bool includeFallbacks, FontStyles,
                                                            int32_t, bool& isAlternativeTypeface) {
    isAlternativeTypeface = false;
    if (IsNull(font)) return nullptr;
    if (!includeFallbacks) return font->GetCharacter(unicode);
    return Search(unicode, font, true, SearchScratch());
}

const SdfCharacter* SdfFontAsset::GetCharacterFromFontAssets(
    uint32_t unicode, const std::vector<SdfFontAsset*>& fonts, bool includeFallbacks, FontStyles,
    int32_t, bool& isAlternativeTypeface) {
    isAlternativeTypeface = false;
    // The list spans the whole loop: a font already reached as a fallback of an earlier one is
    // skipped when its own turn comes.
    std::vector<const SdfFontAsset*>& searched = SearchScratch();
    for (SdfFontAsset* font : fonts)
        if (const SdfCharacter* found = Search(unicode, font, includeFallbacks, searched))
            return found;
    return nullptr;
}

}  // namespace Orvel
