/*
 * Checks the replacement of pictographs by the text [emoji] from two sides: which code points are
 * replaced, and how the surrounding bytes are treated. The first two tests take their truth from
 * kList, which Utf8 turns into text for Replace and which is also compared with IsReplaced over
 * the whole code space. The table of named cases then feeds whole strings through Replace,
 * covering sequences built from several code points, embedded NUL bytes and malformed UTF-8. The
 * tests share constant tables and no mutable state, so they can run in any order.
 */
#include "core/EmojiReplace.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Encodes one code point by choosing the shortest form that holds it. It does not validate: a
// surrogate or a value above 0x10FFFF would come out as malformed UTF-8, so callers keep to proper
// code points. Shifts bind tighter than & and |, so the expressions need no further brackets. With
// 0xA9, c >> 6 is 2 and the low six bits are 0x29, giving C2 A9.
std::string Utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x2764 splits into 2, 0x1D and 0x24, giving E2 9D A4.
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Both ends are inclusive; a single code point has first equal to last.
struct Range {
    char32_t first, last;
};

// The chat's list of pictographs, written out on its own here so that the
// function's tables are checked against it.
const Range kList[] = {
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

// Tells whether a code point just outside one range belongs to another, in which case it is
// expected to be replaced after all.
bool InList(char32_t c) {
    for (const Range& r : kList)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// UTF-8 has no valid encoding for these values, so the sweep over the code space leaves them out.
bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

TEST(EmojiReplaceTest, EveryRangeEdgeIsReplacedAndItsNeighboursOutsideAreNot) {
    for (const Range& r : kList) {
        // The letters on both sides show that exactly the symbol's own bytes are consumed. A range
        // of one code point is simply tried twice.
        for (const char32_t c : {r.first, r.last}) {
            EXPECT_EQ(EmojiReplace::Replace("a" + Utf8(c) + "b"), "a[emoji]b")
                << std::hex << static_cast<uint32_t>(c);
        }
        // The lowest range starts at 0xA9 and the highest ends at 0xE0074, so neither step wraps
        // below zero or leaves the code space. A gap of one, such as 0x26D0 between 0x26CF and
        // 0x26D1, is tried from both sides.
        for (const char32_t c : {r.first - 1, r.last + 1}) {
            if (InList(c)) continue;  // the neighbouring range's own edge
            const std::string text = "a" + Utf8(c) + "b";
            EXPECT_EQ(EmojiReplace::Replace(text), text) << std::hex << static_cast<uint32_t>(c);
        }
    }
}

// Asks IsReplaced directly instead of going through text, which makes a sweep of the whole code
// space affordable and also catches strays far from any range edge.
TEST(EmojiReplaceTest, ExactlyTheListedCodePointsAreReplaced) {
    std::vector<bool> listed(0x110000);
    for (const Range& r : kList)
        for (char32_t c = r.first; c <= r.last; ++c) listed[c] = true;
    std::size_t mismatches = 0;
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (IsSurrogate(c)) continue;
        // The counter moves only on a mismatch, because && stops early otherwise. The first nine
        // are printed, so a badly wrong table does not flood the output, while the total still
        // counts the rest.
        if (EmojiReplace::IsReplaced(c) != listed[c] && ++mismatches < 10)
            ADD_FAILURE() << std::hex << static_cast<uint32_t>(c);
    }
    EXPECT_EQ(mismatches, 0u);
}

// The name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation. The texts are std::string because a plain C string would end at the first NUL.
struct Case {
    const char* name;
    std::string text;
    std::string expected;
};

// Malformed rows hold bytes that a lax decoder would turn into a listed symbol: F0 82 9D A4 would
// add up to 0x2764, yet must stay because the form is too long. In CutShortBeforeAnEmoji the
// fourth byte is F0, no continuation, so the first three are copied and reading restarts at that
// F0. The literal in Neighbours is split before the b, which would otherwise be read as another
// digit of the hex escape.
const Case kCases[] = {
    {"Empty", "", ""},
    {"PlainAndWideLetters", "plain \xE4\xBD\xA0\xE5\xA5\xBD", "plain \xE4\xBD\xA0\xE5\xA5\xBD"},
    {"VariationSelectorAfterAReplacedSymbolStays", "hi\xF0\x9F\x99\x82\xEF\xB8\x8F",
     "hi[emoji]\xEF\xB8\x8F"},
    {"TextVariationSelectorStays", "\xE2\x9D\xA4\xEF\xB8\x8E", "[emoji]\xEF\xB8\x8E"},
    {"JoinedFamilyIsOneMarkPerMember", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
     "[emoji]\xE2\x80\x8D[emoji]"},
    {"LoneJoinerStays", "\xE2\x80\x8D", "\xE2\x80\x8D"},
    {"FlagIsTwoMarks", "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3", "[emoji][emoji]"},
    {"UnpairedRegionalIndicatorIsAMarkToo", "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xF0\x9F\x87\xA8",
     "[emoji][emoji][emoji]"},
    {"SkinToneIsNotListed", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "[emoji]\xF0\x9F\x8F\xBD"},
    {"KeycapIsListedItsDigitAndSelectorAreNot", "1\xEF\xB8\x8F\xE2\x83\xA3",
     "1\xEF\xB8\x8F[emoji]"},
    // Black flag, tags g b e n g, cancel tag: the cancel tag is not listed.
    {"SubdivisionFlagTags",
     "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xA5\xF3\xA0\x81\xAE"
     "\xF3\xA0\x81\xA7\xF3\xA0\x81\xBF",
     "[emoji][emoji][emoji][emoji][emoji][emoji]\xF3\xA0\x81\xBF"},
    {"Neighbours",
     "a\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
     "b\xC2\xA9",
     "a[emoji][emoji]b[emoji]"},
    {"LiteralMarkStays", "[emoji]", "[emoji]"},
    {"NulBytesStay", std::string("a\0\xE2\x9C\x85\0", 6), std::string("a\0[emoji]\0", 10)},
    // Bytes that are not valid UTF-8 pass through, and what follows is read anew.
    {"CutShortAtTheEnd", "bad\xF0\x9F", "bad\xF0\x9F"},
    {"CutShortBeforeAnEmoji", "\xF0\x9F\x98\xF0\x9F\x98\x80", "\xF0\x9F\x98[emoji]"},
    {"CutShortBeforeText", "\xE2\x9D!", "\xE2\x9D!"},
    {"LoneContinuations", "\x80\xBF\xA9", "\x80\xBF\xA9"},
    {"BytesThatStartNothing", "\xFF\xFE\xC0\xC1\xF5", "\xFF\xFE\xC0\xC1\xF5"},
    {"OverlongCopyright", "\xC1\xA9\xE0\x82\xA9", "\xC1\xA9\xE0\x82\xA9"},
    {"OverlongHeart", "\xF0\x82\x9D\xA4", "\xF0\x82\x9D\xA4"},
    {"OverlongSlash", "\xC0\xAF\xE0\x80\xAF", "\xC0\xAF\xE0\x80\xAF"},
    {"EncodedSurrogatePair", "\xED\xA0\xBD\xED\xB8\x80", "\xED\xA0\xBD\xED\xB8\x80"},
    {"AboveTheLastCodePoint", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
    {"LastCodePointStays", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
};

class EmojiReplaceCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(EmojiReplaceCaseTest, GivesTheChatText) {
    EXPECT_EQ(EmojiReplace::Replace(GetParam().text), GetParam().expected);
}

// Names each instance after its row, so a failure shows the case's name instead of an index.
INSTANTIATE_TEST_SUITE_P(Texts, EmojiReplaceCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
