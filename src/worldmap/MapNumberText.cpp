#include "worldmap/MapNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr int kDigits = 7;

// Digits with a decimal point lose their trailing zeros, and the point when
// nothing follows it.
std::string_view WithoutTrailingZeros(std::string_view digits) {
    if (digits.find('.') == std::string_view::npos) return digits;
    while (digits.back() == '0') digits.remove_suffix(1);
    if (digits.back() == '.') digits.remove_suffix(1);
    return digits;
}

}  // namespace

std::string MapNumberText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    const double v = value;
    // Rounded to 7 digits first: the exponent after rounding decides the large
    // form ("1.234568e+08").
    char buffer[64];
    const char* end =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, kDigits - 1)
            .ptr;
    const std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
    const size_t e = scientific.find('e');
    int exponent = 0;  // to_chars writes no terminator: parse within the text
    const char* digits = buffer + e + 1;
    if (*digits == '+') ++digits;
    std::from_chars(digits, end, exponent);
    // Below 0.00001 is decided on the value itself: 0.00001f lies just under
    // it and rounds up to 1.000000e-05.
    const bool tiny = value != 0 && std::fabs(v) < 0.00001;
    if (exponent >= kDigits || tiny) {
        std::string text(WithoutTrailingZeros(scientific.substr(0, e)));
        const int magnitude = std::abs(exponent);
        text += exponent < 0 ? "E-" : "E+";
        if (magnitude < 10) text += '0';
        return text + std::to_string(magnitude);
    }
    end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed,
                        kDigits - 1 - exponent)
              .ptr;
    return std::string(WithoutTrailingZeros({buffer, static_cast<size_t>(end - buffer)}));
}
