#include "core/EmojiReplace.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace EmojiReplace {
namespace {

constexpr std::string_view kMark = "[emoji]";

struct Range {
    char32_t first, last;
};

// The code points the chat replaces, in order. Everything listed lies in the
// windows below, which the bit sets cover.
constexpr Range kReplaced[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},
    {0x20E3, 0x20E3},   {0x2122, 0x2122},   {0x2139, 0x2139},   {0x2194, 0x2199},
    {0x21A9, 0x21AA},   {0x231A, 0x231B},   {0x2328, 0x2328},   {0x23CF, 0x23CF},
    {0x23E9, 0x23F3},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FE},   {0x2600, 0x2604},
    {0x260E, 0x260E},   {0x2611, 0x2611},   {0x2614, 0x2615},   {0x2618, 0x2618},
    {0x261D, 0x261D},   {0x2620, 0x2620},   {0x2622, 0x2623},   {0x2626, 0x2626},
    {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A},   {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x2648, 0x2653},   {0x265F, 0x2660},   {0x2663, 0x2663},
    {0x2665, 0x2666},   {0x2668, 0x2668},   {0x267B, 0x267B},   {0x267E, 0x267F},
    {0x2692, 0x2697},   {0x2699, 0x2699},   {0x269B, 0x269C},   {0x26A0, 0x26A1},
    {0x26A7, 0x26A7},   {0x26AA, 0x26AB},   {0x26B0, 0x26B1},   {0x26BD, 0x26BE},
    {0x26C4, 0x26C5},   {0x26C8, 0x26C8},   {0x26CE, 0x26CF},   {0x26D1, 0x26D1},
    {0x26D3, 0x26D4},   {0x26E9, 0x26EA},   {0x26F0, 0x26F5},   {0x26F7, 0x26FA},
    {0x26FD, 0x26FD},   {0x2702, 0x2702},   {0x2705, 0x2705},   {0x2708, 0x270D},
    {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716},
    {0x271D, 0x271D},   {0x2721, 0x2721},   {0x2728, 0x2728},   {0x2733, 0x2734},
    {0x2744, 0x2744},   {0x2747, 0x2747},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2763, 0x2764},   {0x2795, 0x2797},
    {0x27A1, 0x27A1},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2934, 0x2935},
    {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x3030, 0x3030},   {0x303D, 0x303D},   {0x3297, 0x3297},   {0x3299, 0x3299},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F202},
    {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F}, {0x1F232, 0x1F23A}, {0x1F250, 0x1F251},
    {0x1F300, 0x1F321}, {0x1F324, 0x1F393}, {0x1F396, 0x1F397}, {0x1F399, 0x1F39B},
    {0x1F39E, 0x1F3F0}, {0x1F3F3, 0x1F3F5}, {0x1F400, 0x1F4FD}, {0x1F4FF, 0x1F53D},
    {0x1F549, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F56F, 0x1F570}, {0x1F573, 0x1F57A},
    {0x1F587, 0x1F587}, {0x1F58A, 0x1F58D}, {0x1F590, 0x1F590}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A5}, {0x1F5A8, 0x1F5A8}, {0x1F5B1, 0x1F5B2}, {0x1F5BC, 0x1F5BC},
    {0x1F5C2, 0x1F5C4}, {0x1F5D1, 0x1F5D3}, {0x1F5DC, 0x1F5DE}, {0x1F5E1, 0x1F5E1},
    {0x1F5E3, 0x1F5E3}, {0x1F5E8, 0x1F5E8}, {0x1F5EF, 0x1F5EF}, {0x1F5F3, 0x1F5F3},
    {0x1F5FA, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CB, 0x1F6D2}, {0x1F6D5, 0x1F6D7},
    {0x1F6DD, 0x1F6E5}, {0x1F6E9, 0x1F6E9}, {0x1F6EB, 0x1F6EC}, {0x1F6F0, 0x1F6F0},
    {0x1F6F3, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA74}, {0x1FA78, 0x1FA7C}, {0x1FA80, 0x1FA86},
    {0x1FA90, 0x1FAAC}, {0x1FAB0, 0x1FABA}, {0x1FAC0, 0x1FAC5}, {0x1FAD0, 0x1FAD9},
    {0x1FAE0, 0x1FAE7}, {0xE0062, 0xE0063}, {0xE0065, 0xE0065}, {0xE0067, 0xE0067},
    {0xE006C, 0xE006C}, {0xE006E, 0xE006E}, {0xE0073, 0xE0074},
};

// One bit per code point of [Base, Base + Size), set for the listed ones.
template <char32_t Base, std::size_t Size>
class Window {
public:
    constexpr Window() {
        for (const Range& r : kReplaced)
            for (char32_t c = r.first; c <= r.last; ++c)
                if (c >= Base && c - Base < Size) bits_[(c - Base) / 64] |= uint64_t{1} << (c % 64);
    }
    constexpr bool Has(char32_t c) const {
        const char32_t offset = c - Base;  // wraps below Base
        return offset < Size && (bits_[offset / 64] >> (c % 64) & 1) != 0;
    }

private:
    static_assert(Base % 64 == 0 && Size % 64 == 0);
    std::array<uint64_t, Size / 64> bits_{};
};

// Three-byte forms (U+2000 to U+33FF) and four-byte forms (U+1F000 to U+1FAFF,
// and the tags U+E0000 to U+E007F).
constexpr Window<0x2000, 0x1400> kBasic;
constexpr Window<0x1F000, 0xB00> kPictographs;
constexpr Window<0xE0000, 0x80> kTags;

constexpr bool IsListed(char32_t c) {
    return c == 0xA9 || c == 0xAE || kBasic.Has(c) || kPictographs.Has(c) || kTags.Has(c);
}

// Every listed code point must lie in a window, or it could never be found.
constexpr bool WindowsCoverTheList() {
    for (const Range& r : kReplaced)
        for (char32_t c = r.first; c <= r.last; ++c)
            if (!IsListed(c)) return false;
    return true;
}
static_assert(WindowsCoverTheList());

constexpr bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

struct Decoded {
    char32_t codePoint;
    std::size_t length;  // 0: no valid sequence
};

// The valid sequence of two to four bytes at `p`, `left` bytes before the
// end. The second byte's bounds rule out overlong forms, surrogates and code
// points above U+10FFFF.
inline Decoded DecodeMultiByte(const unsigned char* p, std::size_t left) {
    const unsigned char lead = p[0];
    if (lead < 0xC2 || lead > 0xF4 || left < 2) return {0, 0};
    if (lead < 0xE0) {
        if (!IsContinuation(p[1])) return {0, 0};
        return {char32_t(lead & 0x1F) << 6 | (p[1] & 0x3F), 2};
    }
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < low || p[1] > high || left < 3 || !IsContinuation(p[2])) return {0, 0};
    if (lead < 0xF0)
        return {char32_t(lead & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F), 3};
    if (left < 4 || !IsContinuation(p[3])) return {0, 0};
    return {char32_t(lead & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
                (p[3] & 0x3F),
            4};
}

// IsListed for a decoded sequence, testing only the window its length can reach.
inline bool IsListedOfLength(const Decoded& d) {
    if (d.length == 2) return d.codePoint == 0xA9 || d.codePoint == 0xAE;
    if (d.length == 3) return kBasic.Has(d.codePoint);
    return kPictographs.Has(d.codePoint) || kTags.Has(d.codePoint);
}

}  // namespace

bool IsReplaced(char32_t codePoint) {
    return IsListed(codePoint);
}

std::string Replace(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::string out;
    out.reserve(size);
    // Bytes since the last mark are copied in one piece when the next mark
    // (or the end) comes; a byte that starts no valid sequence is one of them.
    std::size_t copiedTo = 0;
    for (std::size_t at = 0; at < size;) {
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        const Decoded d = DecodeMultiByte(bytes + at, size - at);
        if (d.length == 0) {
            ++at;
            continue;
        }
        if (IsListedOfLength(d)) {
            out.append(text.data() + copiedTo, at - copiedTo);
            out += kMark;
            copiedTo = at + d.length;
        }
        at += d.length;
    }
    out.append(text.data() + copiedTo, size - copiedTo);
    return out;
}

}  // namespace EmojiReplace
