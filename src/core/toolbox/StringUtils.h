#pragma once
// Fuzzy text matching for search boxes: whether the characters of a pattern
// occur in a text in order (not necessarily next to each other), ignoring
// case, with a score of the best such occurrence so that candidates can be
// ranked. Matches at the start, right after a separator ("_" or " "), in runs
// of adjacent characters and at a lower-to-upper-case step score higher;
// leading and unmatched characters lower the score. Texts are UTF-8; a
// position is the index of a character (a code point; a byte that is no valid
// UTF-8 counts as one character). No state.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Framework {

class StringUtils {
public:
    StringUtils() = delete;

    // The alternatives one search explores, counting the first step: the
    // step that raises the count to this limit gives up.
    static constexpr int32_t kRecursionLimit = 10;
    // The longest match list an alternative keeps.
    static constexpr int32_t kMaxMatches = 256;

    // Whether every pattern character was matched; `outScore` is 0 when not.
    static bool FuzzySearch(std::string_view pattern, std::string_view content, int32_t& outScore);
    // The same, with the positions in content of the matched characters:
    // `outMatches` gets maxMatches entries, of which the first outMatchCount
    // are used, in increasing order. maxMatches must lie in 0..256
    // (std::invalid_argument otherwise); a pattern longer than it fails.
    static bool FuzzySearch(std::string_view pattern, std::string_view content, int32_t maxMatches,
                            int32_t& outScore, std::vector<int32_t>& outMatches,
                            int32_t& outMatchCount);

    // One step of the search over decoded texts (lower-cased copies beside
    // the originals for the case tests). `sourceMatches` (or empty) holds the
    // matches made before this step; `matches` has room for maxMatches.
    struct Text {
        std::span<const char32_t> chars;
        std::span<const char32_t> lower;
    };
    static bool FuzzySearchRecursive(const Text& pattern, int32_t patternCurIndex,
                                     const Text& content, int32_t contentCurIndex,
                                     int32_t& outScore, int32_t textStart,
                                     const int32_t* sourceMatches, int32_t* matches,
                                     int32_t maxMatches, int32_t& matchCount,
                                     int32_t& recursionCount, int32_t recursionLimit);
};

}  // namespace Framework
