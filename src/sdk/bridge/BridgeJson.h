#pragma once
// The bridge's own JSON: what crosses to the platform side and back.
//
// Writing is compact, with no white space. Texts escape `"` `\` and the five
// short control escapes; every other UTF-16 unit outside 32..126 (each half
// of a surrogate pair on its own) is written as \u with four lower-case hex
// digits, so all text outside printable ASCII reaches the platform escaped.
// Integers are plain digits; doubles and floats take their shortest
// round-trip form ("0.5", "1E+20", "1E-05"); NaN and the infinities are
// written as null so the output is always valid JSON.
//
// Reading: objects become parameter tables (a repeated key keeps its last
// value), arrays lists; a number with ".", "e" or "E" is a double, any other
// an integer. Malformed input reads as nothing, never as a half-filled
// table; one complete value followed by other text (a NUL, a second line)
// reads as that value, with a warning in the log. An integer that does not
// fit 64 bits is a JsonError rather than a silent 0.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sdk/bridge/ParamTable.h"

namespace Zendri::SDK {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BridgeJson {
public:
    BridgeJson() = delete;

    static std::string Write(const ParamValue& value);
    // Appends to `out`, so a caller can reuse one buffer.
    static void Write(const ParamValue& value, std::string& out);

    // Nothing for malformed input (nesting deeper than MaxDepth included);
    // JsonError for an integer beyond 64 bits. Text after a complete value
    // is left out, with one warning line.
    static ParamValue Read(std::string_view text);
    // The same, telling the failure: false with `error` set for malformed
    // input as for an integer beyond 64 bits. `wholeText`, when given, tells
    // whether the value took the whole text (nothing but space after it).
    static bool TryRead(std::string_view text, ParamValue& out, std::string& error,
                        bool* wholeText = nullptr);

    // Two spaces per level, `"key": value`, text outside ASCII left as UTF-8:
    // the readable form of the bridge's log and of the SDK's data records.
    static std::string WriteIndented(const ParamValue& value);
    // Compact like Write, text outside ASCII left as UTF-8 as in the readable
    // form: for a record that a request carries as text and so escapes again.
    static std::string WriteUtf8(const ParamValue& value);

    static constexpr std::size_t MaxDepth = 256;
};

}  // namespace Zendri::SDK
