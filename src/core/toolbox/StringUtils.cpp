/*
 * Decodes pattern and content from UTF-8 into code points with lower-cased copies, then looks for
 * the pattern's characters in order and scores the result. Both FuzzySearch overloads go through
 * Search, which decodes into per-thread buffers and starts FuzzySearchRecursive at the beginning
 * of both texts. Each step walks the content taking the earliest match, but first calls itself to
 * try leaving that character for a later one; the better ScoreOf result wins. Matching reads the
 * lower-cased copy and the case bonus reads the original, so both must keep the same length.
 */
#include "core/toolbox/StringUtils.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace Framework {

namespace {

constexpr int32_t kStartScore = 100;
constexpr int32_t kLeadingLetterPenalty = -5;
// Reached at the third skipped character: a first match at position 2 costs 10, at 3 or beyond 15.
constexpr int32_t kMaxLeadingLetterPenalty = -15;
constexpr int32_t kUnmatchedLetterPenalty = -1;
constexpr int32_t kSequentialBonus = 15;
constexpr int32_t kFirstLetterBonus = 15;
constexpr int32_t kCamelBonus = 30;
constexpr int32_t kSeparatorBonus = 30;

// Where a byte that is no valid UTF-8 goes: past every code point, so it
// equals only the same byte.
constexpr char32_t kInvalidByteBase = 0x110000;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point starting at `at` (advanced past it); a malformed, overlong or
// surrogate sequence gives its first byte alone.
char32_t DecodeOne(std::string_view text, size_t& at) {
    // The caller ensures that `at` lies inside the text. For the bytes C3 84 the lead leaves 3 in
    // cp, and the next byte makes it 3 << 6 | 4 = 0xC4.
    const auto lead = static_cast<unsigned char>(text[at]);
    // Steps over one byte only, so a valid character right after a broken lead is still decoded.
    const auto invalid = [&] {
        ++at;
        return kInvalidByteBase + lead;
    };
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        return invalid();
    }
    // Tested before the loop, which would otherwise read past the end on a sequence cut short.
    if (at + length > text.size()) return invalid();
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) return invalid();
        cp = (cp << 6) | (byte & 0x3F);
    }
    // `least` catches overlong forms: C0 80 yields 0, below 0x80, so its two bytes become two
    // invalid characters.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid();
    at += length;
    return cp;
}

// Case pairs of the scripts the game's names are written in (Latin, Greek,
// Cyrillic); other characters have no case here.
char32_t ToLower(char32_t c) {
    // One character always maps to one, which keeps an index in the lower-cased copy valid in the
    // original.
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    // 0xD7 is the multiplication sign and 0x3A2 is unassigned, so neither has a small letter 32
    // further on.
    if ((c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

bool IsLower(char32_t c) {
    if (c >= 'a' && c <= 'z') return true;
    return (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
           (c >= 0x430 && c <= 0x45F);
}

bool IsUpper(char32_t c) {
    return ToLower(c) != c;
}

// A text decoded into buffers of this thread, reused from call to call, so a
// search allocates nothing once they have grown.
class DecodedText {
public:
    // The returned spans point into the buffers and hold only until the next Decode or Trim of
    // this object, so pattern and content need an object each.
    StringUtils::Text Decode(std::string_view text) {
        chars_.clear();
        lower_.clear();
        for (size_t at = 0; at < text.size();) {
            const char32_t c = DecodeOne(text, at);
            chars_.push_back(c);
            lower_.push_back(ToLower(c));
        }
        return {chars_, lower_};
    }

    // A huge text's buffers are not kept for the next, short one.
    void Trim() {
        // lower_ gets as many characters as chars_, so one capacity stands for both.
        if (chars_.capacity() <= kKeptCapacity) return;
        std::u32string().swap(chars_);
        std::u32string().swap(lower_);
    }

private:
    static constexpr size_t kKeptCapacity = 4096;
    std::u32string chars_;
    std::u32string lower_;
};

// Needs at least one match, since matches[0] is read untested. "fb" in "fooBar" matches at 0 and
// 3: 100, less 4 unmatched, plus 15 for the first letter and 30 for the step from "o" to "B",
// gives 141.
int32_t ScoreOf(const StringUtils::Text& content, int32_t textStart, const int32_t* matches,
                int32_t matchCount) {
    int32_t score = kStartScore;
    score += std::max(kLeadingLetterPenalty * matches[0], kMaxLeadingLetterPenalty);
    const auto length = static_cast<int32_t>(content.chars.size());
    score += kUnmatchedLetterPenalty * (length - textStart - matchCount);
    for (int32_t i = 0; i < matchCount; ++i) {
        const int32_t position = matches[i];
        if (i > 0 && position == matches[i - 1] + 1) score += kSequentialBonus;
        // Position 0 has no previous character, so it must skip the tests below.
        if (position == 0) {
            score += kFirstLetterBonus;
            continue;
        }
        const char32_t previous = content.chars[position - 1];
        const char32_t current = content.chars[position];
        if (IsLower(previous) && IsUpper(current)) score += kCamelBonus;
        if (previous == '_' || previous == ' ') score += kSeparatorBonus;
    }
    return score;
}

// On failure outScore stays 0, but matches and matchCount can hold a partial walk: "ab" in "a"
// leaves one match.
bool Search(std::string_view pattern, std::string_view content, int32_t maxMatches,
            int32_t& outScore, int32_t* matches, int32_t& matchCount) {
    thread_local DecodedText patternText;
    thread_local DecodedText contentText;
    outScore = 0;
    matchCount = 0;
    int32_t recursionCount = 0;
    const bool found = StringUtils::FuzzySearchRecursive(
        patternText.Decode(pattern), 0, contentText.Decode(content), 0, outScore, 0, nullptr,
        matches, maxMatches, matchCount, recursionCount, StringUtils::kRecursionLimit);
    // Trimming has to wait for the search to end, as its spans point into these buffers.
    patternText.Trim();
    contentText.Trim();
    return found;
}

}  // namespace

bool StringUtils::FuzzySearch(std::string_view pattern, std::string_view content,
                              int32_t& outScore) {
    std::array<int32_t, kMaxMatches> matches{};
    int32_t matchCount = 0;
    return Search(pattern, content, kMaxMatches, outScore, matches.data(), matchCount);
}

bool StringUtils::FuzzySearch(std::string_view pattern, std::string_view content,
                              int32_t maxMatches, int32_t& outScore,
                              std::vector<int32_t>& outMatches, int32_t& outMatchCount) {
    if (maxMatches < 0 || maxMatches > kMaxMatches)
        throw std::invalid_argument("maxMatches must be from 0 to 256, not " +
                                    std::to_string(maxMatches));
    outMatches.assign(static_cast<size_t>(maxMatches), 0);
    return Search(pattern, content, maxMatches, outScore, outMatches.data(), outMatchCount);
}

bool StringUtils::FuzzySearchRecursive(const Text& pattern, int32_t patternCurIndex,
                                       const Text& content, int32_t contentCurIndex,
                                       int32_t& outScore, int32_t textStart,
                                       const int32_t* sourceMatches, int32_t* matches,
                                       int32_t maxMatches, int32_t& matchCount,
                                       int32_t& recursionCount, int32_t recursionLimit) {
    // One counter serves the whole search and so also bounds the depth. Once it runs out, new
    // alternatives fail, but steps under way finish their own walk: a match is still found, though
    // a better scoring one may go untried.
    ++recursionCount;
    if (recursionCount >= recursionLimit) return false;
    const auto patternLength = static_cast<int32_t>(pattern.lower.size());
    const auto contentLength = static_cast<int32_t>(content.lower.size());
    if (patternLength == 0 || contentLength == 0) return false;

    // A flag is needed because a score can be negative: one match at the start of 200 characters
    // gives 100 + 15 - 199 = -84.
    bool alternativeMatched = false;
    std::array<int32_t, kMaxMatches> bestAlternative;
    int32_t bestAlternativeScore = 0;
    bool firstMatch = true;
    while (patternCurIndex < patternLength && contentCurIndex < contentLength) {
        if (pattern.lower[patternCurIndex] == content.lower[contentCurIndex]) {
            // Gives up even if an alternative matched: alternatives have room for kMaxMatches and
            // may hold more than this caller's array.
            if (matchCount >= maxMatches) return false;
            if (firstMatch && sourceMatches) {
                // An alternative begins with an unfilled array, so the earlier matches are copied
                // in at its first own match. The top step has no source.
                std::copy_n(sourceMatches, matchCount, matches);
                firstMatch = false;
            }
            // The alternative that leaves this character for a later one.
            // Left unfilled: a successful alternative writes its first
            // alternativeCount entries, and the rest is cleared then.
            std::array<int32_t, kMaxMatches> alternative;
            int32_t alternativeScore = 0;
            int32_t alternativeCount = matchCount;
            if (FuzzySearchRecursive(pattern, patternCurIndex, content, contentCurIndex + 1,
                                     alternativeScore, textStart, matches, alternative.data(),
                                     kMaxMatches, alternativeCount, recursionCount,
                                     recursionLimit) &&
                (!alternativeMatched || alternativeScore > bestAlternativeScore)) {
                std::fill(alternative.begin() + alternativeCount, alternative.end(), 0);
                bestAlternative = alternative;
                bestAlternativeScore = alternativeScore;
                alternativeMatched = true;
            }
            matches[matchCount++] = contentCurIndex - textStart;
            ++patternCurIndex;
        }
        ++contentCurIndex;
    }

    const bool matched = patternCurIndex == patternLength;
    if (matched) outScore = ScoreOf(content, textStart, matches, matchCount);
    // "b" in "ab_b" scores 92 at position 1 and 112 at position 3, after the separator, so the
    // alternative wins. On a tie the earlier positions stay.
    if (alternativeMatched && (!matched || bestAlternativeScore > outScore)) {
        // matchCount already fits: where an alternative matched, this earliest-first walk did too,
        // and both counts equal the pattern length.
        std::copy_n(bestAlternative.data(), maxMatches, matches);
        outScore = bestAlternativeScore;
        return true;
    }
    return matched;
}

}  // namespace Framework
