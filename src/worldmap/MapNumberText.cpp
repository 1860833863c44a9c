#include "worldmap/MapNumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kDigits = 7;

void DropTrailingZeros(std::string& digits) {
    if (digits.find('.') == std::string::npos) return;
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
}

}  // namespace

std::string MapNumberText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Rounded to 7 digits first: the exponent after rounding decides the form.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", kDigits - 1, static_cast<double>(value));
    const std::string scientific = buffer;
    const size_t e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    if (exponent >= kDigits || exponent < -5) {
        std::string mantissa = scientific.substr(0, e);
        DropTrailingZeros(mantissa);
        std::snprintf(buffer, sizeof buffer, "E%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        return mantissa + buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.*f", kDigits - 1 - exponent,
                  static_cast<double>(value));
    std::string fixed = buffer;
    DropTrailingZeros(fixed);
    return fixed;
}
