/*
 * Turns byte strings into arrays of 32-bit little-endian words, runs the XXTEA rounds over the
 * whole array in place, and turns the words back into bytes. Encrypt puts a length word behind the
 * data before the rounds; Decrypt reads it after undoing them, to cut the padding and to detect a
 * wrong key. Both directions share Mix and Rounds, so a change to either function changes the
 * format of data already encrypted.
 */
#include "native/Xxtea.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Native::Xxtea {
namespace {

constexpr uint32_t kDelta = 0x9e3779b9u;

uint32_t Mix(uint32_t sum, uint32_t y, uint32_t z, std::size_t p, uint32_t e, const Key& key) {
    // Both p & 3 and e lie in 0..3, so their XOR is a valid key index too.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

uint32_t Rounds(std::size_t n) {
    // Short blocks get more rounds: 2 words give 6 + 26 = 32, 53 words or more give 6. The callers
    // turn away n < 2 first, which also rules out division by zero.
    return static_cast<uint32_t>(6 + 52 / n);
}

uint32_t LoadLittle(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void StoreLittle(uint32_t word, char* p) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(word >> (8 * i));
}

// Words of `bytes`, the last one zero-padded.
std::vector<uint32_t> ToWords(std::string_view bytes, std::size_t extraWords) {
    std::vector<uint32_t> words((bytes.size() + 3) / 4 + extraWords, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast to unsigned char, a byte from 0x80 up could sign-extend and set the
        // bits of its neighbours.
        words[i / 4] |= uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * (i % 4));
    }
    return words;
}

std::string ToBytes(std::span<const uint32_t> words, std::size_t length) {
    std::string bytes(words.size() * 4, '\0');
    for (std::size_t i = 0; i < words.size(); ++i) StoreLittle(words[i], bytes.data() + 4 * i);
    bytes.resize(length);
    return bytes;
}

}  // namespace

Key KeyFromBytes(std::string_view bytes) {
    unsigned char padded[16] = {};
    std::memcpy(padded, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof padded));
    return {LoadLittle(padded), LoadLittle(padded + 4), LoadLittle(padded + 8),
            LoadLittle(padded + 12)};
}

void EncryptBlock(std::span<uint32_t> v, const Key& key) {
    const std::size_t n = v.size();
    if (n < 2) return;
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    for (uint32_t round = Rounds(n); round > 0; --round) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        for (std::size_t p = 0; p < n; ++p) {
            const uint32_t y = v[(p + 1) % n];
            // z carries the word just written into the next step. At the last p, y wraps round to
            // v[0], which this round has already changed.
            z = v[p] += Mix(sum, y, z, p, e, key);
        }
    }
}

void DecryptBlock(std::span<uint32_t> v, const Key& key) {
    const std::size_t n = v.size();
    if (n < 2) return;
    const uint32_t rounds = Rounds(n);
    // Starts at the sum encryption ended with; the product wraps modulo 2^32 just as the repeated
    // additions do.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    for (uint32_t round = rounds; round > 0; --round) {
        const uint32_t e = (sum >> 2) & 3;
        // Words are undone from last to first, so v[p - 1] still holds the value encryption mixed
        // in, and y holds the word after p, already restored except at the first step.
        for (std::size_t p = n; p-- > 0;) {
            const uint32_t z = v[(p + n - 1) % n];
            y = v[p] -= Mix(sum, y, z, p, e, key);
        }
        sum -= kDelta;
    }
}

std::string Encrypt(std::string_view text, const Key& key) {
    if (text.empty()) return {};
    std::vector<uint32_t> words = ToWords(text, 1);
    words.back() = static_cast<uint32_t>(text.size());
    EncryptBlock(words, key);
    return ToBytes(words, words.size() * 4);
}

DecryptResult Decrypt(std::string_view data, const Key& key) {
    if (data.empty()) return {std::string{}};
    if (data.size() % 4 != 0 || data.size() < 8) return {std::nullopt, DecryptError::BadLength};
    std::vector<uint32_t> words = ToWords(data, 0);
    DecryptBlock(words, key);
    // The padding is 0..3 bytes, so the stored length lies within the last
    // data word; anything else means the key or the data is wrong.
    const std::size_t capacity = (words.size() - 1) * 4;
    const std::size_t length = words.back();
    // With three words the capacity is 8, so lengths 5 to 8 pass. Adding 4 to the length avoids an
    // unsigned subtraction.
    if (length > capacity || length + 4 <= capacity) {
        return {std::nullopt, DecryptError::BadKeyOrData};
    }
    return {ToBytes(std::span(words).first(words.size() - 1), length)};
}

}  // namespace Native::Xxtea
