// Feeds random patterns, contents and match limits to both forms of the
// fuzzy search. Every search must end, stay inside its match arrays (the
// sanitizers watch that), score 0 when it finds nothing, refuse limits
// outside 0..256, and report matches that increase and lie inside the
// content. Input: two bytes for the limit, then the pattern, a zero byte and
// the content.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/toolbox/StringUtils.h"

using Framework::StringUtils;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzzy_search: %s\n", what);
    std::abort();
}

void Check(bool holds, const char* what) {
    if (!holds) Fail(what);
}

// An upper bound of the characters of a UTF-8 text: its bytes.
int32_t MostCharacters(std::string_view text) {
    return static_cast<int32_t>(text.size());
}

void SearchWithin(std::string_view pattern, std::string_view content, int32_t maxMatches,
                  bool shortForm) {
    int32_t score = -1;
    int32_t count = -1;
    std::vector<int32_t> matches;
    bool found = false;
    try {
        found = StringUtils::FuzzySearch(pattern, content, maxMatches, score, matches, count);
    } catch (const std::invalid_argument&) {
        Check(maxMatches < 0 || maxMatches > StringUtils::kMaxMatches, "a valid limit refused");
        return;
    }
    Check(maxMatches >= 0 && maxMatches <= StringUtils::kMaxMatches, "an invalid limit taken");
    Check(matches.size() == static_cast<size_t>(maxMatches), "match array of another size");
    if (maxMatches == StringUtils::kMaxMatches) Check(found == shortForm, "the forms disagree");
    if (!found) {
        Check(score == 0, "a score without a match");
        return;
    }
    Check(count > 0 && count <= maxMatches, "match count outside the array");
    for (int32_t i = 0; i < count; ++i) {
        Check(matches[i] >= 0 && matches[i] < MostCharacters(content), "match outside content");
        Check(i == 0 || matches[i] > matches[i - 1], "matches out of order");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // -20 .. 279: limits on both sides of the valid range.
    const int32_t maxMatches = ((data[0] << 8) | data[1]) % 300 - 20;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t split = rest.find('\0');
    const std::string_view pattern = rest.substr(0, split);
    const std::string_view content =
        split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

    int32_t score = -1;
    const bool found = StringUtils::FuzzySearch(pattern, content, score);
    if (!found) Check(score == 0, "a score without a match (short form)");
    SearchWithin(pattern, content, maxMatches, found);
    SearchWithin(pattern, content, StringUtils::kMaxMatches, found);
    return 0;
}
