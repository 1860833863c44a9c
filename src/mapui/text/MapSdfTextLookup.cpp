/*
 * Turns the UTF-16 text into code points, finds a font character for each and groups the
 * characters by the material that draws them. PopulateTextProcessingArray has to fill the code
 * point array first; SetArraySizes then walks it and writes one character record per code point it
 * can resolve. GetTextElement and MissingGlyphReplacement do the font searches, sharing the
 * current font and material fields with it. The counts gathered per material reference are what
 * PrepareMeshes uses at the end to size the buffers.
 */
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "engine/Debug.h"
#include "mapui/text/MapSdfText.h"
#include "mapui/text/SdfPackage.h"
#include "mapui/text/SdfTextCharacters.h"

namespace MapUI {

namespace {

// Characters of one material beyond which a copy of the material takes
// over, so that no mesh needs more than 16-bit vertex indexes.
constexpr int32_t kMaxCharactersPerMaterial = 16382;
constexpr uint32_t kDefaultMissingGlyph = 0x25A1;

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Records grow in blocks: powers of two up to 1024, then steps of 256.
size_t BlockSize(size_t m) {
    // 1000 gives 1024, while 1025 gives 1281. The result is not below m, so a caller passing index
    // + 1 gets a slot for that index.
    return m <= 1024 ? std::bit_ceil(m) : m + 256;
}

int32_t IdOf(const Orvel::Object* obj) {
    return obj ? obj->GetInstanceID() : 0;
}

std::string Hex(uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

}  // namespace

// Decodes the text unit by unit and closes the array with a zero entry, which takes n + 1 slots at
// worst. A null text is handled as an empty one.
void MapSdfText::PopulateTextProcessingArray() {
    const std::u16string& text = m_text;
    const size_t n = m_textIsNull ? 0 : text.size();
    if (m_TextProcessingArray.empty())
        m_TextProcessingArray.resize(n + 1);
    else if (m_TextProcessingArray.size() < n + 1)
        ResizeInternalArray(m_TextProcessingArray, static_cast<int32_t>(n));
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        const char16_t unit = text[i];
        // Zero marks the end of the array for SetArraySizes, so a zero unit inside the text ends
        // it here too.
        if (unit == 0) break;
        UnicodeChar& entry = m_TextProcessingArray[count++];
        entry.stringIndex = static_cast<int32_t>(i);
        // A lone half of a pair goes through as its own value with length 1.
        if (IsHighSurrogate(unit) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
            // D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
            entry.unicode = (unit - 0xD800) * 0x400 + (text[i + 1] - 0xDC00) + 0x10000;
            entry.length = 2;
            ++i;
        } else {
            entry.unicode = unit;
            entry.length = 1;
        }
    }
    // The array is not shrunk here, so entries of a longer, earlier text may follow; this zero
    // keeps readers out of them.
    m_TextProcessingArray[count] = UnicodeChar{};
    m_InternalTextProcessingArraySize = static_cast<int32_t>(count);
}

// Takes the first hit in a fixed order: the given font, its fallbacks, the main font and its
// fallbacks, the global fallbacks, and last the default font of the settings. Null means no hit,
// or no font given.
const Orvel::SdfCharacter* MapSdfText::GetTextElement(uint32_t unicode,
                                                      Orvel::SdfFontAsset* fontAsset,
                                                      bool& isUsingAlternativeTypeface) {
    isUsingAlternativeTypeface = false;
    if (!fontAsset) return nullptr;
    bool& alt = isUsingAlternativeTypeface;
    if (auto* c = SdfPackage::FindInFont(fontAsset, unicode, false, alt)) return c;
    const auto& own = SdfPackage::Fallbacks(fontAsset);
    if (!own.empty())
        if (auto* c = SdfPackage::FindInFonts(own, unicode, true, alt)) return c;
    Orvel::SdfFontAsset* main = m_fontAsset.Get();
    if (main && IdOf(main) != IdOf(fontAsset)) {
        if (auto* c = SdfPackage::FindInFont(main, unicode, false, alt)) {
            // A hit in the main font also moves the current material back to entry 0, the one
            // SetArraySizes starts from with the main font and shared material.
            m_currentMaterialIndex = 0;
            m_currentMaterial = m_materialReferences[0].material;
            return c;
        }
        const auto& mainFallbacks = SdfPackage::Fallbacks(main);
        if (!mainFallbacks.empty())
            if (auto* c = SdfPackage::FindInFonts(mainFallbacks, unicode, true, alt)) return c;
    }
    const Orvel::SdfSettings* settings = SdfPackage::Settings();
    if (!settings) return nullptr;
    const auto& global = SdfPackage::GlobalFallbacks(settings);
    if (!global.empty())
        if (auto* c = SdfPackage::FindInFonts(global, unicode, true, alt)) return c;
    if (Orvel::SdfFontAsset* defaultFont = SdfPackage::SettingsDefaultFont(settings))
        if (auto* c = SdfPackage::FindInFont(defaultFont, unicode, true, alt)) return c;
    return nullptr;
}

// Tries the configured character, or U+25A1, in the current font, the global fallbacks and the
// default font, then a space and U+0003 in the current font alone. On success the out value is the
// character that was found.
const Orvel::SdfCharacter* MapSdfText::MissingGlyphReplacement(uint32_t& replacement) {
    const Orvel::SdfSettings* settings = SdfPackage::Settings();
    replacement = settings ? SdfPackage::MissingGlyphCharacter(settings) : 0;
    if (replacement == 0) replacement = kDefaultMissingGlyph;
    bool alt = false;
    const Orvel::SdfCharacter* c =
        SdfPackage::FindInFont(m_currentFontAsset, replacement, true, alt);
    if (!c && settings) {
        const auto& global = SdfPackage::GlobalFallbacks(settings);
        if (!global.empty()) c = SdfPackage::FindInFonts(global, replacement, true, alt);
        Orvel::SdfFontAsset* defaultFont = SdfPackage::SettingsDefaultFont(settings);
        if (!c && defaultFont) c = SdfPackage::FindInFont(defaultFont, replacement, true, alt);
    }
    for (uint32_t last : {0x20u, 0x03u}) {
        if (c) break;
        replacement = last;
        c = SdfPackage::FindInFont(m_currentFontAsset, replacement, true, alt);
    }
    return c;
}

void MapSdfText::WarnMissingGlyph(uint32_t unicode, uint32_t replacement) const {
    const Orvel::SdfSettings* settings = SdfPackage::Settings();
    if (settings && SdfPackage::WarningsDisabled(settings)) return;
    const Orvel::SdfFontAsset* main = m_fontAsset.Get();
    const std::string looked =
        unicode < 0x10000 ? "\\u" + Hex(unicode, 4) : "\\U" + Hex(unicode, 8);
    Orvel::Debug::LogWarning("The character with Unicode value " + looked +
                                 " was not found in the [" +
                                 (main ? main->GetName() : std::string()) +
                                 "] font asset or any potential fallbacks. It was replaced by "
                                 "Unicode character \\u" +
                                 Hex(replacement, 4) + " in text object [" + GetName() + "].",
                             this);
}

// Keeps one copy per source material and number n, so repeated layouts reuse the same copies
// instead of creating more. The material must not be null.
Orvel::Material* MapSdfText::SplitCopy(Orvel::Material* material, int32_t n) {
    for (SplitCopyEntry& entry : m_splitMaterials) {
        if (entry.n != n || entry.source.Get() != material) continue;
        if (Orvel::Material* copy = entry.copy.Get()) return copy;
        entry.copy = Orvel::Material::Create(*material);
        return entry.copy.Get();
    }
    Orvel::Material* copy = Orvel::Material::Create(*material);
    m_splitMaterials.push_back({material, n, copy});
    return copy;
}

// Gives each code point a record with its font, character and material. Returns the number of
// records, which is lower than the number of code points when some could not be resolved at all.
int32_t MapSdfText::SetArraySizes(std::vector<UnicodeChar>& unicodeChars) {
    auto& list = m_materialReferences;
    auto& lookup = m_materialReferenceIndexLookup;
    int32_t total = 0;
    m_currentFontAsset = m_fontAsset.Get();
    m_currentMaterial = m_sharedMaterial.Get();
    m_currentMaterialIndex = 0;
    lookup.clear();
    MaterialReference::AddMaterialReference(m_currentMaterial, m_currentFontAsset, list, lookup);
    const size_t codePoints = static_cast<size_t>(std::max(m_InternalTextProcessingArraySize, 0));
    std::vector<SdfCharacterInfo>& records = m_textInfo.characterInfo;
    if (records.size() < codePoints) records.resize(codePoints);
    // The copy that currently takes a full material's characters, per
    // material of this lookup (the current material stays the source).
    struct Split {
        const Orvel::Material* source;
        int32_t n;
        int32_t index;
    };
    std::vector<Split> splits;

    for (size_t i = 0; i < unicodeChars.size() && unicodeChars[i].unicode != 0; ++i) {
        UnicodeChar& entry = unicodeChars[i];
        // Records are numbered by total rather than i, so a skipped code point leaves no gap.
        const size_t at = static_cast<size_t>(total);
        if (records.size() <= at) records.resize(BlockSize(at + 1));
        Orvel::SdfFontAsset* prevFont = m_currentFontAsset;
        Orvel::Material* prevMaterial = m_currentMaterial;
        const int32_t prevIndex = m_currentMaterialIndex;

        bool alt = false;
        auto unicode = static_cast<uint32_t>(entry.unicode);
        const Orvel::SdfCharacter* character = GetTextElement(unicode, m_currentFontAsset, alt);
        if (!character) {
            uint32_t replacement = 0;
            character = MissingGlyphReplacement(replacement);
            // No font of the text has even U+0003: nothing to draw.
            if (!character) continue;
            WarnMissingGlyph(unicode, replacement);
            unicode = replacement;
            // Written back so that later readers of the array see the character the record holds.
            entry.unicode = static_cast<int32_t>(replacement);
        }

        bool isFallback = false;
        Orvel::SdfFontAsset* owner = character->fontAsset;
        if (owner && IdOf(owner) != IdOf(m_currentFontAsset)) {
            m_currentFontAsset = owner;
            isFallback = true;
            if (IdOf(owner) != IdOf(m_fontAsset.Get())) {
                Orvel::Material* material =
                    SdfPackage::FallbackMaterialFor(owner, m_currentMaterial);
                m_currentMaterialIndex =
                    MaterialReference::AddMaterialReference(material, owner, list, lookup);
                m_currentMaterial = material;
            }
        }

        SdfCharacterInfo& record = records[at];
        record.elementType = 0;
        record.textElement = *character;
        record.isUsingAlternateTypeface = alt;
        record.character = static_cast<char16_t>(unicode);
        record.index = entry.stringIndex;
        record.stringLength = entry.length;
        record.fontAsset = m_currentFontAsset;

        const int32_t page = character->glyph ? character->glyph->atlasIndex : 0;
        // A glyph on a later atlas page needs that page's material. Setting isFallback makes the
        // state return to the earlier material afterwards, even if the font did not change.
        if (page > 0) {
            Orvel::Material* material =
                SdfPackage::AtlasPageMaterial(m_currentFontAsset, m_currentMaterial, page);
            m_currentMaterialIndex =
                MaterialReference::AddMaterialReference(material, m_currentFontAsset, list, lookup);
            m_currentMaterial = material;
            isFallback = true;
        }

        // Whitespace and zero width spaces get a record but are not counted, so no quad is
        // reserved for them.
        if (!Chars::IsWhiteSpace(unicode) && unicode != Chars::kZeroWidthSpace) {
            // The test lets a count of 16382 pass and grow to 16383, which is 65532 vertices. The
            // next character finds the entry full and goes to a copy.
            if (m_currentMaterial &&
                list[static_cast<size_t>(m_currentMaterialIndex)].referenceCount >
                    kMaxCharactersPerMaterial) {
                auto split = std::find_if(splits.begin(), splits.end(), [&](const Split& s) {
                    return s.source == m_currentMaterial;
                });
                if (split == splits.end())
                    split =
                        splits.insert(splits.end(), {m_currentMaterial, 0, m_currentMaterialIndex});
                // A new split starts out on the full entry itself, so this is true at once and
                // copy 1 is made; later copies follow as each one fills.
                if (list[static_cast<size_t>(split->index)].referenceCount >
                    kMaxCharactersPerMaterial) {
                    ++split->n;
                    split->index = MaterialReference::AddMaterialReference(
                        SplitCopy(m_currentMaterial, split->n), m_currentFontAsset, list, lookup);
                }
                m_currentMaterialIndex = split->index;
            }
            ++list[static_cast<size_t>(m_currentMaterialIndex)].referenceCount;
        }

        // With a split, the material stays the source while the index points to the copy's entry,
        // and the index is what selects the mesh.
        record.material = m_currentMaterial;
        record.materialReferenceIndex = m_currentMaterialIndex;
        MaterialReference& reference = list[static_cast<size_t>(m_currentMaterialIndex)];
        reference.isFallbackMaterial = isFallback;
        // A fallback holds for one character only. Without this the next lookup would start from
        // the fallback font and material.
        if (isFallback) {
            reference.fallbackMaterial = prevMaterial;
            m_currentFontAsset = prevFont;
            m_currentMaterial = prevMaterial;
            m_currentMaterialIndex = prevIndex;
        }
        ++total;
    }
    m_totalCharacterCount = total;
    // A pass that only measures clears its flag and leaves before the mesh buffers are touched.
    if (m_cursor.m_isCalculatingPreferredValues) {
        m_cursor.m_isCalculatingPreferredValues = false;
        return total;
    }
    m_textInfo.materialCount = static_cast<int32_t>(lookup.size());
    PrepareMeshes();
    return total;
}

}  // namespace MapUI
