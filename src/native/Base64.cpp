/*
 * Converts raw bytes to padded Base64 text and back, with one alphabet string serving both ways:
 * encoding indexes it by six-bit value, decoding searches it for a character's position. Encoding
 * works in whole three-byte groups, while decoding shifts characters through a bit accumulator. A
 * decoding failure returns a reason with no bytes, even when some had already been decoded.
 */
#include "native/Base64.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Native {

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const uint32_t byte = k < n ? static_cast<unsigned char>(bytes[i + k]) : 0;
            group = group << 8 | byte;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // A group of n bytes yields n + 1 characters and the rest is "=": the single byte 0x4D
            // gives the group 0x4D0000, hence "TQ==".
            text.push_back(k <= n ? kBase64Alphabet[(group >> (18 - 6 * k)) & 63] : '=');
        }
    }
    return text;
}

DecodedBytes Base64Decode(std::string_view text) {
    // For empty or all-"=" text the search returns npos, and adding 1 wraps that to 0, so there is
    // no data to read.
    const std::size_t dataEnd = text.find_last_not_of('=') + 1;
    const std::size_t padding = text.size() - dataEnd;
    if (padding > 2 || (padding > 0 && text.size() % 4 != 0)) return {{}, "bad padding"};
    DecodedBytes out;
    out.bytes.reserve(dataEnd / 4 * 3 + 2);
    uint32_t bits = 0;
    int pending = 0;
    for (std::size_t i = 0; i < dataEnd; ++i) {
        const std::size_t value = kBase64Alphabet.find(text[i]);
        if (value == std::string_view::npos) return {{}, "invalid character"};
        bits = bits << 6 | static_cast<uint32_t>(value);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            // The cast keeps the low eight bits; bits left above them belong to bytes already
            // written.
            out.bytes.push_back(static_cast<char>(bits >> pending));
        }
    }
    // A lone character in the last group carries fewer than eight bits.
    if (dataEnd % 4 == 1) return {{}, "truncated input"};
    return out;
}

}  // namespace Native
