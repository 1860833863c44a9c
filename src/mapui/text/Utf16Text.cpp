/*
 * Converts between UTF-8 and UTF-16. Malformed input becomes U+FFFD and the scan goes on, so text
 * with errors does not survive a round trip. FromUtf8 checks each sequence against its lead byte's
 * length and range, while ToUtf8 joins surrogate pairs before encoding.
 */
#include "mapui/text/Utf16Text.h"

#include <cstdint>

#include "engine/text/Utf8CodePoints.h"

namespace MapUI::Utf16Text {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Length of the sequence a lead byte opens and the range its second byte
// must lie in (which rules out overlongs, surrogates and values above
// U+10FFFF); 0 for a byte that opens nothing.
struct Lead {
    int length;
    uint8_t secondMin, secondMax;
};

Lead LeadOf(uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

void Append(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // The remaining 20 bits are split in half: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

}  // namespace

std::u16string FromUtf8(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, as no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        const Lead lead = LeadOf(b);
        if (lead.length == 0) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // Keeps the lead's payload bits: length 3 gives the mask 0x0F, so E2 82 AC starts at 2,
        // becomes 0x82 and ends as 0x20AC.
        uint32_t cp = b & (0xFF >> (lead.length + 1));
        size_t n = 1;
        for (; n < static_cast<size_t>(lead.length) && i + n < utf8.size(); ++n) {
            const auto c = static_cast<uint8_t>(utf8[i + n]);
            const uint8_t lo = n == 1 ? lead.secondMin : 0x80;
            const uint8_t hi = n == 1 ? lead.secondMax : 0xBF;
            if (c < lo || c > hi) break;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The byte that broke the sequence is not consumed but read next as a possible start: E2
        // 41 gives U+FFFD, then 'A'. Input that ends mid-sequence also lands here.
        if (n < static_cast<size_t>(lead.length)) {
            // The valid start of the sequence is one replacement.
            out.push_back(kReplacement);
            i += n;
            continue;
        }
        Append(out, cp);
        i += n;
    }
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t unit = text[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        const bool low = unit >= 0xDC00 && unit < 0xE000;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            Orvel::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
            ++i;
        } else {
            // A surrogate without its partner has no valid UTF-8 form, so it is replaced; the
            // following unit is still read by itself.
            Orvel::AppendUtf8(out, high || low ? 0xFFFDu : unit);
        }
    }
    return out;
}

}  // namespace MapUI::Utf16Text
