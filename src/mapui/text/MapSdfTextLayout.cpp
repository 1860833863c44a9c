// Line layout and width measurement of a map text: one walk over the looked-up
// characters that places every quad on a line, breaks lines, handles text
// that leaves the box and takes auto-size steps; and the one-line walk that
// measures the preferred width without building anything.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/Debug.h"
#include "engine/Transform.h"
#include "engine/text/SdfMaterials.h"
#include "engine/text/SdfSettings.h"
#include "mapui/text/MapSdfText.h"
#include "mapui/text/SdfLayoutGuard.h"
#include "mapui/text/SdfTextCharacters.h"

namespace MapUI {

namespace {

using Cursor = SdfLayoutCursor;

// Growing stops once the two auto-size bounds are this close. It lies just above one grid step of
// 0.05, so bounds one step apart, such as 20 and 20.05, end the search despite float error.
constexpr float kMaxFontSizeGap = 0.051f;
// The smallest change of size per auto-size step. Halving a small gap alone could round back to
// the same grid size and make no progress.
constexpr float kMinFontSizeStep = 0.05f;
// The box of a one-line measurement: nothing ever leaves it.
constexpr float kUnboundedBox = 2147483648.0f;

// Text for the auto-size log line: the shortest form that reads back as the
// same float (18, 67.5, 20.05).
std::string FloatText(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "NaN";
    return std::string(buffer, end);
}

// Rounds a positive size to the nearest 0.05: 27.03 gives 540.6, plus 0.5 is 541.1, cut to 541,
// and 541 / 20 is 27.05.
float FontSizeOnGrid(float size) {
    return std::trunc(size * 20 + 0.5f) / 20;
}

// Line records grow to a power of two up to 1024 lines, then in steps of 256.
void EnsureLineRecord(std::vector<SdfLineInfo>& lines, int32_t lineNumber) {
    // Growing may move the storage, so a reference to a line record must not be used after a call
    // of this function. Line index 5 needs 6 records and gets 8; index 2048 gets 2304.
    if (lineNumber < static_cast<int32_t>(lines.size())) return;
    const int32_t needed = lineNumber + 1;
    int32_t size = needed;
    if (lineNumber <= 1024) {
        size = 1;
        while (size < needed) size *= 2;
    } else {
        size = lineNumber + 256;
    }
    // The record count grows in steps of 256 past 1024 lines; the storage
    // doubles, so a text of many lines is not copied at every step.
    if (static_cast<size_t>(size) > lines.capacity())
        lines.reserve(std::max(static_cast<size_t>(size), lines.capacity() * 2));
    lines.resize(static_cast<size_t>(size));
}

// A character without a glyph measures zero everywhere. The static value keeps the returned
// reference valid after the call.
const Orvel::GlyphMetrics& MetricsOf(const Orvel::SdfCharacter& character) {
    static const Orvel::GlyphMetrics kNone{};
    return character.glyph ? character.glyph->metrics : kNone;
}

float GlyphScaleOf(const Orvel::SdfCharacter& character) {
    return character.glyph ? character.glyph->scale : 1.0f;
}

// The pair adjustments of one character with its neighbours.
struct Kerning {
    float xPlacement = 0;
    float yPlacement = 0;
    float xAdvance = 0;
    // Set when either pair asks for it; the caller then drops the character spacing for this
    // character.
    bool ignoreSpacing = false;
};

// The pair adjustments of character c with its neighbours in the records:
// the pair (c, next) gives the first glyph's values, (previous, c) adds the
// second glyph's.
Kerning KerningOf(const Orvel::SdfFontAsset& font, const std::vector<SdfCharacterInfo>& records,
                  int32_t c, int32_t lastIndex) {
    Kerning k;
    const uint32_t glyph = records[static_cast<size_t>(c)].textElement.glyphIndex;
    // The last character has no right neighbour and the first no left one. The values stay in font
    // units, and the callers multiply them by the element scale.
    if (c < lastIndex) {
        const uint32_t next = records[static_cast<size_t>(c + 1)].textElement.glyphIndex;
        if (const auto* pair =
                font.GetPairAdjustment(Orvel::GlyphPairAdjustmentRecord::Key(glyph, next))) {
            const auto& v = pair->first.glyphValueRecord;
            k.xPlacement = v.xPlacement;
            k.yPlacement = v.yPlacement;
            k.xAdvance = v.xAdvance;
            k.ignoreSpacing = pair->IgnoresSpacingAdjustments();
        }
    }
    if (c > 0) {
        const uint32_t previous = records[static_cast<size_t>(c - 1)].textElement.glyphIndex;
        if (const auto* pair =
                font.GetPairAdjustment(Orvel::GlyphPairAdjustmentRecord::Key(previous, glyph))) {
            const auto& v = pair->second.glyphValueRecord;
            // Added, not assigned, because a middle character is part of two pairs. A first pair
            // giving an advance of -3 and a second giving -2 move the following pen by -5 units.
            k.xPlacement += v.xPlacement;
            k.yPlacement += v.yPlacement;
            k.xAdvance += v.xAdvance;
            k.ignoreSpacing = k.ignoreSpacing || pair->IgnoresSpacingAdjustments();
        }
    }
    return k;
}

// The next tab stop: stops every stopWidth; a pen on a stop moves to the next.
float NextTabStop(float pen, float stopWidth) {
    // A zero, negative, NaN or infinite stop width leaves the pen where it is, which avoids a
    // division by zero.
    if (!(stopWidth > 0) || !std::isfinite(stopWidth)) return pen;
    // With stops every 40 units, a pen at 30 moves to 40, and a pen at exactly 40 moves on to 80.
    const float stop = std::ceil(pen / stopWidth) * stopWidth;
    return stop > pen ? stop : pen + stopWidth;
}

// A hyphen opens a line only when the walk put it in place of a soft hyphen; a typed one does not.
// A carriage return is not listed, because it only takes the pen back to 0 on the same line.
bool OpensNextLine(uint32_t unicode, bool injected) {
    return unicode == Chars::kLineFeed || unicode == Chars::kVerticalTab ||
           unicode == Chars::kLineSeparator || unicode == Chars::kParagraphSeparator ||
           (injected && unicode == Chars::kHyphenMinus);
}

// End of text closes the current line without opening another, hence the separate test.
bool EndsLine(uint32_t unicode, bool injected) {
    return OpensNextLine(unicode, injected) || unicode == Chars::kEndOfText;
}

}  // namespace

// ---------------------------------------------------------------------------
// One layout run.

namespace {

// What the walk does after one processing-array entry.
enum class Walk { Next, Stop, EndRun };
// What the fitting test decided: lay the character here, resume the walk at
// the entry it set (a line break or a cut), or end the run (auto-size).
enum class Fit { Lay, Resume, EndRun };

// One walk over the looked-up characters at one font size. It keeps the line and break state that
// dies with the run, while the pen, the line metrics and the auto-size bounds live in the text's
// cursor, where they can be saved, restored and carried over to the next run. A run ends in one of
// three ways: with nothing to lay out, with a changed font size that calls for another run, or in
// Finish, which uploads the meshes.
class LayoutRun {
public:
    explicit LayoutRun(MapSdfText& text) : t_(text), c_(text.m_cursor) {}

    void Run();

private:
    // The character being placed.
    struct Current {
        // The code point as laid out, which is the substitute where the walk has replaced the
        // original.
        uint32_t unicode = 0;
        // True for a character the walk put in itself: the hyphen at a broken soft hyphen, or the
        // end of text at a cut.
        bool injected = false;
        bool whitespace = false;
        float elementScale = 0;
        // elementScale, or 0 for characters that take no room.
        float scale = 0;
        float padding = 0;
        float stylePadding = 0;
        float characterSpacing = 0;
        Kerning kerning;
        const Orvel::FaceInfo* face = nullptr;
        float glyphAdvance = 0;
    };

    bool SetUp();
    Walk Place(int32_t& entry);
    void Substitute(int32_t c, Current& ch);
    void Measure(int32_t c, Current& ch);
    void PlaceQuadCorners(SdfCharacterInfo& record, const Current& ch);
    void TrackAscender(int32_t c, SdfCharacterInfo& record, const Current& ch);
    bool TakesNoRoom(const Current& ch) const;
    Fit FitOrBreak(int32_t& entry, int32_t c, const Current& ch);
    Fit BreakLine(int32_t& entry, int32_t c, const Current& ch);
    void Lay(SdfCharacterInfo& record, const Current& ch);
    void Advance(SdfCharacterInfo& record, const Current& ch);
    // Closes the line at a line end; true when it opened the next line (the
    // entry is then done). stop: the text ends here.
    bool EndLine(int32_t entry, int32_t c, const Current& ch, bool& stop);
    void NoteBreakOpportunity(int32_t entry, int32_t c, const Current& ch);
    bool Shrink();
    bool Grow();
    void Finish();
    void SettleLineOffset(int32_t lastIndex);
    void SettleDescender(int32_t c);
    float NewTextHeight(int32_t c) const;
    float Padding() const;
    float StylePadding(float& padding);
    // One substitution is held at a time, and a new one replaces the old. It is not cleared after
    // use, so it applies again when the walk goes back over the same index.
    void SubstituteAt(int32_t index, uint32_t unicode) {
        substitutionIndex_ = index;
        substitutionUnicode_ = unicode;
    }
    bool Truncating() const { return t_.m_overflowMode == OverflowModes::Truncate; }
    bool OverflowsAsOverflow() const {
        // Every mode without a behaviour of its own lays out as Overflow, so no
        // mode re-lays the same characters without end.
        const auto mode = t_.m_overflowMode;
        return mode != OverflowModes::Truncate && mode != OverflowModes::Masking &&
               mode != OverflowModes::ScrollRect;
    }
    bool CanShrink() const {
        // The iteration limit is part of the test so that the final permitted run cannot change
        // the size again and has to settle.
        return t_.m_enableAutoSizing && t_.m_fontSize > t_.m_fontSizeMin &&
               c_.m_AutoSizeIterationCount < MapSdfText::m_AutoSizeMaxIterationCount;
    }
    SdfCharacterInfo& Record(int32_t c) {
        return t_.m_textInfo.characterInfo[static_cast<size_t>(c)];
    }
    int32_t RecordCount() const { return static_cast<int32_t>(t_.m_textInfo.characterInfo.size()); }

    MapSdfText& t_;
    Cursor& c_;

    // Converts units of the text's main font into layout units at the current size; used for the
    // gap between lines.
    float baseScale_ = 0;
    float lineGap_ = 0;
    // One hundredth of the font size; the character and line spacing settings are multiplied by
    // it, so they grow with the text.
    float emScale_ = 0;
    float boxWidth_ = 0;
    float boxHeight_ = 0;
    int32_t lastIndex_ = 0;
    int32_t arraySize_ = 0;

    bool isFirstWordOfLine_ = true;
    bool isStartOfNewLine_ = true;
    // While set, soft hyphens take no room and offer no break. A new line clears it.
    bool ignoreSoftHyphens_ = false;
    // The entry of the soft break used last, kept so that the same one is not taken twice in a
    // row.
    int32_t lastSoftBreak_ = 0;
    bool visibleDescenderFrozen_ = false;
    // The lowest descender that counts for vertical alignment; it stops following the text once
    // visibleDescenderFrozen_ is set.
    float visibleDescender_ = 0;
    // No character has the index -1, so this means that nothing is substituted.
    int32_t substitutionIndex_ = -1;
    uint32_t substitutionUnicode_ = 0;
    const Orvel::SdfSettings* settings_ = nullptr;
    bool modernHangul_ = false;
    struct StyleProperties {
        bool known = false;
        const Orvel::Material* material = nullptr;
        bool present = false;
        float gradientScale = 0;
        float scaleRatioA = 0;
    };
    // Chosen by material index modulo 8, so indices 1 and 9 share a slot. The stored material
    // pointer reveals such a clash, and the slot is then read anew.
    std::array<StyleProperties, 8> styles_{};
};

}  // namespace

// Each call starts with fresh walk state; what has to survive from run to run, such as the size
// bounds and the iteration count, is in m_cursor.
void MapSdfText::GenerateTextMesh() {
    LayoutRun(*this).Run();
}

namespace {

void LayoutRun::Run() {
    // SetUp has already marked the size as settled when it returns false, so the loop in RunLayout
    // ends.
    if (!SetUp()) return;
    int32_t entry = 0;
    while (entry < arraySize_ &&
           t_.m_TextProcessingArray[static_cast<size_t>(entry)].unicode != 0) {
        const Walk walk = Place(entry);
        // The font size was lowered: everything placed so far has the wrong scale, and RunLayout
        // starts the next run from the first character.
        if (walk == Walk::EndRun) return;
        if (walk == Walk::Stop) break;
    }
    // Reached only by a run that did not have to shrink. If a larger size is still worth trying,
    // the result is dropped without an upload.
    if (Grow()) return;
    Finish();
}

bool LayoutRun::SetUp() {
    Orvel::SdfFontAsset* font = t_.m_fontAsset.Get();
    if (!font || !font->characterLookupTable()) {
        // Reported as settled although nothing was laid out, since repeating the run would change
        // nothing.
        c_.m_IsAutoSizePointSizeSet = true;
        return false;
    }
    t_.m_textInfo.Clear();
    t_.m_textInfo.ClearLineInfo();
    const auto& array = t_.m_TextProcessingArray;
    if (array.empty() || t_.m_InternalTextProcessingArraySize <= 0 || array[0].unicode == 0) {
        t_.ClearMesh(true);
        c_.m_preferredWidth = 0;
        c_.m_preferredHeight = 0;
        // An empty text shows nothing, so its width and screen rectangle
        // must not stay those of the previous text.
        c_.m_meshExtents = Cursor::EmptyExtents();
        c_.m_placedMeshExtents = Cursor::EmptyExtents();
        c_.m_IsAutoSizePointSizeSet = true;
        return false;
    }

    arraySize_ = static_cast<int32_t>(array.size());
    const Orvel::FaceInfo& face = font->faceInfo;
    // With size 36, a point size of 90 and a face scale of 1, the base scale is 0.4.
    baseScale_ = t_.m_fontSize / face.pointSize * face.scale;
    // What the line height holds beyond the glyph range, in font units: a height of 120 with
    // ascent 90 and descent -20 leaves 10.
    lineGap_ = face.lineHeight - (face.ascentLine - face.descentLine);
    emScale_ = t_.m_fontSize * 0.01f;
    // The small addition keeps text that is exactly as wide or as high as the box from overflowing
    // through rounding. A negative margin counts as an empty box.
    boxWidth_ = std::max(t_.m_marginWidth, 0.0f) + 0.0001f;
    boxHeight_ = std::max(t_.m_marginHeight, 0.0f) + 0.0001f;
    lastIndex_ = std::min(t_.m_totalCharacterCount, RecordCount()) - 1;

    settings_ = Orvel::SdfSettings::instance();
    modernHangul_ = settings_ && settings_->useModernHangulLineBreakingRules;
    // Must come before the three saves below, which copy the cursor as it stands.
    c_.Reset(t_.m_fontSize, t_.m_HorizontalAlignment);
    t_.m_lineHeight = Cursor::kLargeNegativeFloat;
    t_.m_previousLossyScaleY = t_.transform()->lossyScale().y;
    t_.m_currentFontAsset = font;
    t_.m_currentMaterial = t_.m_sharedMaterial.Get();
    t_.m_currentMaterialIndex = 0;

    // With -1 for entry and count, a restore before the first real save leads back to entry 0 and
    // character 0, the very start of the text.
    t_.SaveWordWrappingState(MapSdfText::m_SavedWordWrapState, -1, -1);
    t_.SaveWordWrappingState(MapSdfText::m_SavedLastValidState, -1, -1);
    t_.SaveWordWrappingState(MapSdfText::m_SavedSoftLineBreakState, -1, -1);
    return true;
}

// Places one character: substitute, measure, set the corners, test the fit, lay, advance, close
// the line. entry indexes the processing array and c the character records; the two are saved,
// restored and stepped together.
Walk LayoutRun::Place(int32_t& entry) {
    const int32_t c = c_.m_characterCount;
    // The walk never outruns the looked-up characters.
    if (c > lastIndex_) return Walk::Stop;

    Current ch;
    ch.unicode =
        static_cast<uint32_t>(t_.m_TextProcessingArray[static_cast<size_t>(entry)].unicode);
    // Comes before Measure because it can swap the code point and the glyph that Measure reads.
    Substitute(c, ch);
    SdfCharacterInfo& record = Record(c);
    Measure(c, ch);
    PlaceQuadCorners(record, ch);
    TrackAscender(c, record, ch);

    record.isVisible = false;
    // Spaces and the like skip the fitting test, so they can hang over the right edge without
    // causing a line break.
    if (!TakesNoRoom(ch)) {
        record.isVisible = true;
        // On Resume, entry and the cursor's character count already name the next character to
        // place, so neither is stepped here.
        const Fit fit = FitOrBreak(entry, c, ch);
        if (fit == Fit::EndRun) return Walk::EndRun;
        if (fit == Fit::Resume) {
            // Not laid here: unless the walk comes back to it, it has no quad.
            record.isVisible = false;
            return Walk::Next;
        }
        Lay(record, ch);
    }

    // The corners were set from the pen before this step, so the pen may now move on to the next
    // character.
    Advance(record, ch);
    bool stop = false;
    if (EndLine(entry, c, ch, stop)) {
        ++entry;
        return Walk::Next;
    }
    // Read after EndLine, which can still move this character vertically when it settles the line.
    if (record.isVisible) {
        auto& extents = c_.m_meshExtents;
        extents.min.x = std::min(extents.min.x, record.bottomLeft.x);
        extents.min.y = std::min(extents.min.y, record.bottomLeft.y);
        extents.max.x = std::max(extents.max.x, record.topRight.x);
        extents.max.y = std::max(extents.max.y, record.topRight.y);
    }
    // Only wrapping and truncation ever go back to a break, so the other cases save themselves the
    // copies.
    if (!stop && (t_.m_enableWordWrapping || Truncating())) NoteBreakOpportunity(entry, c, ch);
    // Saved after the pen has advanced, so that a restore continues directly behind this
    // character.
    t_.SaveWordWrappingState(MapSdfText::m_SavedLastValidState, entry, c);
    c_.m_characterCount = c + 1;
    ++entry;
    return stop ? Walk::Stop : Walk::Next;
}

void LayoutRun::Substitute(int32_t c, Current& ch) {
    if (c != substitutionIndex_) return;
    ch.unicode = substitutionUnicode_;
    ch.injected = true;
    // Only the end of text swaps the glyph; a hyphen put in for a soft hyphen is drawn with the
    // element already in the record.
    if (ch.unicode != Chars::kEndOfText) return;
    SdfCharacterInfo& record = Record(c);
    // Measure has not run for this character yet, so the current font is still that of the
    // character before it, or the restored one.
    Orvel::SdfFontAsset* font =
        t_.m_currentFontAsset ? t_.m_currentFontAsset : t_.m_fontAsset.Get();
    if (const Orvel::SdfCharacter* end = font ? font->GetCharacter(Chars::kEndOfText) : nullptr)
        record.textElement = *end;
    c_.m_isTextTruncated = true;
}

void LayoutRun::Measure(int32_t c, Current& ch) {
    SdfCharacterInfo& record = Record(c);
    // A record without a font of its own belongs to the text's main font.
    t_.m_currentFontAsset = record.fontAsset ? record.fontAsset : t_.m_fontAsset.Get();
    t_.m_currentMaterial = record.material;
    t_.m_currentMaterialIndex = record.materialReferenceIndex;
    t_.m_cached_TextElement = record.textElement;
    const Orvel::SdfFontAsset& font = *t_.m_currentFontAsset;
    ch.face = &font.faceInfo;

    const float pointSize = c_.m_currentFontSize;
    const float fontScale = pointSize / ch.face->pointSize * ch.face->scale;
    // Three factors: the size relative to the font's point size, the character's own scale and the
    // glyph's scale. Size 36 on point size 90 gives 0.4, and a character scale of 1.5 makes that
    // 0.6.
    ch.elementScale = fontScale * record.textElement.scale * GlyphScaleOf(record.textElement);
    record.scale = ch.elementScale;
    // Only the low 16 bits are kept: U+1F600 is stored as 0xF600. Tests that need the full code
    // point use ch.unicode.
    record.character = static_cast<char16_t>(ch.unicode & 0xFFFF);
    record.pointSize = pointSize;
    record.color = t_.m_fontColor32;

    ch.whitespace = Chars::IsWhiteSpace(ch.unicode);
    // Padding comes first because StylePadding may reduce the value it is given so that the two
    // together stay within the gradient scale.
    ch.padding = Padding();
    ch.stylePadding = StylePadding(ch.padding);
    // Scale 0 collapses the quad and removes the glyph's advance. elementScale keeps the real
    // value, which the width test needs for a soft hyphen that may turn into a visible one.
    ch.scale = (ch.unicode == Chars::kEndOfText || ch.unicode == Chars::kSoftHyphen)
                   ? 0.0f
                   : ch.elementScale;
    ch.glyphAdvance = MetricsOf(record.textElement).horizontalAdvance;

    ch.characterSpacing = t_.m_characterSpacing;
    if (t_.m_enableKerning) {
        ch.kerning = KerningOf(font, t_.m_textInfo.characterInfo, c, lastIndex_);
        if (ch.kerning.ignoreSpacing) ch.characterSpacing = 0;
    }
    // Kept in the cursor because InsertNewLine takes it off the line's width again when the line
    // breaks.
    c_.m_GlyphHorizontalAdvanceAdjustment = ch.kerning.xAdvance;
}

float LayoutRun::Padding() const {
    const int32_t index = t_.m_currentMaterialIndex;
    // Material 0 is drawn by the text itself; a further material uses the padding of its child
    // mesh, or the text's own when that child does not exist.
    if (index <= 0) return t_.m_padding;
    if (index < static_cast<int32_t>(t_.m_subTextObjects.size())) {
        if (MapText_SubMesh* child = t_.m_subTextObjects[static_cast<size_t>(index)].Get())
            return child->padding();
    }
    return t_.m_padding;
}

float LayoutRun::StylePadding(float& padding) {
    const Orvel::Material* material = t_.m_currentMaterial;
    // Material properties are looked up by name: once per material of the
    // run, not per character.
    StyleProperties& style =
        styles_[static_cast<size_t>(t_.m_currentMaterialIndex) % styles_.size()];
    if (!style.known || style.material != material) {
        style.known = true;
        style.material = material;
        style.present = material &&
                        material->HasProperty(Orvel::SdfMaterials::kGradientScaleProperty) &&
                        material->HasProperty(Orvel::SdfMaterials::kScaleRatioAProperty);
        if (style.present) {
            style.gradientScale = material->GetFloat(Orvel::SdfMaterials::kGradientScaleProperty);
            style.scaleRatioA = material->GetFloat(Orvel::SdfMaterials::kScaleRatioAProperty);
        }
    }
    if (!style.present) return 0;
    // With a normal style of 1, a gradient scale of 10 and a ratio of 0.9 this is 2.25. A padding
    // of 9 would then exceed 10 in total, so it is cut to 7.75.
    const float stylePadding =
        t_.m_currentFontAsset->normalStyle * 0.25f * style.gradientScale * style.scaleRatioA;
    if (padding + stylePadding > style.gradientScale) padding = style.gradientScale - stylePadding;
    return stylePadding;
}

void LayoutRun::PlaceQuadCorners(SdfCharacterInfo& record, const Current& ch) {
    const Orvel::GlyphMetrics& m = MetricsOf(record.textElement);
    const float s = ch.scale;
    const float p = ch.padding;
    const float sp = ch.stylePadding;
    const float pointSize = c_.m_currentFontSize;
    const float fontScale = ch.face->scale;
    const float fontBaseline =
        pointSize / ch.face->pointSize * fontScale * ch.face->baseline * fontScale;

    // With the pen at 50, scale 0.4, padding 5, no style padding or kerning, and a glyph 40 wide
    // and 70 high with bearings 5 and 70, the quad on a first line with baseline 0 runs from x 50
    // to 70 and from y 30 down to -2. The padding widens it on all four sides.
    const float left = c_.m_xAdvance + s * (ch.kerning.xPlacement + m.horizontalBearingX - p - sp);
    const float top =
        fontBaseline + s * (ch.kerning.yPlacement + m.horizontalBearingY + p) - c_.m_lineOffset;
    const float bottom = top - s * (m.height + 2 * p);
    const float right = left + s * (m.width + 2 * p + 2 * sp);
    record.topLeft = {left, top, 0};
    record.bottomLeft = {left, bottom, 0};
    record.topRight = {right, top, 0};
    record.bottomRight = {right, bottom, 0};
    record.origin = c_.m_xAdvance;
    // y points up and m_lineOffset grows downwards, so each further line subtracts a larger
    // offset.
    record.baseLine = fontBaseline - c_.m_lineOffset;
}

void LayoutRun::TrackAscender(int32_t c, SdfCharacterInfo& record, const Current& ch) {
    const float elementAscender = ch.face->ascentLine * ch.scale;
    const float elementDescender = ch.face->descentLine * ch.scale;
    // A space inside a line must not change the line's height, even when it comes from a taller
    // font. As first character it does count, so that a line of nothing but spaces still has a
    // height.
    const bool keepsLineExtremes = ch.whitespace && c != c_.m_firstCharacterOfLine;
    if (keepsLineExtremes) {
        record.adjustedAscender = c_.m_maxLineAscender;
        record.adjustedDescender = c_.m_maxLineDescender;
    } else {
        c_.m_maxLineAscender = std::max(c_.m_maxLineAscender, elementAscender);
        c_.m_maxLineDescender = std::min(c_.m_maxLineDescender, elementDescender);
        record.adjustedAscender = elementAscender;
        record.adjustedDescender = elementDescender;
    }
    // The plain values carry the line offset; the adjusted ones above stay relative to the
    // baseline, because the next line's offset is derived from them.
    record.ascender = elementAscender - c_.m_lineOffset;
    record.descender = elementDescender - c_.m_lineOffset;
    c_.m_ElementAscender = record.adjustedAscender - c_.m_lineOffset;
    c_.m_ElementDescender = record.adjustedDescender - c_.m_lineOffset;
    // The first line alone decides where the text's top lies; later lines add to the height
    // through the line offset.
    if (c_.m_lineNumber == 0 && !keepsLineExtremes) {
        c_.m_maxTextAscender = c_.m_maxLineAscender;
        c_.m_maxCapHeight = std::max(c_.m_maxCapHeight, ch.scale * ch.face->capLine);
    }
}

// These characters get no quad and are not tested against the box. A tab is whitespace too but is
// tested, and so is a soft hyphen, since a hyphen may have to fit in its place.
bool LayoutRun::TakesNoRoom(const Current& ch) const {
    return (ch.whitespace && ch.unicode != Chars::kTab) || ch.unicode == Chars::kEndOfText ||
           ch.unicode == Chars::kZeroWidthSpace ||
           (ch.unicode == Chars::kSoftHyphen && ignoreSoftHyphens_);
}

// The fitting test: height first, then width.
Fit LayoutRun::FitOrBreak(int32_t& entry, int32_t c, const Current& ch) {
    // From the first line's top to this line's lowest point. With an ascender of 30 and a
    // descender of -8, line one is 38 high; a second line at offset 40 makes it 78. The last term
    // adds the shift still to come when the line turned out taller than assumed at its start.
    const float textHeight =
        c_.m_maxTextAscender - (c_.m_maxLineDescender - c_.m_lineOffset) +
        (c_.m_lineOffset > 0 ? c_.m_maxLineAscender - c_.m_startOfLineAscender : 0);
    if (textHeight > boxHeight_) {
        if (c_.m_firstOverflowCharacterIndex == -1) c_.m_firstOverflowCharacterIndex = c;
        // A smaller font is tried before anything is cut off; the overflow mode only matters once
        // the size can shrink no further.
        if (Shrink()) return Fit::EndRun;
        if (Truncating()) {
            // Goes back to just behind the last placed character, and the end of text takes the
            // place of the one that was too much. It takes no room itself, so the walk cannot come
            // back here for it.
            entry = t_.RestoreWordWrappingState(MapSdfText::m_SavedLastValidState) + 1;
            SubstituteAt(c, Chars::kEndOfText);
            return Fit::Resume;
        }
    }

    // The soft hyphen has scale 0, but room for a visible hyphen must exist if the line is to
    // break there.
    const float widthScale = ch.unicode == Chars::kSoftHyphen ? ch.elementScale : ch.scale;
    const float textWidth = std::abs(c_.m_xAdvance) + widthScale * ch.glyphAdvance;
    // Written as a negation so that a NaN width counts as fitting and does not start a break.
    if (!(textWidth > boxWidth_)) return Fit::Lay;

    // The first character of a line is not wrapped even if it is wider than the box: a new line
    // would not help, and the walk would never get past it.
    if (t_.m_enableWordWrapping && c != c_.m_firstCharacterOfLine) return BreakLine(entry, c, ch);

    if (Shrink()) return Fit::EndRun;
    if (Truncating()) {
        // Goes back to the last break, not the last character. The characters from there up to c
        // are placed again, and at c the end of text stops the walk.
        entry = t_.RestoreWordWrappingState(MapSdfText::m_SavedWordWrapState) + 1;
        SubstituteAt(c, Chars::kEndOfText);
        return Fit::Resume;
    }
    // Every other mode lets the line run past the box.
    return Fit::Lay;
}

float LayoutRun::NewTextHeight(int32_t c) const {
    const SdfCharacterInfo& record = t_.m_textInfo.characterInfo[static_cast<size_t>(c)];
    const float lineSettling =
        c_.m_lineOffset > 0 ? c_.m_maxLineAscender - c_.m_startOfLineAscender : 0;
    // The height the text would have if character c opened a new line; the bracket is the amount a
    // new line adds to the offset. With ascenders of 30, descenders of -8 and no gap, a second
    // line gives 30 + 38 + 8 = 76.
    return c_.m_maxTextAscender + c_.m_lineOffset +
           (record.adjustedAscender - c_.m_maxLineDescender + lineSettling +
            baseScale_ * (lineGap_ + c_.m_lineSpacingDelta) + emScale_ * t_.m_lineSpacing) -
           record.adjustedDescender;
}

// Going back to the last possible break and opening a new line there.
Fit LayoutRun::BreakLine(int32_t& entry, int32_t c, const Current& ch) {
    // The restore below rewinds the cursor, so the index of the character that did not fit is
    // known only from c.
    const int32_t notFitting = c;
    entry = t_.RestoreWordWrappingState(MapSdfText::m_SavedWordWrapState) + 1;
    int32_t cursor = c_.m_characterCount;
    // Uses the record of the character at the break, which has already been measured when the walk
    // first went past it.
    const float newTextHeight = NewTextHeight(cursor);

    if (cursor > 0 && Record(cursor - 1).character == Chars::kSoftHyphen && !ignoreSoftHyphens_ &&
        (newTextHeight < boxHeight_ || OverflowsAsOverflow())) {
        // The line breaks behind a soft hyphen, which becomes a visible hyphen. Cursor and entry
        // step back by one so that it is placed again; as an injected hyphen it then ends the line
        // in EndLine, and InsertNewLine is not needed.
        SubstituteAt(cursor - 1, Chars::kHyphenMinus);
        c_.m_characterCount = cursor - 1;
        --entry;
        return Fit::Resume;
    }
    // The cursor stands on a soft hyphen that did not fit: it takes no room
    // from now on. Only once: a second time it breaks the line, else the walk
    // would come back here without end.
    if (Record(cursor).character == Chars::kSoftHyphen && !ignoreSoftHyphens_) {
        ignoreSoftHyphens_ = true;
        return Fit::Resume;
    }
    if (t_.m_enableAutoSizing && isFirstWordOfLine_ && Shrink()) return Fit::EndRun;

    const auto& softBreak = MapSdfText::m_SavedSoftLineBreakState;
    // Comparing with the soft break used last keeps the walk from returning to the same entry over
    // and over.
    if (isFirstWordOfLine_ && softBreak.previous_WordBreak != -1 &&
        softBreak.previous_WordBreak != lastSoftBreak_) {
        entry = t_.RestoreWordWrappingState(MapSdfText::m_SavedSoftLineBreakState) + 1;
        lastSoftBreak_ = softBreak.previous_WordBreak;
        cursor = c_.m_characterCount;
        if (cursor > 0 && Record(cursor - 1).character == Chars::kSoftHyphen) {
            SubstituteAt(cursor - 1, Chars::kHyphenMinus);
            c_.m_characterCount = cursor - 1;
            --entry;
            return Fit::Resume;
        }
    }

    if (newTextHeight > boxHeight_) {
        if (c_.m_firstOverflowCharacterIndex == -1) c_.m_firstOverflowCharacterIndex = cursor;
        if (Shrink()) return Fit::EndRun;
        ignoreSoftHyphens_ = false;
        if (Truncating()) {
            // The cut goes as far right as possible: back to the last placed character, not to the
            // break, with the end of text in place of the one that did not fit.
            entry = t_.RestoreWordWrappingState(MapSdfText::m_SavedLastValidState) + 1;
            SubstituteAt(notFitting, Chars::kEndOfText);
            return Fit::Resume;
        }
    }

    // The cursor now stands on the first character of the new line, and entry names the same
    // character, so the walk resumes by placing it at pen position 0.
    t_.InsertNewLine(entry, baseScale_, ch.scale, emScale_, c_.m_GlyphHorizontalAdvanceAdjustment,
                     ch.characterSpacing, boxWidth_, lineGap_, visibleDescenderFrozen_,
                     visibleDescender_);
    // The new line has its own room, so its soft hyphens may be used for breaks again.
    ignoreSoftHyphens_ = false;
    isFirstWordOfLine_ = true;
    isStartOfNewLine_ = true;
    return Fit::Resume;
}

void LayoutRun::Lay(SdfCharacterInfo& record, const Current& ch) {
    const int32_t c = c_.m_characterCount;
    if (ch.unicode == Chars::kTab) {
        record.isVisible = false;
        // A tab draws nothing, yet it counts as the line's last visible character, so a line
        // broken right behind it keeps the tab's width.
        c_.m_lastVisibleCharacterOfLine = c;
        return;
    }
    if (ch.unicode == Chars::kSoftHyphen) {
        // A soft hyphen that the line did not break at leaves no trace.
        record.isVisible = false;
        return;
    }
    // The character to save is taken from m_cursor.m_characterCount, so the count must not be
    // stepped before this call.
    t_.SaveGlyphVertexInfo(ch.padding, ch.stylePadding, t_.m_fontColor32);
    if (isStartOfNewLine_) {
        isStartOfNewLine_ = false;
        c_.m_firstVisibleCharacterOfLine = c;
    }
    c_.m_lastVisibleCharacterOfLine = c;
    ++c_.m_lineVisibleCharacterCount;
}

void LayoutRun::Advance(SdfCharacterInfo& record, const Current& ch) {
    record.lineNumber = c_.m_lineNumber;
    // Must come before the record is indexed, since the line may be a new one.
    EnsureLineRecord(t_.m_textInfo.lineInfo, c_.m_lineNumber);
    t_.m_textInfo.lineInfo[static_cast<size_t>(c_.m_lineNumber)].alignment = c_.m_lineJustification;

    const Orvel::SdfFontAsset& font = *t_.m_currentFontAsset;
    if (ch.unicode == Chars::kTab) {
        c_.m_xAdvance = NextTabStop(c_.m_xAdvance, ch.scale * ch.face->tabWidth * font.tabSize);
    } else {
        // With scale 0.4, a glyph advance of 50, kerning of -5, size 36 and a character spacing of
        // 10, the pen moves by 18 + 3.6 = 21.6.
        c_.m_xAdvance += ch.scale * (ch.kerning.xAdvance + ch.glyphAdvance) +
                         emScale_ * (ch.characterSpacing + font.normalSpacingOffset);
        if (ch.whitespace || ch.unicode == Chars::kZeroWidthSpace)
            c_.m_xAdvance += emScale_ * MapSdfText::m_wordSpacing;
    }
    // Stored before a carriage return takes the pen back, so the record keeps the width reached up
    // to here.
    record.xAdvance = c_.m_xAdvance;
    if (ch.unicode == Chars::kCarriageReturn) c_.m_xAdvance = 0;
}

// A new line's offset is based on an assumed ascender. When the real one differs, the whole line
// is moved: opened with 30 and grown to 36, it goes down by 6. The first line has offset 0 and
// nothing above it, so it stays.
void LayoutRun::SettleLineOffset(int32_t lastIndex) {
    const float delta = c_.m_maxLineAscender - c_.m_startOfLineAscender;
    if (!(c_.m_lineOffset > 0) || !(std::abs(delta) > 0.01f)) return;
    t_.AdjustLineOffset(c_.m_firstCharacterOfLine, lastIndex, delta);
    c_.m_ElementDescender -= delta;
    c_.m_lineOffset += delta;
}

void LayoutRun::SettleDescender(int32_t c) {
    c_.m_ElementDescender =
        std::min(c_.m_ElementDescender, c_.m_maxLineDescender - c_.m_lineOffset);
    // The last value taken before the freeze is what Finish aligns the bottom of the text with.
    if (!visibleDescenderFrozen_) visibleDescender_ = c_.m_ElementDescender;
    if (MapSdfText::m_useMaxVisibleDescender && (c >= MapSdfText::m_maxVisibleCharacters ||
                                                 c_.m_lineNumber >= MapSdfText::m_maxVisibleLines))
        visibleDescenderFrozen_ = true;
}

bool LayoutRun::EndLine(int32_t entry, int32_t c, const Current& ch, bool& stop) {
    const bool lineEnd = EndsLine(ch.unicode, ch.injected);
    // The last character closes its line as well, even without a line end, because Finish needs a
    // complete record for each line.
    if (!lineEnd && c != lastIndex_) return false;

    // The offset has to be settled first; the descender below is computed from it.
    SettleLineOffset(c);
    SettleDescender(c);

    auto& lines = t_.m_textInfo.lineInfo;
    SdfLineInfo& line = lines[static_cast<size_t>(c_.m_lineNumber)];
    // On a line without visible characters the visible index still belongs to an earlier line, so
    // it is raised to the start of this one.
    c_.m_firstVisibleCharacterOfLine =
        std::max(c_.m_firstVisibleCharacterOfLine, c_.m_firstCharacterOfLine);
    c_.m_lastCharacterOfLine = c;
    c_.m_lastVisibleCharacterOfLine =
        std::max(c_.m_lastVisibleCharacterOfLine, c_.m_firstVisibleCharacterOfLine);
    line.firstCharacterIndex = c_.m_firstCharacterOfLine;
    line.firstVisibleCharacterIndex = c_.m_firstVisibleCharacterOfLine;
    line.lastCharacterIndex = c;
    line.lastVisibleCharacterIndex = c_.m_lastVisibleCharacterOfLine;
    line.width = boxWidth_;
    line.alignment = c_.m_lineJustification;
    const SdfCharacterInfo& lastVisible = Record(c_.m_lastVisibleCharacterOfLine);
    // Spaces behind the last visible character do not count as width, so that centred and
    // right-aligned lines are placed by what is seen. If that character has no quad, the end of
    // the line is used.
    const float lastAdvance = lastVisible.isVisible ? lastVisible.xAdvance : Record(c).xAdvance;
    // Takes off the spacing added behind the last glyph: an advance of 100 with an em scale of
    // 0.36 and a spacing of 10 leaves 96.4.
    line.maxAdvance =
        lastAdvance - emScale_ * (ch.characterSpacing + t_.m_currentFontAsset->normalSpacingOffset);
    line.marginLeft = 0;

    if (ch.unicode == Chars::kEndOfText) {
        // The line is closed and the walk stops, but Place still has to count this character,
        // hence false.
        stop = true;
        return false;
    }
    if (!OpensNextLine(ch.unicode, ch.injected)) return false;

    // The line end's own ascender stands in for that of the next line until its characters are
    // known; SettleLineOffset corrects the difference later.
    const float ascender = Record(c).adjustedAscender;
    c_.m_lineVisibleCharacterCount = 0;
    ++c_.m_lineNumber;
    EnsureLineRecord(lines, c_.m_lineNumber);
    c_.m_firstCharacterOfLine = c + 1;
    c_.m_lineOffset += ascender - c_.m_maxLineDescender +
                       baseScale_ * (lineGap_ + c_.m_lineSpacingDelta) +
                       emScale_ * t_.m_lineSpacing;
    c_.m_startOfLineAscender = ascender;
    // Extreme start values, so that the next line's first character sets both whatever its size.
    c_.m_maxLineAscender = Cursor::kLargeNegativeFloat;
    c_.m_maxLineDescender = Cursor::kLargePositiveFloat;
    c_.m_xAdvance = 0;
    // Saved after the cursor has moved to the new line, so that no later break or cut can lead
    // back into the line just closed.
    t_.SaveWordWrappingState(MapSdfText::m_SavedWordWrapState, entry, c);
    t_.SaveWordWrappingState(MapSdfText::m_SavedLastValidState, entry, c);
    c_.m_characterCount = c + 1;
    isFirstWordOfLine_ = true;
    isStartOfNewLine_ = true;
    return true;
}

void LayoutRun::NoteBreakOpportunity(int32_t entry, int32_t c, const Current& ch) {
    const Orvel::SdfSettings* settings = settings_;
    if (!Chars::IsEastAsian(ch.unicode, modernHangul_)) {
        if (!isFirstWordOfLine_) return;
        if (ch.whitespace || (ch.unicode == Chars::kSoftHyphen && !ignoreSoftHyphens_))
            t_.SaveWordWrappingState(MapSdfText::m_SavedSoftLineBreakState, entry, c);
        t_.SaveWordWrappingState(MapSdfText::m_SavedWordWrapState, entry, c);
        return;
    }
    // Without settings both tests are false, and a line may break behind any East Asian character.
    const bool leading = settings && settings->leadingCharacters.count(ch.unicode) != 0;
    const bool following = settings && c < lastIndex_ &&
                           settings->followingCharacters.count(Record(c + 1).character) != 0;
    // A leading character must not end a line and a following one must not begin it, so the break
    // behind c is offered freely only when neither rule applies.
    if (!leading && !following) {
        t_.SaveWordWrappingState(MapSdfText::m_SavedWordWrapState, entry, c);
        isFirstWordOfLine_ = false;
        return;
    }
    // At the very start of a line a leading character still records a break, so that the line has
    // a point of its own to go back to.
    if (leading && !(c == c_.m_firstCharacterOfLine && isFirstWordOfLine_)) return;
    if (!isFirstWordOfLine_) return;
    if (ch.whitespace) t_.SaveWordWrappingState(MapSdfText::m_SavedSoftLineBreakState, entry, c);
    t_.SaveWordWrappingState(MapSdfText::m_SavedWordWrapState, entry, c);
}

bool LayoutRun::Shrink() {
    if (!CanShrink()) return false;
    // This size did not fit and becomes the upper bound. From 36 with a lower bound of 18 the next
    // size is 27. A true result obliges the caller to end the run, because the characters placed
    // so far have the old scale.
    c_.m_maxFontSize = t_.m_fontSize;
    float size =
        t_.m_fontSize - std::max((t_.m_fontSize - c_.m_minFontSize) * 0.5f, kMinFontSizeStep);
    // Rounding to the grid could fall below the template's minimum, so the limit is applied last.
    t_.m_fontSize = std::max(FontSizeOnGrid(size), t_.m_fontSizeMin);
    return true;
}

bool LayoutRun::Grow() {
    if (!t_.m_enableAutoSizing) return false;
    // Also stops at the template's maximum and at the iteration limit. Example of an ending: 20.05
    // does not fit and 20 does, the bounds are 0.05 apart, and 20 stays.
    if (!(c_.m_maxFontSize - c_.m_minFontSize > kMaxFontSizeGap) ||
        !(t_.m_fontSize < t_.m_fontSizeMax) ||
        c_.m_AutoSizeIterationCount >= MapSdfText::m_AutoSizeMaxIterationCount)
        return false;
    // This size fitted and becomes the lower bound. After 27 with an upper bound of 36 the next
    // try is 31.5.
    c_.m_minFontSize = t_.m_fontSize;
    float size =
        t_.m_fontSize + std::max((c_.m_maxFontSize - t_.m_fontSize) * 0.5f, kMinFontSizeStep);
    t_.m_fontSize = std::min(FontSizeOnGrid(size), t_.m_fontSizeMax);
    return true;
}

void LayoutRun::Finish() {
    // Only a run that gets this far ends the loop in RunLayout, and only here does laid-out text
    // reach the meshes.
    c_.m_IsAutoSizePointSizeSet = true;
    if (c_.m_AutoSizeIterationCount >= MapSdfText::m_AutoSizeMaxIterationCount) {
        Orvel::Debug::Log(
            "Auto Size Iteration Count: " + std::to_string(c_.m_AutoSizeIterationCount) +
            ". Final Point Size: " + FloatText(t_.m_fontSize));
    }
    const int32_t laid = c_.m_characterCount;
    c_.m_placedMeshExtents = Cursor::EmptyExtents();
    // A text cut before its first character consists of the end mark alone and shows nothing.
    if (laid == 0 || (laid == 1 && Record(0).character == Chars::kEndOfText)) {
        t_.ClearMesh(true);
        return;
    }

    t_.m_textInfo.meshInfo[0].Clear(false);
    const float W = t_.m_marginWidth;
    const float H = t_.m_marginHeight;
    const float px = t_.m_pivot.x;
    const float py = t_.m_pivot.y;
    const float A = c_.m_maxTextAscender;
    const float D = visibleDescender_;
    Orvel::Vector2 anchor{0, 0};
    // Moves the text from its own origin, the first baseline, into the box around the pivot. With
    // height 100, pivot 0.5, ascender 30 and lowest descender -48, Top gives 20 and puts the
    // ascender at 50, Bottom gives -2 and puts the descender at -50, and Middle gives 9 and leaves
    // 39 above and below the centre.
    switch (t_.m_VerticalAlignment) {
        case VerticalAlignmentOptions::Top:
            anchor = {-W * px, H * (1 - py) - A};
            break;
        case VerticalAlignmentOptions::Middle:
            anchor = {-W * px, (H * (1 - py) - H * py) / 2 - (A + D) / 2};
            break;
        case VerticalAlignmentOptions::Bottom:
            anchor = {-W * px, -H * py - D};
            break;
        default:
            break;
    }

    const float worldScaleY = t_.transform()->lossyScale().y;
    auto& records = t_.m_textInfo.characterInfo;
    const auto& lines = t_.m_textInfo.lineInfo;
    auto& placed = c_.m_placedMeshExtents;
    float justification = 0;
    for (int32_t i = 0; i < laid; ++i) {
        SdfCharacterInfo& record = records[static_cast<size_t>(i)];
        const SdfLineInfo& line = lines[static_cast<size_t>(record.lineNumber)];
        // Measured from the box's left edge, which anchor.x supplies. A line of 80 in a box of 200
        // starts at 0, 60 or 120 for Left, Center and Right.
        switch (line.alignment) {
            case HorizontalAlignmentOptions::Left:
                justification = line.marginLeft;
                break;
            case HorizontalAlignmentOptions::Center:
                justification = line.marginLeft + line.width / 2 - line.maxAdvance / 2;
                break;
            case HorizontalAlignmentOptions::Right:
                justification = line.marginLeft + line.width - line.maxAdvance;
                break;
            default:
                break;
        }
        if (!record.isVisible) continue;
        MapSdfText::PackSdfScale(record, worldScaleY);
        if (i < MapSdfText::m_maxVisibleCharacters &&
            record.lineNumber < MapSdfText::m_maxVisibleLines) {
            // Corners and vertices are separate copies and must move together: the extents are
            // read from the corners, the meshes from the vertices.
            const Orvel::Vector3 offset{anchor.x + justification, anchor.y, 0};
            record.topLeft += offset;
            record.bottomLeft += offset;
            record.topRight += offset;
            record.bottomRight += offset;
            record.vertex_BL.position += offset;
            record.vertex_TL.position += offset;
            record.vertex_TR.position += offset;
            record.vertex_BR.position += offset;
            // These extents include the alignment and serve the screen rectangle; GetWidth uses
            // the ones gathered during the walk, before alignment.
            placed.min.x = std::min(placed.min.x, record.bottomLeft.x);
            placed.min.y = std::min(placed.min.y, record.bottomLeft.y);
            placed.max.x = std::max(placed.max.x, record.topRight.x);
            placed.max.y = std::max(placed.max.y, record.topRight.y);
        } else {
            // Beyond the visible limits a character collapses to a point.
            record.vertex_BL.position = {};
            record.vertex_TL.position = {};
            record.vertex_TR.position = {};
            record.vertex_BR.position = {};
            record.isVisible = false;
        }
        // Copies the vertices, so it has to follow the last change of their positions.
        t_.FillCharacterVertexBuffers(i, 0);
    }
    t_.m_textInfo.characterCount = laid;
    t_.m_textInfo.lineCount = c_.m_lineNumber + 1;
    t_.UploadMeshes();
}

}  // namespace

// ---------------------------------------------------------------------------
// The cursor operations the walk shares.

void MapSdfText::InsertNewLine(int32_t /*entry*/, float baseScale, float currentElementScale,
                               float currentEmScale, float glyphAdjustment,
                               float characterSpacingAdjustment, float width, float lineGap,
                               bool& isMaxVisibleDescenderSet, float& maxVisibleDescender) {
    // Expects the cursor to be rewound already: m_characterCount is the first character of the new
    // line, and the line to close ends one before it.
    SdfLayoutCursor& c = m_cursor;
    const int32_t cursor = c.m_characterCount;
    const float delta = c.m_maxLineAscender - c.m_startOfLineAscender;
    if (c.m_lineOffset > 0 && std::abs(delta) > 0.01f) {
        // The range includes the cursor's own character, which does not matter because the walk
        // resumes there and places it anew.
        AdjustLineOffset(c.m_firstCharacterOfLine, cursor, delta);
        c.m_ElementDescender -= delta;
        c.m_lineOffset += delta;
    }
    c.m_ElementDescender = std::min(c.m_ElementDescender, c.m_maxLineDescender - c.m_lineOffset);
    if (!isMaxVisibleDescenderSet) maxVisibleDescender = c.m_ElementDescender;
    if (m_useMaxVisibleDescender &&
        (cursor >= m_maxVisibleCharacters || c.m_lineNumber >= m_maxVisibleLines))
        isMaxVisibleDescenderSet = true;

    auto& records = m_textInfo.characterInfo;
    auto& lines = m_textInfo.lineInfo;
    EnsureLineRecord(lines, c.m_lineNumber);
    SdfLineInfo& line = lines[static_cast<size_t>(c.m_lineNumber)];
    c.m_firstVisibleCharacterOfLine =
        std::max(c.m_firstVisibleCharacterOfLine, c.m_firstCharacterOfLine);
    // A break at character 0 has no character before it; the limit keeps the index valid for the
    // record access below.
    c.m_lastCharacterOfLine = std::max(cursor - 1, 0);
    c.m_lastVisibleCharacterOfLine =
        std::max(c.m_lastVisibleCharacterOfLine, c.m_firstVisibleCharacterOfLine);
    line.firstCharacterIndex = c.m_firstCharacterOfLine;
    line.firstVisibleCharacterIndex = c.m_firstVisibleCharacterOfLine;
    line.lastCharacterIndex = c.m_lastCharacterOfLine;
    line.lastVisibleCharacterIndex = c.m_lastVisibleCharacterOfLine;
    line.width = width;
    const float spacing = m_currentFontAsset ? m_currentFontAsset->normalSpacingOffset : 0.0f;
    // The line's width ends at its last visible glyph, so the kerning advance and the spacing
    // behind it are taken off.
    line.maxAdvance = records[static_cast<size_t>(c.m_lastVisibleCharacterOfLine)].xAdvance -
                      (currentElementScale * glyphAdjustment +
                       (spacing + characterSpacingAdjustment) * currentEmScale);
    records[static_cast<size_t>(c.m_lastCharacterOfLine)].xAdvance = line.maxAdvance;

    // Read from the record as measured on the way to the break, before the character is placed on
    // its new line.
    const float ascender = records[static_cast<size_t>(cursor)].adjustedAscender;
    c.m_lineVisibleCharacterCount = 0;
    c.m_firstCharacterOfLine = cursor;
    ++c.m_lineNumber;
    EnsureLineRecord(lines, c.m_lineNumber);
    // With an ascender of 30, a descender of -8, a gap of 10 at base scale 0.4 and no extra
    // spacing, the next baseline lies 42 lower.
    c.m_lineOffset += ascender - c.m_maxLineDescender +
                      (c.m_lineSpacingDelta + lineGap) * baseScale + m_lineSpacing * currentEmScale;
    // Remembered so that the line can be moved later if a taller character follows.
    c.m_startOfLineAscender = ascender;
    c.m_maxLineAscender = SdfLayoutCursor::kLargeNegativeFloat;
    c.m_maxLineDescender = SdfLayoutCursor::kLargePositiveFloat;
    c.m_xAdvance = 0;
}

void MapSdfText::AdjustLineOffset(int32_t startIndex, int32_t endIndex, float offset) {
    auto& records = m_textInfo.characterInfo;
    // Both ends are clamped to the existing records, so a range reaching past them is cut short
    // and an inverted one does nothing.
    const int32_t last = std::min(endIndex, static_cast<int32_t>(records.size()) - 1);
    // A positive offset moves the characters down, a negative one up. The adjusted ascender and
    // descender stay as they are, since they are relative to the line.
    const Orvel::Vector3 down{0, offset, 0};
    for (int32_t i = std::max(startIndex, 0); i <= last; ++i) {
        SdfCharacterInfo& record = records[static_cast<size_t>(i)];
        record.bottomLeft -= down;
        record.topLeft -= down;
        record.topRight -= down;
        record.bottomRight -= down;
        record.ascender -= offset;
        record.baseLine -= offset;
        record.descender -= offset;
        // Characters without a quad have no vertices to move; their corners and metrics have been
        // shifted above.
        if (!record.isVisible) continue;
        record.vertex_BL.position -= down;
        record.vertex_TL.position -= down;
        record.vertex_TR.position -= down;
        record.vertex_BR.position -= down;
    }
}

// The counterpart of RestoreWordWrappingState: a cursor value that the walk changes and that must
// be rewound has to appear in both. The placed records are not saved; after a restore the walk
// overwrites them from there on.
void MapSdfText::SaveWordWrappingState(WordWrapState& state, int32_t index, int32_t count) {
    const SdfLayoutCursor& c = m_cursor;
    state.previous_WordBreak = index;
    state.total_CharacterCount = count;
    state.currentFontAsset = m_currentFontAsset;
    state.currentMaterial = m_currentMaterial;
    state.currentMaterialIndex = m_currentMaterialIndex;
    state.visible_CharacterCount = c.m_lineVisibleCharacterCount;
    state.firstCharacterIndex = c.m_firstCharacterOfLine;
    state.firstVisibleCharacterIndex = c.m_firstVisibleCharacterOfLine;
    state.lastVisibleCharIndex = c.m_lastVisibleCharacterOfLine;
    state.currentFontSize = c.m_currentFontSize;
    state.xAdvance = c.m_xAdvance;
    state.maxCapHeight = c.m_maxCapHeight;
    state.maxAscender = c.m_maxTextAscender;
    // Despite its name this field carries the element descender; the line's own minimum is in
    // maxLineDescender.
    state.maxDescender = c.m_ElementDescender;
    state.startOfLineAscender = c.m_startOfLineAscender;
    state.maxLineAscender = c.m_maxLineAscender;
    state.maxLineDescender = c.m_maxLineDescender;
    state.preferredWidth = c.m_preferredWidth;
    state.preferredHeight = c.m_preferredHeight;
    state.meshExtents = c.m_meshExtents;
    state.lineNumber = c.m_lineNumber;
    state.lineOffset = c.m_lineOffset;
    state.baselineOffset = c.m_baselineOffset;
    state.isDrivenLineSpacing = c.m_IsDrivenLineSpacing;
    state.glyphHorizontalAdvanceAdjustment = c.m_GlyphHorizontalAdvanceAdjustment;
    state.lineJustification = c.m_lineJustification;
    state.marginLeft = c.m_marginLeft;
    state.marginRight = c.m_marginRight;
    const auto& lines = m_textInfo.lineInfo;
    // The record of the current line may not exist yet, for example when the states are reset
    // before the first character.
    state.hasLineInfo = c.m_lineNumber >= 0 && c.m_lineNumber < static_cast<int32_t>(lines.size());
    if (state.hasLineInfo) state.lineInfo = lines[static_cast<size_t>(c.m_lineNumber)];
}

int32_t MapSdfText::RestoreWordWrappingState(const WordWrapState& state) {
    SdfLayoutCursor& c = m_cursor;
    m_currentFontAsset = state.currentFontAsset;
    m_currentMaterial = state.currentMaterial;
    m_currentMaterialIndex = state.currentMaterialIndex;
    // The saved character is done, so the next one follows. For a state saved at entry 11 and
    // character 11 the count becomes 12, the return value is 11, and the callers add 1 to get the
    // next entry.
    c.m_characterCount = state.total_CharacterCount + 1;
    c.m_lineVisibleCharacterCount = state.visible_CharacterCount;
    c.m_firstCharacterOfLine = state.firstCharacterIndex;
    c.m_firstVisibleCharacterOfLine = state.firstVisibleCharacterIndex;
    c.m_lastVisibleCharacterOfLine = state.lastVisibleCharIndex;
    c.m_currentFontSize = state.currentFontSize;
    c.m_xAdvance = state.xAdvance;
    c.m_maxCapHeight = state.maxCapHeight;
    c.m_maxTextAscender = state.maxAscender;
    c.m_ElementDescender = state.maxDescender;
    c.m_startOfLineAscender = state.startOfLineAscender;
    c.m_maxLineAscender = state.maxLineAscender;
    c.m_maxLineDescender = state.maxLineDescender;
    c.m_preferredWidth = state.preferredWidth;
    c.m_preferredHeight = state.preferredHeight;
    // The extents are rewound too, so a character that moves to another line no longer counts at
    // its old position.
    c.m_meshExtents = state.meshExtents;
    c.m_lineNumber = state.lineNumber;
    c.m_lineOffset = state.lineOffset;
    c.m_baselineOffset = state.baselineOffset;
    c.m_IsDrivenLineSpacing = state.isDrivenLineSpacing;
    c.m_GlyphHorizontalAdvanceAdjustment = state.glyphHorizontalAdvanceAdjustment;
    c.m_lineJustification = state.lineJustification;
    c.m_marginLeft = state.marginLeft;
    c.m_marginRight = state.marginRight;
    // The walk may have changed this line's record since the save; the copy puts it back.
    if (state.hasLineInfo) {
        auto& lines = m_textInfo.lineInfo;
        EnsureLineRecord(lines, c.m_lineNumber);
        lines[static_cast<size_t>(c.m_lineNumber)] = state.lineInfo;
    }
    return state.previous_WordBreak;
}

// ---------------------------------------------------------------------------
// Preferred width.

float MapSdfText::preferredWidth() {
    m_cursor.m_preferredWidth = GetPreferredWidth();
    return m_cursor.m_preferredWidth;
}

float MapSdfText::preferredHeight() {
    m_cursor.m_preferredHeight = GetPreferredHeight();
    return m_cursor.m_preferredHeight;
}

float MapSdfText::GetPreferredHeight() const {
    if (!Orvel::SdfSettings::instance()) return 0;
    return m_cursor.m_preferredHeight;
}

float MapSdfText::GetPreferredWidth() {
    if (!Orvel::SdfSettings::instance()) return 0;
    // With auto-size on, the width is measured at the largest permitted size, not at the size the
    // last layout arrived at.
    float size = m_enableAutoSizing ? m_fontSizeMax : m_fontSize;
    m_cursor.m_maxFontSize = m_fontSizeMax;
    m_cursor.m_minFontSize = m_fontSizeMin;
    if (!m_fontAsset) return 0;

    SdfLayoutGuard guard("measurement", GetName());
    // The scratch data is in use by another text or layout, and measuring now would overwrite it,
    // so the width is reported as 0.
    if (!guard.Acquired()) return 0;
    // Tells SetArraySizes that only widths are wanted, so it leaves the child meshes and buffers
    // alone. It has to be off again before the next layout, which needs them prepared.
    m_cursor.m_isCalculatingPreferredValues = true;
    PopulateTextProcessingArray();
    SetArraySizes(m_TextProcessingArray);
    m_cursor.m_isCalculatingPreferredValues = false;
    m_cursor.m_AutoSizeIterationCount = 0;
    return CalculatePreferredValues(size, {kUnboundedBox, kUnboundedBox}, false, false).x;
}

// Only the one-line case is measured: with no box, no wrapping and no
// auto-size, the vertical metrics of the layout never change the width, so
// the walk keeps the pen and the line widths alone.
Orvel::Vector2 MapSdfText::CalculatePreferredValues(float& fontSize, Orvel::Vector2 /*marginSize*/,
                                                    bool /*isAutoSizeEnabled*/,
                                                    bool /*isWordWrappingEnabled*/) {
    Orvel::SdfFontAsset* font = m_fontAsset.Get();
    const auto& array = m_TextProcessingArray;
    if (!font || !font->characterLookupTable() || array.empty() || array[0].unicode == 0) {
        m_cursor.m_IsAutoSizePointSizeSet = true;
        return {0, 0};
    }
    m_currentFontAsset = font;
    m_currentMaterial = m_sharedMaterial.Get();
    m_currentMaterialIndex = 0;
    ++m_cursor.m_AutoSizeIterationCount;

    const auto& records = m_textInfo.characterInfo;
    // The smallest of the three counts bounds the walk, so that neither the records nor the array
    // are read past their end. With a count of 0 the last index is -1 and the loop does not start.
    const int32_t count = std::min({m_totalCharacterCount, static_cast<int32_t>(records.size()),
                                    static_cast<int32_t>(array.size())});
    const int32_t lastIndex = count - 1;
    const float emScale = fontSize * 0.01f;
    float pen = 0;
    float lineWidth = 0;
    float widestLine = 0;
    float textWidth = 0;
    for (int32_t c = 0; c <= lastIndex && array[static_cast<size_t>(c)].unicode != 0; ++c) {
        const SdfCharacterInfo& record = records[static_cast<size_t>(c)];
        const uint32_t unicode = static_cast<uint32_t>(array[static_cast<size_t>(c)].unicode);
        m_currentFontAsset = record.fontAsset ? record.fontAsset : font;
        m_currentMaterialIndex = record.materialReferenceIndex;
        const Orvel::SdfFontAsset& current = *m_currentFontAsset;
        const Orvel::FaceInfo& face = current.faceInfo;

        // Measured without the glyph scale, unlike the layout.
        const float fullScale = fontSize / face.pointSize * face.scale * record.textElement.scale;
        const float scale =
            unicode == Chars::kEndOfText || unicode == Chars::kSoftHyphen ? 0.0f : fullScale;
        const float glyphAdvance = MetricsOf(record.textElement).horizontalAdvance;
        const bool whitespace = Chars::IsWhiteSpace(unicode);

        float characterSpacing = m_characterSpacing;
        Kerning kerning;
        if (m_enableKerning) {
            kerning = KerningOf(current, records, c, lastIndex);
            if (kerning.ignoreSpacing) characterSpacing = 0;
        }

        // Whitespace does not update textWidth, so spaces at the end of a line leave the width at
        // the last glyph's right end. Spaces between words still count, because they move the pen.
        const bool skipsWidth = (whitespace && unicode != Chars::kTab) ||
                                unicode == Chars::kEndOfText || unicode == Chars::kZeroWidthSpace;
        if (!skipsWidth) {
            const float widthScale = unicode == Chars::kSoftHyphen ? fullScale : scale;
            // Ends with the glyph's own advance; the kerning and spacing behind it are not part of
            // the width, only of the pen for the next character.
            textWidth = std::abs(pen) + widthScale * glyphAdvance;
        }

        if (unicode == Chars::kTab) {
            pen = NextTabStop(pen, scale * face.tabWidth * current.tabSize);
        } else {
            pen += scale * (kerning.xAdvance + glyphAdvance) +
                   emScale * (characterSpacing + current.normalSpacingOffset);
            if (whitespace || unicode == Chars::kZeroWidthSpace) pen += emScale * m_wordSpacing;
        }
        if (unicode == Chars::kCarriageReturn) {
            // A carriage return starts again at the left edge, so the distance covered so far is
            // kept as a candidate for the widest line.
            widestLine = std::max(widestLine, lineWidth + pen);
            lineWidth = 0;
            pen = 0;
        }

        if (!EndsLine(unicode, false) && c != lastIndex) continue;
        // A U+0003 inside the text ends it: what was measured so far counts.
        if (c == lastIndex || unicode == Chars::kEndOfText) {
            lineWidth = std::max(widestLine, lineWidth + textWidth);
            if (unicode == Chars::kEndOfText) break;
        } else {
            // textWidth is not reset here. A blank line offers the previous width once more, which
            // leaves the maximum unchanged.
            widestLine = std::max(widestLine, lineWidth + textWidth);
            lineWidth = 0;
        }
        if (OpensNextLine(unicode, false)) pen = 0;
    }

    m_cursor.m_IsAutoSizePointSizeSet = true;
    m_cursor.m_isCalculatingPreferredValues = false;
    // Rounds up to the next hundredth, so the result is slightly larger than the measured width:
    // 12.345 gives 1234.5 + 1, cut to 1235, and so 12.35. A box set to this width then holds the
    // line.
    return {std::trunc(lineWidth * 100 + 1) / 100, 0};
}

}  // namespace MapUI
