/*
 * Pins down how BridgeJson turns parameter values into text and back. Write is held to exact
 * characters, while Read and TryRead run over the same texts and differ in how they fail. For
 * malformed text Read returns null and TryRead returns false with a reason; for an integer beyond
 * 64 bits Read throws JsonError instead. Text left over after a complete value is no failure, only
 * a warning in the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "engine/EngineFixture.h"
#include "sdk/bridge/BridgeJson.h"

using Zendri::SDK::BridgeJson;
using Zendri::SDK::JsonError;
using Zendri::SDK::ParamList;
using Zendri::SDK::ParamTable;
using Zendri::SDK::ParamValue;

namespace {

// The name becomes part of the test's name, so within one table it must be unique and made of
// letters, digits or underscores.
struct WriteCase {
    const char* name;
    ParamValue value;
    std::string json;
};

class BridgeJsonWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BridgeJsonWrite, WritesTheExactText) {
    EXPECT_EQ(BridgeJson::Write(GetParam().value), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BridgeJsonWrite,
    ::testing::Values(
        WriteCase{"null", ParamValue(), "null"}, WriteCase{"true", true, "true"},
        WriteCase{"false", false, "false"}, WriteCase{"int32", int32_t{-5}, "-5"},
        WriteCase{"int64min", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        WriteCase{"uint64max", std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
        WriteCase{"char", 'x', "\"x\""}, WriteCase{"half", 0.5, "0.5"},
        WriteCase{"hundred", 100.0, "100"}, WriteCase{"negative", -2.25, "-2.25"},
        WriteCase{"negativeZero", -0.0, "-0"}, WriteCase{"e20", 1e20, "1E+20"},
        WriteCase{"e15", 1e15, "1E+15"},
        WriteCase{"fifteenDigits", 123456789012345.0, "123456789012345"},
        WriteCase{"sixteenDigits", 1234567890123456.0, "1234567890123456"},
        WriteCase{"seventeenDigits", 123456789012345678.0, "1.2345678901234568E+17"},
        WriteCase{"tenThousandth", 0.0001, "0.0001"}, WriteCase{"eMinus5", 0.00001, "1E-05"},
        WriteCase{"smallFraction", 1.5e-7, "1.5E-07"}, WriteCase{"tenth", 0.1, "0.1"},
        WriteCase{"floatTenth", 0.1f, "0.1"}, WriteCase{"floatE7", 1e7f, "1E+07"},
        WriteCase{"float2pow24", 16777216.0f, "16777216"},
        WriteCase{"floatMax", std::numeric_limits<float>::max(), "3.4028235E+38"},
        WriteCase{"nan", std::numeric_limits<double>::quiet_NaN(), "null"},
        WriteCase{"infinity", std::numeric_limits<double>::infinity(), "null"},
        WriteCase{"floatInfinity", -std::numeric_limits<float>::infinity(), "null"},
        WriteCase{"quoteAndBackslash", "a\"b\\c/", R"("a\"b\\c/")"},
        WriteCase{"shortEscapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        WriteCase{"controlAndDelete", std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        WriteCase{"chinese", "中", R"("\u4e2d")"}, WriteCase{"latin", "é", R"("\u00e9")"},
        WriteCase{"surrogatePair", "😀", R"("\ud83d\ude00")"},
        WriteCase{"invalidUtf8", std::string("a\xff\xc3", 3), R"("a\ufffd\ufffd")"},
        WriteCase{"overlongUtf8", std::string("\xc0\xaf", 2), R"("\ufffd\ufffd")"},
        WriteCase{"list", ParamList{1, "x", ParamValue(), ParamList{}}, R"([1,"x",null,[]])"},
        WriteCase{"tableInOrder",
                  ParamTable{{"b", 1}, {"a", ParamList{true, ParamValue()}}, {"c", ParamTable{}}},
                  R"({"b":1,"a":[true,null],"c":{}})"},
        WriteCase{"nanInsideTable", ParamTable{{"x", std::nan("")}}, R"({"x":null})"},
        WriteCase{"escapedKey", ParamTable{{"键\"", 1}}, R"({"\u952e\"":1})"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    std::string json;
    ParamValue value;
};

class BridgeJsonRead : public ::testing::TestWithParam<ReadCase> {};

// Read also gives null for the text null, so a caller that must tell this from malformed text
// needs TryRead's return value.
TEST_P(BridgeJsonRead, ReadsTheValue) {
    EXPECT_EQ(BridgeJson::Read(GetParam().json), GetParam().value);
}

// A fraction or an exponent makes a number a double, even when it is whole: 2.0 and 4E1 are
// doubles, -0 is the integer 0. Too large a double becomes infinity and too small a one 0, without
// an error. For a repeated key the last value wins, and half of a surrogate pair becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Values, BridgeJsonRead,
    ::testing::Values(
        ReadCase{"repeatedKeyKeepsLast", R"({"a":1,"b":2,"a":3})", ParamTable{{"a", 3}, {"b", 2}}},
        ReadCase{"numberKinds", R"( [1, 2.0, -3e2, 4E1, -0] )",
                 ParamList{int64_t{1}, 2.0, -300.0, 40.0, int64_t{0}}},
        ReadCase{"wordsAndSpace", "\t[true ,false,\r\nnull]\n",
                 ParamList{true, false, ParamValue()}},
        ReadCase{"escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        ReadCase{"unicodeEscapes", R"("\u4E2d\ud83d\ude00")", "中😀"},
        ReadCase{"loneSurrogate", R"("\ud800x\udc00")", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        ReadCase{"rawUtf8", R"({"名":"值"})", ParamTable{{"名", "值"}}},
        ReadCase{"int64Max", "9223372036854775807", std::numeric_limits<int64_t>::max()},
        ReadCase{"int64Min", "-9223372036854775808", std::numeric_limits<int64_t>::min()},
        ReadCase{"hugeDouble", "1e400", std::numeric_limits<double>::infinity()},
        ReadCase{"hugeNegativeDouble", "-12.5e400", -std::numeric_limits<double>::infinity()},
        ReadCase{"tinyDouble", "1e-400", 0.0},
        ReadCase{"nestedEmpty", R"({"a":{},"b":[]})",
                 ParamTable{{"a", ParamTable{}}, {"b", ParamList{}}}},
        ReadCase{"null", "null", ParamValue()}),
    [](const auto& info) { return std::string(info.param.name); });

class BridgeJsonMalformed : public ::testing::TestWithParam<std::string> {};

TEST_P(BridgeJsonMalformed, ReadsAsNothingAndTellsWhy) {
    EXPECT_TRUE(BridgeJson::Read(GetParam()).IsNull());
    // Starts with a value of its own, so that a failed read that wrote into out would show.
    ParamValue out = "untouched";
    std::string error;
    EXPECT_FALSE(BridgeJson::TryRead(GetParam(), out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(out, ParamValue("untouched"));
}

// 12abc fails here, while 12 abc, with a space, reads as 12 with a warning in the trailing cases.
// A value that is broken inside stays an error even if a NUL or another valid value follows. The
// last text nests one level beyond MaxDepth.
INSTANTIATE_TEST_SUITE_P(Texts, BridgeJsonMalformed,
                         ::testing::Values("", "   ", "{", R"({"a":})", R"({"a":1,})", "[1,]",
                                           R"({"a" 1})", "{1:2}", "{'a':1}", "tru", "nulll", "01",
                                           "1.", ".5", "-", "1e", "+1", R"("abc)", R"("\x")",
                                           R"("\u12")", R"("\u12G4")", "12abc", "truex", "-5.0e3.",
                                           // broken inside the value, whatever follows it
                                           std::string(R"({"a":1,"b":})") + '\0', "[1,\n]\n[3]",
                                           std::string(BridgeJson::MaxDepth + 1, '[') +
                                               std::string(BridgeJson::MaxDepth + 1, ']')));

struct TrailingCase {
    const char* name;
    std::string json;
    ParamValue value;
    // Makes a failing case print its name and not the raw text, which may hold NUL characters.
    friend void PrintTo(const TrailingCase& c, std::ostream* os) { *os << c.name; }
};

class BridgeJsonTrailing : public ::testing::TestWithParam<TrailingCase> {};

// A platform side that pads its reply still gets its reply read; the log
// tells, once per read, without printing what followed.
TEST_P(BridgeJsonTrailing, ReadsTheValueWithOneWarning) {
    // Must exist before the reads, as it collects what they log; Read and TryRead warn once each,
    // hence two entries.
    EngineLogCapture log;
    EXPECT_EQ(BridgeJson::Read(GetParam().json), GetParam().value);
    ParamValue out;
    std::string error;
    EXPECT_TRUE(BridgeJson::TryRead(GetParam().json, out, error));
    EXPECT_EQ(out, GetParam().value);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.type, Orvel::LogType::Warning);
        EXPECT_NE(entry.message.find("after the value"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;
    }
}

// A broken second value warns just like a whole one, since the first value is already complete.
// The length 6 keeps the final NUL, where a plain literal would end before it.
INSTANTIATE_TEST_SUITE_P(
    Texts, BridgeJsonTrailing,
    ::testing::Values(
        TrailingCase{"nul", std::string(R"({"code":1})") + '\0', ParamTable{{"code", 1}}},
        TrailingCase{"secondLine", "{\"code\":1}\n{\"code\":2,\"secret\":3}\n",
                     ParamTable{{"code", 1}}},
        TrailingCase{"garbage", R"( {"a":[1,2]} x secret)", ParamTable{{"a", ParamList{1, 2}}}},
        TrailingCase{"secondValue", R"({"a":1}{"b":2})", ParamTable{{"a", 1}}},
        TrailingCase{"brokenSecondValue", R"([true] {"b":)", ParamList{true}},
        TrailingCase{"afterANumber", "12 abc", int64_t{12}},
        TrailingCase{"afterAWord", std::string("null\n\0", 6), ParamValue()}),
    [](const auto& info) { return std::string(info.param.name); });

// Spaces, tabs and line breaks after the value are ordinary JSON and give no warning.
TEST(BridgeJsonTrailingSpace, IsNoOtherText) {
    EngineLogCapture log;
    EXPECT_EQ(BridgeJson::Read("{\"a\":1} \r\n\t"), ParamValue(ParamTable{{"a", 1}}));
    EXPECT_TRUE(log.entries().empty());
}

TEST(BridgeJsonReadLimits, NestingUpToTheLimitReads) {
    const std::string deep =
        std::string(BridgeJson::MaxDepth, '[') + std::string(BridgeJson::MaxDepth, ']');
    EXPECT_FALSE(BridgeJson::Read(deep).IsNull());
}

// The bound is the signed range: 9223372036854775808 is one past the largest value and is refused,
// and so is a number too low inside a table. It is neither rounded to a double nor read as null,
// so callers of Read must be ready for an exception.
TEST(BridgeJsonReadLimits, IntegerBeyond64BitsIsAnError) {
    for (const char* text : {"9223372036854775808", R"({"a":[-9223372036854775809]})",
                             "123456789012345678901234567890"}) {
        EXPECT_THROW(BridgeJson::Read(text), JsonError) << text;
        ParamValue out;
        std::string error;
        EXPECT_FALSE(BridgeJson::TryRead(text, out, error)) << text;
        EXPECT_NE(error.find("64 bits"), std::string::npos) << error;
    }
}

// The doubles here are written with a fraction or an exponent. A whole one such as 100.0 is
// written as 100 and would come back as an integer.
TEST(BridgeJsonRoundTrip, WhatIsWrittenReadsBackEqual) {
    const ParamTable table{{"text", "中文 \"quoted\" \n😀"},
                           {"int", int64_t{-42}},
                           {"double", 2.5},
                           {"big", 1e300},
                           {"tiny", 5e-324},
                           {"flags", ParamList{true, false}},
                           {"nested", ParamTable{{"empty", ParamTable{}}, {"none", nullptr}}}};
    EXPECT_EQ(BridgeJson::Read(BridgeJson::Write(table)), ParamValue(table));
}

// Unlike Write, this form keeps 中 as it is. Empty tables and lists stay on one line, and no line
// break follows the last brace.
TEST(BridgeJsonIndented, TwoSpacesPerLevelAndReadableText) {
    const ParamTable table{{"a", 1},
                           {"b", ParamList{1, ParamTable{{"c", "中"}}}},
                           {"d", ParamTable{}},
                           {"e", ParamList{}}};
    EXPECT_EQ(BridgeJson::WriteIndented(table),
              "{\n"
              "  \"a\": 1,\n"
              "  \"b\": [\n"
              "    1,\n"
              "    {\n"
              "      \"c\": \"中\"\n"
              "    }\n"
              "  ],\n"
              "  \"d\": {},\n"
              "  \"e\": []\n"
              "}");
}

}  // namespace
