#pragma once

#include <string>
#include <string_view>

namespace MapUI::Utf16Text {

// UTF-8 to UTF-16 units. Each maximal invalid subsequence (a stray
// continuation byte, a truncated or overlong sequence, an encoded surrogate,
// a value above U+10FFFF) becomes one U+FFFD; NUL bytes stay NUL units.
std::u16string FromUtf8(std::string_view utf8);
// UTF-16 units back to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

}  // namespace MapUI::Utf16Text
