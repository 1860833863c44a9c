#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/Object.h"

namespace Orvel {

class SdfFontAsset;

// The text settings of the SDF text package: the default font, the fonts
// searched after a text's own fallbacks, the character drawn for a missing
// one, the warning switch, the line-breaking character sets and two rule
// switches. A catalog asset ("SdfSettings", "*.sdfsettings"); the settings
// in force are the ones given to SetInstance. Owned by the engine; the fonts
// it points at belong to the same load (or to whoever made them in code).
class SdfSettings final : public Object {
public:
    static SdfSettings* Create(std::string name = {});

    // The settings in force; null when none were set or they were destroyed.
    static SdfSettings* instance();
    static void SetInstance(SdfSettings* settings);

    // The package's built-in default font, used when the settings name none;
    // null until one is set.
    static SdfFontAsset* builtInDefaultFontAsset();
    static void SetBuiltInDefaultFontAsset(SdfFontAsset* font);

    SdfFontAsset* defaultFontAsset = nullptr;
    std::vector<SdfFontAsset*> fallbackFontAssets;
    // 0: U+25A1 (white square).
    uint32_t missingGlyphCharacter = 0;
    bool warningsDisabled = false;
    // Characters that must not begin a line, and characters that must not
    // end one (East Asian line breaking).
    std::unordered_set<uint32_t> leadingCharacters;
    std::unordered_set<uint32_t> followingCharacters;
    // Modern Hangul breaks between words, not between syllables.
    bool useModernHangulLineBreakingRules = false;
    // A fallback font's material is derived from the text's material preset.
    bool matchMaterialPreset = true;

private:
    explicit SdfSettings(std::string name);
};

}  // namespace Orvel
