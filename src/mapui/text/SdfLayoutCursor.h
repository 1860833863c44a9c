#pragma once

#include <cstdint>

#include "mapui/text/SdfTextInfo.h"

namespace MapUI {

// The working variables of one text's line layout and width measurement.
// Reset() puts the per-run part back to its start values at the beginning of
// every layout run and measuring walk; the auto-size bounds, the step
// counter, the settled flag, the stored preferred sizes and the extents of
// the last settled layout survive it (the layout entry sets the bounds once
// per layout, runs reuse them).
struct SdfLayoutCursor {
    // The widget's large-float and large-vector constants.
    static constexpr float kLargePositiveFloat = 32767.0f;
    static constexpr float kLargeNegativeFloat = -32767.0f;
    static constexpr float kLargePositiveVector = 2147483648.0f;
    static constexpr float kLargeNegativeVector = -2147483648.0f;

    // Per run.
    int32_t m_characterCount = 0;
    float m_xAdvance = 0;
    int32_t m_lineNumber = 0;
    float m_lineOffset = 0;
    float m_baselineOffset = 0;
    int32_t m_firstCharacterOfLine = 0;
    int32_t m_firstVisibleCharacterOfLine = 0;
    int32_t m_lastCharacterOfLine = 0;
    int32_t m_lastVisibleCharacterOfLine = 0;
    int32_t m_lineVisibleCharacterCount = 0;
    float m_maxLineAscender = kLargeNegativeFloat;
    float m_maxLineDescender = kLargePositiveFloat;
    float m_startOfLineAscender = 0;
    float m_maxTextAscender = 0;
    float m_maxCapHeight = 0;
    float m_ElementAscender = 0;
    float m_ElementDescender = 0;
    float m_currentFontSize = 0;
    HorizontalAlignmentOptions m_lineJustification = HorizontalAlignmentOptions::Left;
    bool m_IsDrivenLineSpacing = false;
    float m_lineSpacingDelta = 0;
    float m_GlyphHorizontalAdvanceAdjustment = 0;
    float m_marginLeft = 0;
    float m_marginRight = 0;
    // Bounds of the visible characters before the alignment offsets (what
    // GetWidth reads).
    Extents m_meshExtents = EmptyExtents();
    int32_t m_firstOverflowCharacterIndex = -1;

    // Per layout (set by the layout entry or the measurement, kept by Reset).
    bool m_isTextTruncated = false;
    float m_minFontSize = 0;
    float m_maxFontSize = 0;
    int32_t m_AutoSizeIterationCount = 0;
    bool m_IsAutoSizePointSizeSet = false;
    // Bounds of the visible characters as placed, after the alignment
    // offsets, of the last settled layout (what the sorting rectangle covers).
    Extents m_placedMeshExtents = EmptyExtents();
    float m_preferredWidth = 0;
    float m_preferredHeight = 0;
    // Set while a width is measured: the character lookup then stops before
    // the mesh preparation and clears it.
    bool m_isCalculatingPreferredValues = false;

    // Min at +2147483648, max at -2147483648: no visible character yet.
    static Extents EmptyExtents() {
        return Extents{{kLargePositiveVector, kLargePositiveVector},
                       {kLargeNegativeVector, kLargeNegativeVector}};
    }

    // The per-run start values; fontSize is the run's point size and
    // justification the text's horizontal alignment.
    void Reset(float fontSize, HorizontalAlignmentOptions justification) {
        m_characterCount = 0;
        m_xAdvance = 0;
        m_lineNumber = 0;
        m_lineOffset = 0;
        m_baselineOffset = 0;
        m_firstCharacterOfLine = 0;
        m_firstVisibleCharacterOfLine = 0;
        m_lastCharacterOfLine = 0;
        m_lastVisibleCharacterOfLine = 0;
        m_lineVisibleCharacterCount = 0;
        m_maxLineAscender = kLargeNegativeFloat;
        m_maxLineDescender = kLargePositiveFloat;
        m_startOfLineAscender = 0;
        m_maxTextAscender = 0;
        m_maxCapHeight = 0;
        m_ElementAscender = 0;
        m_ElementDescender = 0;
        m_currentFontSize = fontSize;
        m_lineJustification = justification;
        m_IsDrivenLineSpacing = false;
        m_lineSpacingDelta = 0;
        m_GlyphHorizontalAdvanceAdjustment = 0;
        m_marginLeft = 0;
        m_marginRight = 0;
        m_meshExtents = EmptyExtents();
        m_firstOverflowCharacterIndex = -1;
    }
};

}  // namespace MapUI
