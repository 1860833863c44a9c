#pragma once

#include <string>
#include <string_view>

namespace MapUI::Utf16Text {

// UTF-8 to UTF-16 units. Each maximal invalid subsequence (a stray
// continuation byte, a truncated or overlong sequence, an encoded surrogate,
// a value above U+10FFFF) becomes one U+FFFD; NUL bytes stay NUL units.
std::u16string FromUtf8(std::string_view utf8);

}  // namespace MapUI::Utf16Text
