/*
 * Converts loosely typed values into integers, doubles, flags and texts. The Read functions switch
 * on the kind a value holds and give a default for a missing one; the Parsed functions go through
 * TextForm first, so a missing value raises there. Texts are trimmed and must match as a whole.
 * The exception type tells the cause: ParamTypeError for a wrong kind, std::invalid_argument for
 * unreadable text, std::overflow_error for a number out of range.
 */
#include "sdk/bridge/ParamConvert.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/TextCompare.h"
#include "sdk/bridge/BridgeJson.h"

namespace Zendri::SDK {

namespace {

std::string_view Trim(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(space);
    // Without this exit substr would throw for a text of white space only.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Callers pass the untrimmed text, so the message shows the value as it came in.
[[noreturn]] void ThrowFormat(std::string_view text, const char* wanted) {
    throw std::invalid_argument("the text \"" + std::string(text) + "\" is not " + wanted);
}

[[noreturn]] void ThrowKind(const ParamValue& value, const char* wanted) {
    throw ParamTypeError(std::string("a ") + value.TypeName() + " cannot be read as " + wanted);
}

// A decimal integer with an optional sign, surrounded by white space at most.
int64_t ParseInteger(std::string_view text) {
    std::string_view digits = Trim(text);
    // from_chars accepts a minus but no plus, so " +42 " is cut to "42" first. "+-5" is refused,
    // since it would pass as -5 once the plus is gone.
    const bool plus = !digits.empty() && digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    if (digits.empty() || (plus && digits.front() == '-')) ThrowFormat(text, "an integer");
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Range comes before format here: "9223372036854775808", one above the maximum, reports an
    // overflow.
    if (ec == std::errc::result_out_of_range)
        throw std::overflow_error("the text \"" + std::string(text) + "\" does not fit 64 bits");
    if (ec != std::errc() || end != digits.data() + digits.size()) ThrowFormat(text, "an integer");
    return value;
}

// Only the two words count: the text "1" raises, although ReadFlag takes the number 1 as true.
bool ParseFlag(std::string_view text) {
    const std::string_view word = Trim(text);
    if (Orvel::SameName(word, "true")) return true;
    if (Orvel::SameName(word, "false")) return false;
    ThrowFormat(text, "\"true\" or \"false\"");
}

// Halves go to the even neighbour, as the platform's number conversions do.
int64_t RoundToInteger(double value) {
    // 2.5 becomes 2 and 3.5 becomes 4.
    const double rounded = std::nearbyint(value);  // the default mode rounds half to even
    // Written as a negated range so that NaN, which fails every comparison, is caught too. The
    // upper bound is exclusive because 2^63 is an exact double but one too large for int64_t;
    // -2^63 still fits. The cast below is undefined outside this range.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        throw std::overflow_error("the number " + TextForm(ParamValue(value)) +
                                  " is outside the 64-bit integer range");
    return static_cast<int64_t>(rounded);
}

// Only for the kinds Float and Double: any other kind would dereference a null pointer. Widening a
// float to double is exact.
double NumberOf(const ParamValue& value) {
    if (const float* f = value.Get<float>()) return *f;
    return *value.Get<double>();
}

}  // namespace

namespace detail {

void ThrowIntegerOverflow(int64_t value, int bits) {
    throw std::overflow_error("the number " + std::to_string(value) + " is outside the " +
                              std::to_string(bits) + "-bit integer range");
}

}  // namespace detail

int64_t ReadInt64(const ParamValue& value) {
    switch (value.kind()) {
        case ParamValue::Kind::Null:
            return 0;
        case ParamValue::Kind::Bool:
            return *value.Get<bool>() ? 1 : 0;
        case ParamValue::Kind::Int:
            return *value.Get<int64_t>();
        case ParamValue::Kind::UInt:
            // ParamValue's constructor uses this kind only above INT64_MAX, so no range test is
            // needed.
            throw std::overflow_error("the number " + std::to_string(*value.Get<uint64_t>()) +
                                      " is outside the 64-bit integer range");
        case ParamValue::Kind::Float:
        case ParamValue::Kind::Double:
            return RoundToInteger(NumberOf(value));
        case ParamValue::Kind::Text:
            return ParseInteger(*value.Get<std::string>());
        case ParamValue::Kind::List:
        case ParamValue::Kind::Table:
            break;
    }
    ThrowKind(value, "an integer");
}

double ReadDouble(const ParamValue& value) {
    switch (value.kind()) {
        case ParamValue::Kind::Null:
            return 0;
        case ParamValue::Kind::Bool:
            return *value.Get<bool>() ? 1 : 0;
        case ParamValue::Kind::Int:
            // Integers beyond 2^53 may lose their last digits: 9007199254740993 becomes
            // 9007199254740992.
            return static_cast<double>(*value.Get<int64_t>());
        case ParamValue::Kind::UInt:
            return static_cast<double>(*value.Get<uint64_t>());
        case ParamValue::Kind::Float:
        case ParamValue::Kind::Double:
            return NumberOf(value);
        case ParamValue::Kind::Text: {
            const std::string& text = *value.Get<std::string>();
            std::string_view number = Trim(text);
            const bool plus = !number.empty() && number.front() == '+';
            if (plus) number.remove_prefix(1);
            if (plus && !number.empty() && number.front() == '-') ThrowFormat(text, "a number");
            double result = 0;
            // Exponents are accepted, so "1e3" gives 1000, and the decimal sign is a point
            // whatever the locale.
            auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), result);
            // Format comes before range here, unlike in ParseInteger: "1e999" is an overflow, but
            // "1e999x" is a format error.
            if (number.empty() || ec == std::errc::invalid_argument ||
                end != number.data() + number.size())
                ThrowFormat(text, "a number");
            if (ec == std::errc::result_out_of_range)
                throw std::overflow_error("the text \"" + text + "\" is outside the double range");
            return result;
        }
        case ParamValue::Kind::List:
        case ParamValue::Kind::Table:
            break;
    }
    ThrowKind(value, "a number");
}

bool ReadFlag(const ParamValue& value) {
    switch (value.kind()) {
        case ParamValue::Kind::Null:
            return false;
        case ParamValue::Kind::Bool:
            return *value.Get<bool>();
        case ParamValue::Kind::Int:
            return *value.Get<int64_t>() != 0;
        case ParamValue::Kind::UInt:
            // This kind holds only values above INT64_MAX, so it cannot be zero.
            return true;
        case ParamValue::Kind::Float:
        case ParamValue::Kind::Double:
            // NaN differs from 0 and therefore reads as true.
            return NumberOf(value) != 0;
        case ParamValue::Kind::Text:
            return ParseFlag(*value.Get<std::string>());
        case ParamValue::Kind::List:
        case ParamValue::Kind::Table:
            break;
    }
    ThrowKind(value, "a flag");
}

std::string ReadText(const ParamValue& value) {
    // A missing value has to be answered here, because TextForm raises on it.
    if (value.IsNull()) return {};
    return TextForm(value);
}

std::string TextForm(const ParamValue& value) {
    switch (value.kind()) {
        case ParamValue::Kind::Null:
            throw ParamTypeError("the value is missing");
        case ParamValue::Kind::Bool:
            // The capitals do no harm to ParsedFlag, which ignores case.
            return *value.Get<bool>() ? "True" : "False";
        case ParamValue::Kind::Text:
            return *value.Get<std::string>();
        case ParamValue::Kind::Float:
        case ParamValue::Kind::Double: {
            const double number = NumberOf(value);
            // JSON has no form for NaN or the infinities, so they are spelled here and do not
            // reach the writer.
            if (std::isnan(number)) return "NaN";
            if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
            return BridgeJson::Write(value);
        }
        // Integers take their digits; lists and tables their compact JSON.
        default:
            return BridgeJson::Write(value);
    }
}

bool ParsedFlag(const ParamValue& value) {
    // Stricter than ReadFlag: the integer 1 becomes the text "1" and raises.
    return ParseFlag(TextForm(value));
}

int32_t ParsedInt(const ParamValue& value) {
    // Parsed in 64 bits first, so "3000000000" fails the 32-bit test with an overflow error. A
    // flag becomes "True" and raises, where ReadInt would give 1.
    const int64_t wide = ParseInteger(TextForm(value));
    if (wide < INT32_MIN || wide > INT32_MAX) detail::ThrowIntegerOverflow(wide, 32);
    return static_cast<int32_t>(wide);
}

const ParamTable* AsTable(const ParamValue& value) {
    // The pointer leads into the value and must not outlive it.
    return value.Get<ParamTable>();
}

}  // namespace Zendri::SDK
