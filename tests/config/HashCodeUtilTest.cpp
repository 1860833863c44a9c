/*
 * Checks the hashes that the key lookups rest on: 64-bit integers, text and composites. Integer,
 * short text and composite results are compared with fixed numbers. Other text goes through a
 * second, independent computation over UTF-16 units, so an error in the UTF-8 decoding shows up as
 * a different hash.
 */
#include "config/HashCodeUtil.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Framework::HashCodeUtil;

TEST(HashCodeUtilTest, IntegerKeysFoldTheirHighHalf) {
    struct Case {
        int64_t key;
        int32_t hash;
    };
    // The expected value is the low 32 bits XOR the high 32 bits. For -1 both halves are
    // 0xFFFFFFFF and cancel to 0; INT32_MIN extends to 0xFFFFFFFF80000000, which gives 0x7FFFFFFF.
    for (const Case c :
         {Case{5, 5}, Case{-1, 0}, Case{int64_t{1} << 32, 1}, Case{0, 0},
          Case{INT32_MIN, INT32_MAX}, Case{INT64_MIN, INT32_MIN},
          Case{0x123456789ABCDEF0, static_cast<int32_t>(0x9ABCDEF0u ^ 0x12345678u)}}) {
        EXPECT_EQ(HashCodeUtil::GetHashCode(c.key), c.hash) << c.key;
    }
}

// The two-lane hash written out over UTF-16 units, straight from its
// definition, to check the UTF-8 walk against.
int32_t Reference(const std::u16string& units) {
    uint32_t a = 5381, b = 5381;
    for (size_t i = 0; i < units.size() && units[i] != 0; i += 2) {
        a = (a * 33) ^ units[i];
        if (i + 1 >= units.size() || units[i + 1] == 0) break;
        // The second lane continues from the first lane's new value, not from its own old one. For
        // "ab", a = 177573 ^ 97 = 177604 and b = (177604 * 33) ^ 98 = 5860902.
        b = (a * 33) ^ units[i + 1];
    }
    return static_cast<int32_t>(a + b * 1566083941u);
}

TEST(HashCodeUtilTest, TextKeysMatchTheReferenceValues) {
    EXPECT_EQ(HashCodeUtil::GetHashCode(std::string_view("")), 371857150);
    EXPECT_EQ(HashCodeUtil::GetHashCode(std::string_view("ab")), 1563020482);
    EXPECT_EQ(HashCodeUtil::GetHashCode(std::string_view("abc")), 1568703781);
}

TEST(HashCodeUtilTest, TextKeysHashTheirUtf16Units) {
    struct Case {
        std::string utf8;
        std::u16string units;
    };
    const std::vector<Case> cases = {
        {"a", u"a"},
        {"hero_01", u"hero_01"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},               // two-byte letters
        {"\xE5\x9F\x8E\xE5\xA0\xA1", u"\u57CE\u5821"},         // three-byte letters
        {"x\xF0\x9F\x98\x80y", u"x\U0001F600y"},               // a surrogate pair
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // a unit 0 ends the hash
        {"\xFF", u"\uFFFD"},                                   // not UTF-8
        {"\xC3", u"\uFFFD"},                                   // cut short
        {"\xE5\x9F"
         "a",
         u"\uFFFDa"},                             // cut short before a letter
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // an overlong form
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HashCodeUtil::GetHashCode(std::string_view(c.utf8)), Reference(c.units))
            << c.utf8;
    }
}

TEST(HashCodeUtilTest, CompositeKeysCombineInKeyOrder) {
    // The first code is multiplied by 33 before the second joins it, so 1 * 33 with 2 gives 35 but
    // 2 * 33 with 1 gives 67.
    EXPECT_EQ(HashCodeUtil::CombineHashCodes(1, 2), 35);
    EXPECT_EQ(HashCodeUtil::CombineHashCodes(2, 1), 67);
    EXPECT_EQ(HashCodeUtil::CombineHashCodes(INT32_MAX, 0),
              static_cast<int32_t>(0x7FFFFFFFu * 33u));
}

}  // namespace
