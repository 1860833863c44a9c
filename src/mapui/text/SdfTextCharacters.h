#pragma once

#include <cstdint>

// Code points with a meaning of their own in the map texts' layout.
namespace MapUI::Chars {

constexpr uint32_t kEndOfText = 0x03;
constexpr uint32_t kTab = 0x09;
constexpr uint32_t kLineFeed = 0x0A;
constexpr uint32_t kVerticalTab = 0x0B;
constexpr uint32_t kCarriageReturn = 0x0D;
constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kHyphenMinus = 0x2D;
constexpr uint32_t kSoftHyphen = 0xAD;
constexpr uint32_t kZeroWidthSpace = 0x200B;
constexpr uint32_t kLineSeparator = 0x2028;
constexpr uint32_t kParagraphSeparator = 0x2029;

// The white-space characters of the Basic Multilingual Plane (the Unicode
// White_Space set without the zero-width space); nothing above U+FFFF is.
constexpr bool IsWhiteSpace(uint32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0x85) return false;
    if (c == 0x85 || c == 0xA0 || c == 0x1680) return true;
    if (c >= 0x2000 && c <= 0x200A) return true;
    return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Scripts that break between any two characters unless the line-breaking
// sets forbid it: CJK ideographs, kana, fullwidth forms and (unless modern
// Hangul rules are asked for) Hangul.
constexpr bool IsEastAsian(uint32_t c, bool modernHangul) {
    if ((c > 0x2E80 && c < 0x9FFF) || (c > 0xF900 && c < 0xFAFF) || (c > 0xFE30 && c < 0xFE4F) ||
        (c > 0xFF00 && c < 0xFFEF))
        return true;
    if (modernHangul) return false;
    return (c > 0x1100 && c < 0x11FF) || (c > 0xA960 && c < 0xA97F) || (c > 0xAC00 && c < 0xD7FF);
}

}  // namespace MapUI::Chars
