/*
 * Pins down how loosely typed ParamValue answers become integers, flags, doubles, text and tables,
 * and which error a bad input raises. Tables of Case rows go through Check, which runs the
 * conversion under test on one row at a time. Three failures are kept apart: a number out of
 * range, text that does not parse, and a value of the wrong kind. The Read conversions turn a
 * missing value into zero, false or empty text, while the Parsed ones go by way of text and refuse
 * it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "sdk/bridge/ParamConvert.h"

using namespace Zendri::SDK;

namespace {

// What a conversion gives: a value, or which error it raises.
enum class Raises { Nothing, Overflow, Format, Kind };

// In rows that expect an error, expected is a filler that Check does not look at.
template <class T>
struct Case {
    const char* name;
    ParamValue input;
    T expected;
    Raises raises = Raises::Nothing;
};

template <class T, class F>
void Check(const Case<T>& c, F convert) {
    // All rows fail at the same lines of this function, so the trace is what tells them apart.
    SCOPED_TRACE(c.name);
    switch (c.raises) {
        case Raises::Nothing:
            EXPECT_EQ(convert(c.input), c.expected);
            break;
        case Raises::Overflow:
            EXPECT_THROW(convert(c.input), std::overflow_error);
            break;
        case Raises::Format:
            EXPECT_THROW(convert(c.input), std::invalid_argument);
            break;
        case Raises::Kind:
            EXPECT_THROW(convert(c.input), ParamTypeError);
            break;
    }
}

TEST(ParamConvert, ReadAsInteger) {
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Text gets no rounding, so
    // "1.5" is a format error although the double 1.5 gives 2. Missing gives 0, but empty text is
    // an error. Digits that run past 64 bits count as overflow and not as bad format, and so does
    // NaN.
    const Case<int32_t> cases[] = {
        {"missing", ParamValue(), 0},
        {"text", "12", 12},
        {"textWithSpaceAndSign", " -7 \n", -7},
        {"textPlus", "+8", 8},
        {"onePointFive", 1.5, 2},
        {"twoPointFiveToEven", 2.5, 2},
        {"threePointFiveToEven", 3.5, 4},
        {"negativeHalfToEven", -2.5, -2},
        {"float", 6.5f, 6},
        {"true", true, 1},
        {"false", false, 0},
        {"int32Max", int64_t{INT32_MAX}, INT32_MAX},
        {"beyond32Bits", int64_t{3'000'000'000}, 0, Raises::Overflow},
        {"doubleBeyond32Bits", -3e9, 0, Raises::Overflow},
        {"textBeyond32Bits", "2147483648", 0, Raises::Overflow},
        {"textBeyond64Bits", "99999999999999999999", 0, Raises::Overflow},
        {"nan", std::numeric_limits<double>::quiet_NaN(), 0, Raises::Overflow},
        {"uint64Top", std::numeric_limits<uint64_t>::max(), 0, Raises::Overflow},
        {"wordText", "abc", 0, Raises::Format},
        {"decimalText", "1.5", 0, Raises::Format},
        {"emptyText", "", 0, Raises::Format},
        {"doubleSign", "+-3", 0, Raises::Format},
        {"list", ParamList{1}, 0, Raises::Kind},
        {"table", ParamTable{}, 0, Raises::Kind},
    };
    for (const auto& c : cases) Check(c, [](const ParamValue& v) { return ReadInt(v); });
}

TEST(ParamConvert, ReadAsIntegerOfOtherWidths) {
    // The range follows the requested type: -32768 is the lowest int16_t and 32768 is one past the
    // highest. For 64 bits, 9.3e18 lies above the top of about 9.22e18.
    EXPECT_EQ(ReadInteger<int16_t>(ParamValue(int64_t{-32768})), -32768);
    EXPECT_THROW(ReadInteger<int16_t>(ParamValue(int64_t{32768})), std::overflow_error);
    EXPECT_EQ(ReadInt64(ParamValue("9223372036854775807")), std::numeric_limits<int64_t>::max());
    EXPECT_THROW(ReadInt64(ParamValue(9.3e18)), std::overflow_error);
}

TEST(ParamConvert, ReadAsFlag) {
    // A number is true when it is not zero, even 0.25, but text has to spell out true or false.
    // Capitals and blanks around the word are accepted; "1" and "yes" are not.
    const Case<bool> cases[] = {
        {"missing", ParamValue(), false},
        {"true", true, true},
        {"capitalText", "TRUE", true},
        {"paddedText", "  false\t", false},
        {"zero", int64_t{0}, false},
        {"nonZero", int64_t{-3}, true},
        {"zeroDouble", 0.0, false},
        {"fraction", 0.25, true},
        {"yes", "yes", false, Raises::Format},
        {"oneText", "1", false, Raises::Format},
        {"table", ParamTable{}, false, Raises::Kind},
    };
    for (const auto& c : cases) Check(c, [](const ParamValue& v) { return ReadFlag(v); });
}

TEST(ParamConvert, ReadAsDouble) {
    // The expected values have exact binary forms, and 0.5f widens to double without loss, so
    // plain equality works here.
    const Case<double> cases[] = {
        {"missing", ParamValue(), 0},
        {"integer", int64_t{3}, 3},
        {"text", " 2.5e1 ", 25},
        {"flag", true, 1},
        {"float", 0.5f, 0.5},
        {"word", "pi", 0, Raises::Format},
        {"list", ParamList{}, 0, Raises::Kind},
    };
    for (const auto& c : cases) Check(c, [](const ParamValue& v) { return ReadDouble(v); });
}

TEST(ParamConvert, ReadAsTextAndTextForm) {
    // Flags are spelled with a capital, 1e20 takes an exponent with its sign, and a table becomes
    // JSON.
    const Case<std::string> readCases[] = {
        {"missing", ParamValue(), ""},
        {"true", true, "True"},
        {"false", false, "False"},
        {"integer", int64_t{-12}, "-12"},
        {"double", 0.5, "0.5"},
        {"bigDouble", 1e20, "1E+20"},
        {"nan", std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {"text", "中", "中"},
        {"table", ParamTable{{"a", 1}}, R"({"a":1})"},
    };
    for (const auto& c : readCases) Check(c, [](const ParamValue& v) { return ReadText(v); });
    // TextForm refuses the missing value that ReadText turns into empty text.
    EXPECT_THROW(TextForm(ParamValue()), ParamTypeError);
    EXPECT_EQ(TextForm(ParamValue(int64_t{7})), "7");
}

TEST(ParamConvert, ParsedFlagAndParsedInteger) {
    // The value is turned into text and then parsed, so true passes as "True", while the number 1
    // becomes "1", which is no flag word. ReadFlag takes the same number as true.
    const Case<bool> flags[] = {
        {"booleanThroughItsText", true, true},
        {"text", "False", false},
        {"missing", ParamValue(), false, Raises::Kind},
        {"number", int64_t{1}, false, Raises::Format},
    };
    for (const auto& c : flags) Check(c, [](const ParamValue& v) { return ParsedFlag(v); });
    // 4.5 becomes the text "4.5" and fails, where ReadInt would round it to 4. 4294967296 is 2 to
    // the power 32, past the int32_t range.
    const Case<int32_t> integers[] = {
        {"text", "42", 42},
        {"integer", int64_t{-9}, -9},
        {"missing", ParamValue(), 0, Raises::Kind},
        {"fraction", 4.5, 0, Raises::Format},
        {"beyond32Bits", "4294967296", 0, Raises::Overflow},
    };
    for (const auto& c : integers) Check(c, [](const ParamValue& v) { return ParsedInt(v); });
}

TEST(ParamConvert, AsTableAndMissingFields) {
    const ParamTable answer{{"t", ParamTable{{"x", 1}}}, {"n", nullptr}, {"s", "text"}};
    // ASSERT stops the test on null, because the next line follows the pointer.
    ASSERT_NE(AsTable(answer["t"]), nullptr);
    EXPECT_EQ(ReadInt((*AsTable(answer["t"]))["x"]), 1);
    EXPECT_EQ(AsTable(answer["s"]), nullptr);
    EXPECT_EQ(AsTable(answer["absent"]), nullptr);
    // A key that holds null is as missing as an absent one; so is every key
    // of an answer without a table.
    EXPECT_EQ(ReadInt(answer["n"]), 0);
    // Field accepts a null table, so what AsTable returns can be passed on without a check in
    // between.
    EXPECT_EQ(ReadText(Field(nullptr, "s")), "");
    EXPECT_EQ(ReadText(Field(&answer, "s")), "text");
}

}  // namespace
