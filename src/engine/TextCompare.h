#pragma once
// Names that protocols compare without regard to case (header names,
// encoding names). Only the ASCII letters fold: a byte of UTF-8 text matches
// nothing but itself.
#include <cstddef>
#include <string_view>

namespace Orvel {

constexpr bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace Orvel
