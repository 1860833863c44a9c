#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/").
//
//     std::string text = Native::Base64Encode(bytes);          // padded with "="
//     Native::DecodedBytes d = Native::Base64Decode(text);
//     if (d.error) ...                                         // why it did not decode
//
// Decoding takes the trailing "=" padding as optional, but padding that is
// present must complete the last group; any character outside the alphabet
// (white space included) fails.
#include <string>
#include <string_view>

namespace Native {

// Decoded bytes, or the reason they could not be decoded.
struct DecodedBytes {
    std::string bytes;
    const char* error = nullptr;
};

std::string Base64Encode(std::string_view bytes);
DecodedBytes Base64Decode(std::string_view text);

}  // namespace Native
