#pragma once
// XXTEA (corrected Block TEA, Wheeler and Needham 1998): the block cipher
// behind the script codec's keystream and the "xxtea" script module.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Native::Xxtea {

using Key = std::array<uint32_t, 4>;

// The key from its byte form: 16 bytes read as four little-endian words;
// shorter texts are padded with zero bytes, longer ones truncated.
Key KeyFromBytes(std::string_view bytes);

// Encrypts or decrypts a block of at least two words in place. Blocks of
// fewer than two words are left as they are: XXTEA is undefined on them.
void EncryptBlock(std::span<uint32_t> block, const Key& key);
void DecryptBlock(std::span<uint32_t> block, const Key& key);

// Byte-string form with the usual length word. The text is read as
// little-endian words, zero-padded to a whole word, and one more word holding
// the text's byte length is appended before the whole array is encrypted as
// one block, so the result is 4 * (ceil(n / 4) + 1) bytes. The empty text
// maps to the empty text both ways.
std::string Encrypt(std::string_view text, const Key& key);

enum class DecryptError { None, BadLength, BadKeyOrData };

struct DecryptResult {
    std::optional<std::string> text;
    DecryptError error = DecryptError::None;
};

// Undoes Encrypt. Data whose length is not a multiple of four or is shorter
// than two words, or whose length word does not fit the data (wrong key or
// damaged data), gives no text and the reason.
DecryptResult Decrypt(std::string_view data, const Key& key);

}  // namespace Native::Xxtea
