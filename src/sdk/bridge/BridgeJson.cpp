/*
 * Converts bridge values to JSON text and back. A Writer walks a ParamValue recursively and
 * appends to the caller's string, either compact or indented, with non-ASCII text kept as UTF-8 or
 * escaped. A Reader moves a single position through the text by recursive descent; a failing step
 * records its kind and message and returns false, which its callers pass straight up. Malformed
 * text and integers beyond 64 bits are told apart because Read returns null for the first and
 * throws for the second, while TryRead returns false for both.
 */
#include "sdk/bridge/BridgeJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/Debug.h"
#include "engine/text/Utf8CodePoints.h"

namespace Zendri::SDK {

namespace {

// ---- writing ---------------------------------------------------------------

constexpr char kHex[] = "0123456789abcdef";

void AppendUnitEscape(std::string& out, uint32_t unit) {
    const char escaped[6] = {'\\',
                             'u',
                             kHex[(unit >> 12) & 0xF],
                             kHex[(unit >> 8) & 0xF],
                             kHex[(unit >> 4) & 0xF],
                             kHex[unit & 0xF]};
    out.append(escaped, sizeof escaped);
}

constexpr uint32_t kReplacement = 0xFFFD;

// One code point from UTF-8 at text[i]; bytes that are not valid UTF-8 (the
// platform side only knows UTF-16) each become U+FFFD.
uint32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    // The cast to unsigned matters: a plain char may be signed, and bytes from 0x80 up would then
    // sign-extend and spoil the comparisons and shifts.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // The lead byte gives the sequence length, its payload bits and the smallest code point
        // that needs this length. For E2 82 AC the payload starts as 2 and grows to 0x82, then to
        // 0x20AC.
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // A sequence cut off by the end of the text counts as invalid. Only the lead byte is skipped,
    // so the bytes after it are looked at again on their own.
    if (i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        // Moving on by one byte keeps a valid character that follows a broken sequence: E2 82 41
        // gives two replacement characters and then the letter A.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values above the Unicode range and encoded surrogates. C0 80, for
    // example, decodes to 0, which is below the minimum of 0x80 for two bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

// Characters that can be copied into JSON text unchanged. DEL (127) is left out, so it gets
// escaped like the control characters below 32.
bool IsPlain(unsigned char c) {
    return c >= 32 && c <= 126 && c != '"' && c != '\\';
}

// `rawUnicode`: the readable form keeps text outside ASCII as UTF-8.
void WriteText(std::string_view text, std::string& out, bool rawUnicode) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain stretches are copied in one piece. Each turn of the outer loop then handles at
        // most one special character, and each branch moves i forward, so the loop ends.
        std::size_t run = i;
        while (run < text.size() && IsPlain(static_cast<unsigned char>(text[run]))) ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i == text.size()) break;
        const char c = text[i];
        switch (c) {
            case '"':
                out += "\\\"";
                ++i;
                continue;
            case '\\':
                out += "\\\\";
                ++i;
                continue;
            case '\b':
                out += "\\b";
                ++i;
                continue;
            case '\f':
                out += "\\f";
                ++i;
                continue;
            case '\n':
                out += "\\n";
                ++i;
                continue;
            case '\r':
                out += "\\r";
                ++i;
                continue;
            case '\t':
                out += "\\t";
                ++i;
                continue;
            default:
                break;
        }
        const uint32_t cp = DecodeUtf8(text, i);
        // The limit of 0x80 keeps control characters and DEL escaped in the readable form too;
        // there only text outside ASCII is written raw.
        if (rawUnicode && cp >= 0x80) {
            Orvel::AppendUtf8(out, cp);
        } else if (cp < 0x10000) {
            AppendUnitEscape(out, cp);
        } else {
            // Code points above 0xFFFF need a surrogate pair. For U+1F600, v is 0xF600; its upper
            // bits give 0xD83D and its lower ten bits 0xDE00.
            const uint32_t v = cp - 0x10000;
            AppendUnitEscape(out, 0xD800 + (v >> 10));
            AppendUnitEscape(out, 0xDC00 + (v & 0x3FF));
        }
    }
    out += '"';
}

template <class I>
void WriteInteger(I value, std::string& out) {
    // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20
    // characters, so the conversion cannot run out of room.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

// The shortest digits that read back to the same number, laid out as the
// platform's general number format does: plain digits while the decimal
// exponent stays within the type's precision (15 for doubles, 7 for floats,
// or the digit count when longer) and above -5; else d.dddE+XX.
template <class F>
void WriteRoundTrip(F value, int precision, std::string& out) {
    // JSON has no notation for infinity or NaN, so these become null and do not read back as
    // numbers.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
    // The sign is written at once and removed, so the layout code below works on the digits alone.
    // Negative zero keeps its sign and comes out as -0.
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const std::size_t ePos = sci.find('e');
    std::string digits;
    // Dropping the point leaves the bare significant digits: 1.2345e+02 gives "12345" with
    // exponent 2.
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits += c;
    int exponent = 0;
    const std::string_view expText = sci.substr(ePos + 1);
    // std::from_chars does not accept a leading plus sign, which the scientific form writes for
    // exponents of zero and above, so it is stepped over.
    std::from_chars(expText.data() + (expText.front() == '+' ? 1 : 0),
                    expText.data() + expText.size(), exponent);
    const int count = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    // For doubles, 1e14 has point 15 and is written as 100000000000000, while 1e15 has point 16
    // and becomes 1E+15. At the small end 0.0001 has point -3 and stays plain, while 0.00001 has
    // point -4 and becomes 1E-05.
    if (point > std::max(count, precision) || point < -3) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        // The exponent has at least two digits, so a single one gets a leading zero.
        if (magnitude < 10) out += '0';
        WriteInteger(magnitude, out);
    } else if (point <= 0) {
        // Here -point is the number of zeros between the decimal point and the first digit: 0.0001
        // has point -3 and gets three.
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= count) {
        // A whole number gets no ".0", so the double 5.0 is written as 5 and reads back as an
        // integer value, not a double.
        out += digits;
        out.append(static_cast<std::size_t>(point - count), '0');
    } else {
        // The point falls inside the digits: "12345" with point 3 becomes 123.45.
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    }
}

// Appends to a string it only refers to, which must outlive the writer and is never cleared here.
// The depth passed along serves the indentation alone; it puts no limit on nesting.
class Writer {
public:
    Writer(std::string& out, bool indented, bool rawUnicode)
        : out_(out), indented_(indented), rawUnicode_(rawUnicode) {}

    void Value(const ParamValue& value, int depth) {
        switch (value.kind()) {
            case ParamValue::Kind::Null:
                out_ += "null";
                return;
            case ParamValue::Kind::Bool:
                out_ += *value.Get<bool>() ? "true" : "false";
                return;
            case ParamValue::Kind::Int:
                WriteInteger(*value.Get<int64_t>(), out_);
                return;
            case ParamValue::Kind::UInt:
                WriteInteger(*value.Get<uint64_t>(), out_);
                return;
            case ParamValue::Kind::Float:
                // A float is formatted as a float, not widened first: 0.1f gives 0.1, whereas the
                // widened double would show the extra digits of its binary value.
                WriteRoundTrip(*value.Get<float>(), 7, out_);
                return;
            case ParamValue::Kind::Double:
                WriteRoundTrip(*value.Get<double>(), 15, out_);
                return;
            case ParamValue::Kind::Text:
                WriteText(*value.Get<std::string>(), out_, rawUnicode_);
                return;
            case ParamValue::Kind::List:
                List(*value.Get<ParamList>(), depth);
                return;
            case ParamValue::Kind::Table:
                Table(*value.Get<ParamTable>(), depth);
                return;
        }
    }

private:
    void List(const ParamList& list, int depth) {
        out_ += '[';
        bool first = true;
        for (const ParamValue& item : list) {
            Separator(first, depth + 1);
            Value(item, depth + 1);
        }
        Close(first, depth, ']');
    }

    void Table(const ParamTable& table, int depth) {
        out_ += '{';
        bool first = true;
        for (const auto& entry : table) {
            Separator(first, depth + 1);
            WriteText(entry.key, out_, rawUnicode_);
            out_ += indented_ ? ": " : ":";
            Value(entry.value, depth + 1);
        }
        Close(first, depth, '}');
    }

    // Puts a comma before every item but the first, then starts the item's line. Because this
    // clears the flag, a flag still set at the end tells Close that the container was empty.
    void Separator(bool& first, int depth) {
        if (!first) out_ += ',';
        first = false;
        NewLine(depth);
    }
    // An empty list or table stays "[]" / "{}" in either form.
    void Close(bool empty, int depth, char bracket) {
        if (!empty) NewLine(depth);
        out_ += bracket;
    }
    void NewLine(int depth) {
        if (!indented_) return;
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    std::string& out_;
    bool indented_;
    bool rawUnicode_;
};

// ---- reading ---------------------------------------------------------------

enum class Failure { None, Malformed, Overflow };

// Decimal exponent of the leading digit of a number text ("123.4" -> 2,
// "0.001" -> -3, "5e400" -> 400): tells an overflow from an underflow.
long long LeadingExponent(std::string_view number) {
    // Used only when std::from_chars reports a number out of range, since that result does not say
    // in which direction.
    long long exponent = 0;
    const std::size_t ePos = number.find_first_of("eE");
    if (ePos != std::string_view::npos) {
        const std::string_view e = number.substr(ePos + 1);
        const bool negative = !e.empty() && e.front() == '-';
        for (char c : e) {
            if (c < '0' || c > '9') continue;
            // The cap keeps the sum from overflowing on an absurdly long exponent. One billion is
            // still far outside the range of a double, so the verdict stays the same for ordinary
            // mantissas.
            exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
        }
        if (negative) exponent = -exponent;
        number = number.substr(0, ePos);
    }
    const std::size_t dot = number.find('.');
    const std::string_view whole = number.substr(0, dot);
    // Skips the sign and leading zeros. For "123.4" three digits remain, which gives exponent 2
    // before any written exponent is added.
    const std::size_t firstNonZero = whole.find_first_not_of("-0");
    if (firstNonZero != std::string_view::npos)
        return exponent + static_cast<long long>(whole.size() - firstNonZero) - 1;
    // A number with only zeros has no leading digit; the lowest value makes sure it is never taken
    // for an overflow.
    if (dot == std::string_view::npos) return std::numeric_limits<long long>::min();
    const std::string_view fraction = number.substr(dot + 1);
    const std::size_t firstDigit = fraction.find_first_not_of('0');
    if (firstDigit == std::string_view::npos) return std::numeric_limits<long long>::min();
    return exponent - static_cast<long long>(firstDigit) - 1;
}

// Works on a view, so the text must stay alive while the reader is in use. One reader parses one
// document, because position and failure state are not reset.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    Failure Document(ParamValue& out) {
        SkipSpace();
        if (!Value(out, 0)) return failure_;
        // The end of the value is noted before blanks are skipped, so whitespace alone does not
        // count as leftover. For "1 x" the leftover starts at offset 1 and is two bytes long.
        const std::size_t end = pos_;
        SkipSpace();
        if (pos_ != text_.size()) trailing_ = end;
        return failure_;
    }
    const std::string& error() const { return error_; }
    bool HadTrailingText() const { return trailing_ != std::string_view::npos; }

    // A platform side may pad a reply (a NUL, a second line): the value
    // stands, and the log tells what was left over. The leftover itself is
    // not printed, since replies can carry credentials.
    void WarnAboutTrailingText() const {
        if (trailing_ == std::string_view::npos) return;
        Orvel::Debug::LogWarning("bridge JSON: " + std::to_string(text_.size() - trailing_) +
                                 " bytes of other text after the value at offset " +
                                 std::to_string(trailing_) + " ignored");
    }

private:
    bool Value(ParamValue& out, std::size_t depth) {
        if (pos_ >= text_.size()) return Fail("unexpected end of text");
        switch (text_[pos_]) {
            case '{':
                return Object(out, depth + 1);
            case '[':
                return Array(out, depth + 1);
            case '"': {
                std::string text;
                if (!String(text)) return false;
                out = ParamValue(std::move(text));
                return true;
            }
            case 't':
                return Word("true", ParamValue(true), out);
            case 'f':
                return Word("false", ParamValue(false), out);
            case 'n':
                return Word("null", ParamValue(), out);
            default:
                return Number(out);
        }
    }

    bool Object(ParamValue& out, std::size_t depth) {
        // The outermost container has depth 1, so MaxDepth levels are accepted. The limit stops
        // hostile or broken nesting from using up the call stack, since each level is a recursive
        // call.
        if (depth > BridgeJson::MaxDepth) return Fail("nesting too deep");
        ++pos_;
        ParamTable table;
        SkipSpace();
        if (Peek('}')) {
            ++pos_;
            out = ParamValue(std::move(table));
            return true;
        }
        for (;;) {
            SkipSpace();
            // This check also runs after a comma, so a trailing comma as in {"a":1,} is an error.
            if (!Peek('"')) return Fail("expected a key");
            std::string key;
            if (!String(key)) return false;
            SkipSpace();
            if (!Peek(':')) return Fail("expected ':'");
            ++pos_;
            SkipSpace();
            ParamValue value;
            if (!Value(value, depth)) return false;
            table.Set(key, std::move(value));
            SkipSpace();
            if (Peek(',')) {
                ++pos_;
                continue;
            }
            if (Peek('}')) {
                ++pos_;
                // The result is stored only once the closing brace is found; a table that breaks
                // off halfway never reaches the caller.
                out = ParamValue(std::move(table));
                return true;
            }
            return Fail("expected ',' or '}'");
        }
    }

    bool Array(ParamValue& out, std::size_t depth) {
        if (depth > BridgeJson::MaxDepth) return Fail("nesting too deep");
        ++pos_;
        ParamList list;
        SkipSpace();
        if (Peek(']')) {
            ++pos_;
            out = ParamValue(std::move(list));
            return true;
        }
        for (;;) {
            SkipSpace();
            // The item is parsed straight into its new slot. The reference stays good because a
            // nested array fills its own list, not this one. After a trailing comma the closing
            // bracket fails here as an unexpected character.
            if (!Value(list.emplace_back(), depth)) return false;
            SkipSpace();
            if (Peek(',')) {
                ++pos_;
                continue;
            }
            if (Peek(']')) {
                ++pos_;
                out = ParamValue(std::move(list));
                return true;
            }
            return Fail("expected ',' or ']'");
        }
    }

    bool String(std::string& out) {
        ++pos_;  // the opening quote
        for (;;) {
            // Everything up to the next quote or backslash is copied as it stands, with no check
            // of its encoding or for raw control characters.
            const std::size_t stop = text_.find_first_of("\"\\", pos_);
            if (stop == std::string_view::npos) return Fail("unterminated text");
            out.append(text_.data() + pos_, stop - pos_);
            pos_ = stop + 1;
            if (text_[stop] == '"') return true;
            if (!Escape(out)) return false;
        }
    }

    bool Escape(std::string& out) {
        if (pos_ >= text_.size()) return Fail("unterminated escape");
        // The character is consumed before it is judged, so the offset in an "unknown escape"
        // message points just behind it.
        const char c = text_[pos_++];
        switch (c) {
            case '"':
                out += '"';
                return true;
            case '\\':
                out += '\\';
                return true;
            case '/':
                out += '/';
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                return UnicodeEscape(out);
            default:
                return Fail("unknown escape");
        }
    }

    // A surrogate pair becomes one code point; a lone half, which UTF-8
    // cannot carry, becomes U+FFFD.
    bool UnicodeEscape(std::string& out) {
        uint32_t unit = 0;
        if (!Hex4(unit)) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const std::size_t save = pos_;
            pos_ += 2;
            uint32_t low = 0;
            if (!Hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                Orvel::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
            pos_ = save;  // the next escape stands on its own
        }
        Orvel::AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
        return true;
    }

    // Shifts four digits into the unit, so it has to come in as 0. Upper and lower case are both
    // accepted.
    bool Hex4(uint32_t& unit) {
        if (pos_ + 4 > text_.size()) return Fail("short \\u escape");
        for (int k = 0; k < 4; ++k) {
            const char c = text_[pos_++];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return Fail("bad \\u escape");
        }
        return true;
    }

    // Checks the JSON grammar first and converts afterwards, so the conversion only sees
    // well-formed text. A point or an exponent makes the value a double even when it is whole: 1e2
    // and 1.0 are doubles, 1 is an integer.
    bool Number(ParamValue& out) {
        const std::size_t start = pos_;
        bool isDouble = false;
        if (Peek('-')) ++pos_;
        // After a leading zero no more digits are taken, so "01" stops at the 1 and is rejected by
        // the WordGoesOn check below.
        if (Peek('0')) {
            ++pos_;
        } else if (!Digits()) {
            return Fail("unexpected character");
        }
        if (Peek('.')) {
            ++pos_;
            isDouble = true;
            if (!Digits()) return Fail("expected digits after '.'");
        }
        if (Peek('e') || Peek('E')) {
            ++pos_;
            isDouble = true;
            if (Peek('+') || Peek('-')) ++pos_;
            if (!Digits()) return Fail("expected exponent digits");
        }
        if (WordGoesOn()) return Fail("unexpected character in a number");
        const std::string_view number = text_.substr(start, pos_ - start);
        return isDouble ? ReadDouble(number, out) : ReadInteger(number, out);
    }

    bool ReadInteger(std::string_view number, ParamValue& out) {
        int64_t value = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        (void)end;
        // The range is that of int64_t, so 9223372036854775808 already fails. The failure is set
        // directly because Fail would mark it as malformed, and Read treats the two kinds
        // differently.
        if (ec == std::errc::result_out_of_range) {
            failure_ = Failure::Overflow;
            error_ = "integer " + std::string(number) + " does not fit 64 bits";
            return false;
        }
        out = ParamValue(value);
        return true;
    }

    bool ReadDouble(std::string_view number, ParamValue& out) {
        double value = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        (void)end;
        // A double out of range is not an error: 1e400 becomes infinity and 1e-400 becomes zero,
        // each with the sign of the text. std::from_chars leaves the value untouched in this case,
        // so it is set here.
        if (ec == std::errc::result_out_of_range) {
            const bool negative = number.front() == '-';
            const bool huge = LeadingExponent(number) > 0;
            value = huge ? std::numeric_limits<double>::infinity() : 0.0;
            if (negative) value = -value;
        }
        out = ParamValue(value);
        return true;
    }

    // Returns false when there is no digit at all, which is how "-", "1." and "1e" are turned
    // down.
    bool Digits() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        return pos_ > start;
    }

    bool Word(std::string_view word, ParamValue value, ParamValue& out) {
        if (text_.substr(pos_, word.size()) != word) return Fail("unexpected character");
        pos_ += word.size();
        if (WordGoesOn()) return Fail("unexpected character");
        out = std::move(value);
        return true;
    }

    // "01", "12abc" and "nulll" are broken values, not a value and other
    // text: a number or a word ends where no letter, digit or sign follows.
    bool WordGoesOn() const {
        if (pos_ >= text_.size()) return false;
        const char c = text_[pos_];
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '_' || c == '.' || c == '+' || c == '-';
    }

    bool Peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    void SkipSpace() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            ++pos_;
        }
    }

    // Always false, so a parse step can end with `return Fail(...)`.
    bool Fail(const char* what) {
        failure_ = Failure::Malformed;
        error_ = std::string(what) + " at offset " + std::to_string(pos_);
        return false;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t trailing_ = std::string_view::npos;  // where the text after the value starts
    Failure failure_ = Failure::None;
    std::string error_;
};

}  // namespace

std::string BridgeJson::Write(const ParamValue& value) {
    std::string out;
    Write(value, out);
    return out;
}

// Appends to whatever the string already holds, so a caller can build a larger message around the
// value.
void BridgeJson::Write(const ParamValue& value, std::string& out) {
    Writer(out, false, false).Value(value, 0);
}

std::string BridgeJson::WriteIndented(const ParamValue& value) {
    std::string out;
    Writer(out, true, true).Value(value, 0);
    return out;
}

std::string BridgeJson::WriteUtf8(const ParamValue& value) {
    std::string out;
    Writer(out, false, true).Value(value, 0);
    return out;
}

bool BridgeJson::TryRead(std::string_view text, ParamValue& out, std::string& error,
                         bool* wholeText) {
    Reader reader(text);
    // Parsing into a local value leaves the caller's output untouched on failure. The wholeText
    // flag is likewise set only on success, so it must not be read after a false return.
    ParamValue value;
    if (reader.Document(value) != Failure::None) {
        error = reader.error();
        return false;
    }
    reader.WarnAboutTrailingText();
    if (wholeText) *wholeText = !reader.HadTrailingText();
    out = std::move(value);
    return true;
}

ParamValue BridgeJson::Read(std::string_view text) {
    Reader reader(text);
    ParamValue value;
    switch (reader.Document(value)) {
        case Failure::None:
            reader.WarnAboutTrailingText();
            return value;
        case Failure::Malformed:
            // Null also stands for a literal null in the text; a caller that must tell the two
            // apart needs TryRead.
            return ParamValue();
        case Failure::Overflow:
            // Well-formed text with an integer that does not fit is raised as an exception, so the
            // lost number cannot pass for an absent value.
            throw JsonError(reader.error());
    }
    return ParamValue();
}

}  // namespace Zendri::SDK
