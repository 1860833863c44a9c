#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvel {

// Strict UTF-8 to code points, for files that must be well formed: false (and
// `out` left partly filled) on a stray or missing continuation byte, a
// truncated or overlong sequence, an encoded surrogate or a value above
// U+10FFFF.
bool DecodeUtf8CodePoints(std::string_view text, std::vector<uint32_t>& out);

// Appends one code point (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);

}  // namespace Orvel
