/*
 * Pins the fuzzy text search: whether a pattern's characters occur in order in a text, how the
 * match is scored and which positions it picks. A table of worked scores runs through both forms
 * of the search, with and without positions, and further tests cover the step limit, the limit on
 * matches and broken UTF-8. The last part calls the same search from Lua and checks the order of
 * its results and the errors for bad arguments.
 */
#include "core/toolbox/StringUtils.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/toolbox/ScriptBindings.h"
#include "native/LuaEnv.h"

namespace {

using Framework::StringUtils;
using Positions = std::vector<int32_t>;

// One row of the table. A row without a match expects score 0, and its positions aren't compared.
struct Case {
    std::string pattern;
    std::string content;
    bool matched;
    int32_t score;
    Positions matches;
};

// The score starts at -1, which differs from the 0 of a failed search, so a score left unwritten
// shows up.
struct Found {
    bool matched = false;
    int32_t score = -1;
    Positions matches;
};

// Runs the form that reports positions. The search must size the buffer to maxMatches, whatever it
// finds; the first count entries are the real positions and the rest is cut off here.
Found Search(const std::string& pattern, const std::string& content, int32_t maxMatches = 256) {
    Found found;
    int32_t count = -1;
    std::vector<int32_t> matches;
    found.matched =
        StringUtils::FuzzySearch(pattern, content, maxMatches, found.score, matches, count);
    EXPECT_EQ(matches.size(), static_cast<size_t>(maxMatches));
    found.matches.assign(matches.begin(), matches.begin() + count);
    return found;
}

TEST(FuzzySearchTest, WorkedExamples) {
    const std::string nineAs(9, 'a');
    const Case cases[] = {
        {"", "ab", false, 0, {}},
        {"ab", "", false, 0, {}},
        {"ab", "ab", true, 130, {0, 1}},       // 100 + 15 adjacent + 15 first letter
        {"ab", "xab", true, 109, {1, 2}},      // 100 - 5 leading - 1 unmatched + 15
        {"fb", "foo_bar", true, 140, {0, 4}},  // 100 - 5 unmatched + 15 first + 30 separator
        {"ba", "ab", false, 0, {}},
        {"AB", "ab", true, 130, {0, 1}},
        {"gb", "GameBoard", true, 138, {0, 4}},  // 100 - 7 + 15 + 30 camel step
        {"b", "a b", true, 118, {2}},            // 100 - 10 leading - 2 + 30 separator
        {"ab", "a_ab", true, 133, {2, 3}},       // the later, better alternative wins
        // Cyrillic and accented letters match across case; positions count characters.
        {"жк", "ЖуК", true, 144, {0, 2}},  // 100 - 1 + 15 + 30 camel step
        {"é", "xÉ", true, 124, {1}},       // 100 - 5 - 1 + 30 camel step
    };
    // Both forms must agree on result and score. In the row "a_ab", taking the first a gives 100 -
    // 2 + 15 = 113, while starting at the second gives 133, so the search has to go on after its
    // first match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " in " + c.content);
        int32_t score = -1;
        EXPECT_EQ(StringUtils::FuzzySearch(c.pattern, c.content, score), c.matched);
        EXPECT_EQ(score, c.score);
        const Found found = Search(c.pattern, c.content);
        EXPECT_EQ(found.matched, c.matched);
        EXPECT_EQ(found.score, c.score);
        if (c.matched) {
            EXPECT_EQ(found.matches, c.matches);
        }
    }
}

// The tenth step of a search gives up: with nine leading a's the alternative
// that starts after the underscore would be the tenth and is never tried.
TEST(FuzzySearchTest, TheCallThatRaisesTheCounterToTenStops) {
    const Found eight = Search("ab", std::string(8, 'a') + "_ab");
    EXPECT_TRUE(eight.matched);
    EXPECT_EQ(eight.matches, (Positions{9, 10}));
    // The nine leading characters cost 15, not 45: the leading penalty of 5 per character stops
    // there.
    EXPECT_EQ(eight.score, 100 - 15 - 9 + 30 + 15);

    const Found nine = Search("ab", std::string(9, 'a') + "_ab");
    EXPECT_TRUE(nine.matched);
    EXPECT_EQ(nine.matches, (Positions{0, 11}));  // the best found before the cut-off
    // The untried match at 10 and 11 would have scored 100 - 15 - 10 + 30 + 15 = 120, more than
    // the 105 expected here.
    EXPECT_EQ(nine.score, 100 - 10 + 15);
}

TEST(FuzzySearchTest, RecursionCounterIsSharedByTheWholeSearch) {
    const std::u32string p = U"a", pl = U"a", c = U"a", cl = U"a";
    const StringUtils::Text pattern{p, pl}, content{c, cl};
    int32_t matches[StringUtils::kMaxMatches] = {};
    // The call raises the counter before it compares it with the limit of 10: from 8 it reaches 9
    // and searches, from 9 it reaches 10 and gives up, although the texts match.
    for (const auto& [counter, expected] : {std::pair{8, true}, std::pair{9, false}}) {
        int32_t recursion = counter;
        int32_t score = 0;
        int32_t count = 0;
        EXPECT_EQ(StringUtils::FuzzySearchRecursive(pattern, 0, content, 0, score, 0, nullptr,
                                                    matches, 256, count, recursion, 10),
                  expected)
            << counter;
        // A lower bound, since deeper steps raise the same counter further.
        EXPECT_GE(recursion, counter + 1);
    }
}

TEST(FuzzySearchTest, MaxMatchesLimitsThePattern) {
    // A pattern longer than maxMatches doesn't match at all, rather than matching in part, and its
    // score is 0.
    EXPECT_FALSE(Search("abc", "abc", 2).matched);
    EXPECT_EQ(Search("abc", "abc", 2).score, 0);
    EXPECT_TRUE(Search("abc", "abc", 3).matched);
    // Zero is a valid limit, but even one character exceeds it.
    EXPECT_FALSE(Search("a", "a", 0).matched);
    int32_t score = 0, count = 0;
    std::vector<int32_t> matches;
    // The range is 0 to 256; anything outside throws before a result is given.
    for (const int32_t bad : {-1, 257, INT32_MAX})
        EXPECT_THROW(StringUtils::FuzzySearch("a", "a", bad, score, matches, count),
                     std::invalid_argument);
}

TEST(FuzzySearchTest, InvalidUtf8BytesAreCharactersOfTheirOwn) {
    // The literal is split because a hex escape takes in all hex digits that follow, and a is one.
    // The text is x, a stray byte, a, and a lead byte with nothing after it.
    const std::string content =
        "x\xff"
        "a\xc3";
    Found found = Search(
        "\xff"
        "a",
        content);
    EXPECT_TRUE(found.matched);
    // The stray byte takes up one position, so the a after it is at 2.
    EXPECT_EQ(found.matches, (Positions{1, 2}));
    // A different invalid byte must not match, so such bytes can't all be mapped to one
    // replacement character.
    EXPECT_FALSE(Search("\xfe", content).matched);
}

class FuzzySearchScriptTest : public ::testing::Test {
protected:
    void SetUp() override { env_.Register(RegisterToolboxBindings); }
    void TearDown() override { env_.Dispose(); }
    Lua::Env env_;
};

TEST_F(FuzzySearchScriptTest, BothFormsAnswerResultThenOutputs) {
    env_.DoString(R"(
        ok1, score1 = Host.Framework.StringUtils.FuzzySearch("fb", "foo_bar")
        ok2, score2, matches, count = Host.Framework.StringUtils.FuzzySearch("fb", "foo_bar", 4)
    )");
    EXPECT_TRUE(env_.GetGlobal<bool>("ok1"));
    EXPECT_EQ(env_.GetGlobal<int>("score1"), 140);
    EXPECT_TRUE(env_.GetGlobal<bool>("ok2"));
    EXPECT_EQ(env_.GetGlobal<int>("score2"), 140);
    // The script gets the whole buffer of maxMatches entries with zeros after the real ones.
    // Position 0 is also a valid match, so a script needs count to tell them apart.
    EXPECT_EQ(env_.GetGlobal<std::vector<int>>("matches"), (std::vector<int>{0, 4, 0, 0}));
    EXPECT_EQ(env_.GetGlobal<int>("count"), 2);
}

TEST_F(FuzzySearchScriptTest, MaxMatchesOutsideItsRangeIsAScriptErrorNamingIt) {
    // These convert to whole numbers and fail on the range. NaN, below, has no integer value, so
    // it's rejected earlier as a bad argument.
    for (const char* bad : {"-1", "257", "1e9"}) {
        const std::string message = LuaTest::ErrorOf(
            env_, std::string("Host.Framework.StringUtils.FuzzySearch('a', 'a', ") + bad + ")");
        EXPECT_NE(message.find("maxMatches"), std::string::npos) << message;
    }
    EXPECT_NE(LuaTest::ErrorOf(env_, "Host.Framework.StringUtils.FuzzySearch('a', 'a', 0 / 0)")
                  .find("bad argument #3"),
              std::string::npos);
    EXPECT_NE(LuaTest::ErrorOf(env_, "Host.Framework.StringUtils.FuzzySearch(nil, 'a')")
                  .find("bad argument #1"),
              std::string::npos);
}

}  // namespace
