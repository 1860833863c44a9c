#pragma once

#include <cstdint>

#include "mapui/text/SdfTextInfo.h"

namespace Orvel {
class Material;
class SdfFontAsset;
}  // namespace Orvel

namespace MapUI {

// A saved layout cursor: the place the walk can go back to (the last possible
// line break, the last completely laid character, the last soft break of a
// line's first word). Pointers are only valid during the layout run that
// saved them.
struct WordWrapState {
    // Processing-array entry and character index at which it was saved; -1
    // for a state saved at the start of a run (so a soft-break state with
    // previous_WordBreak -1 means there is none).
    int32_t previous_WordBreak = -1;
    int32_t total_CharacterCount = -1;

    Orvel::SdfFontAsset* currentFontAsset = nullptr;
    Orvel::Material* currentMaterial = nullptr;
    int32_t currentMaterialIndex = 0;

    int32_t visible_CharacterCount = 0;
    int32_t firstCharacterIndex = 0;
    int32_t firstVisibleCharacterIndex = 0;
    int32_t lastVisibleCharIndex = 0;

    float currentFontSize = 0;
    float xAdvance = 0;
    float maxCapHeight = 0;
    float maxAscender = 0;
    float maxDescender = 0;
    float startOfLineAscender = 0;
    float maxLineAscender = 0;
    float maxLineDescender = 0;
    float preferredWidth = 0;
    float preferredHeight = 0;
    Extents meshExtents{};

    int32_t lineNumber = 0;
    float lineOffset = 0;
    float baselineOffset = 0;
    bool isDrivenLineSpacing = false;
    float glyphHorizontalAdvanceAdjustment = 0;
    HorizontalAlignmentOptions lineJustification = HorizontalAlignmentOptions::Left;
    float marginLeft = 0;
    float marginRight = 0;

    // The current line's record at the time of saving, when it existed.
    bool hasLineInfo = false;
    SdfLineInfo lineInfo{};
};

}  // namespace MapUI
