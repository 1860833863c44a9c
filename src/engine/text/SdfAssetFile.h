#pragma once
// The files of the SDF text package's catalog assets.
//
// A font ("*.sdffont", resource type "SdfFontAsset") is a JSON object:
//   "faceInfo": {"familyName", "styleName", "pointSize", "scale", "lineHeight",
//                "ascentLine", "capLine", "meanLine", "baseline", "descentLine",
//                "underlineOffset", "underlineThickness", "tabWidth", "unitsPerEm"},
//   "atlasWidth", "atlasHeight", "atlasPadding" (the SDF spread, texels),
//   "tabSize", "normalSpacingOffset", "normalStyle" (optional numbers),
//   "atlasPages": [file name, ...]    PNG pages beside the font (same folder),
//                                     each atlasWidth x atlasHeight, at most 64,
//   "glyphs": [[index, width, height, bearingX, bearingY, advance,
//               rectX, rectY, rectWidth, rectHeight, page, scale], ...],
//   "characters": [[unicode, glyphIndex, scale], ...],
//   "kerning": [[firstGlyph, secondGlyph, firstXPlacement, firstYPlacement,
//                firstXAdvance, firstYAdvance, secondXPlacement, secondYPlacement,
//                secondXAdvance, secondYAdvance, flags], ...]   (optional),
//   "fallbacks": [address, ...]       fonts of the same bundle (optional).
// A font must have U+0003 (end of text); glyph rectangles must lie inside
// their page; every character must name a glyph of the font.
//
// Text settings ("*.sdfsettings", resource type "SdfSettings"), every key
// optional: "defaultFontAsset": address, "fallbackFontAssets": [address, ...]
// (fonts of the same bundle), "missingGlyphCharacter": code point,
// "warningsDisabled", "useModernHangulLineBreakingRules",
// "matchMaterialPreset": booleans, "leadingCharacters",
// "followingCharacters": UTF-8 texts of the characters of each set.
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace Orvel {

class SdfFontAsset;
class SdfSettings;

class SdfAssetFile {
public:
    SdfAssetFile() = delete;

    // The bytes of an entry of the asset's bundle; throws
    // std::invalid_argument when there is none. Errors of the readers name
    // the entry at fault as "bundle entry '<entry>': ...".
    using ReadEntry = std::function<std::vector<uint8_t>(const std::string& entry)>;

    // Reads the font of `entry` with its pages, its material and the fonts it
    // names as fallbacks (each entry read once, so fonts may name each other).
    // Every object made is appended to `made`, the font first. Throws
    // std::invalid_argument naming the entry and what is wrong; nothing made
    // is destroyed then: that is the caller's, through `made`.
    static SdfFontAsset* ReadFont(const std::string& entry, const ReadEntry& read,
                                  std::vector<Object*>& made);
    // Reads the settings of `entry` and the fonts they name, as ReadFont.
    static SdfSettings* ReadSettings(const std::string& entry, const ReadEntry& read,
                                     std::vector<Object*>& made);
};

}  // namespace Orvel
