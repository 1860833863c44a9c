#pragma once
#include <string>
#include <string_view>

// The chat's plain-text form of a message: each pictograph code point of the
// chat's list becomes "[emoji]", one mark per code point (a flag of two
// regional indicators gives two marks). Joiners, variation selectors, skin
// tones and every other code point stay as they are, and so does every byte
// that is not part of a valid UTF-8 sequence (overlong forms, encoded
// surrogates and code points above U+10FFFF included).
namespace EmojiReplace {

// True for a code point that the chat shows as "[emoji]".
bool IsReplaced(char32_t codePoint);

// One pass over the bytes; the only allocation is the result's.
std::string Replace(std::string_view text);

}  // namespace EmojiReplace
