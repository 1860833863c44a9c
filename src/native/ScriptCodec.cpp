/*
 * XORs script bytes in place with a keystream computed from a key and a block counter. Apply
 * starts the counter at 0 on every call, so a script has to be passed whole, not in pieces.
 */
#include "native/ScriptCodec.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>

namespace Native {
namespace {

constexpr std::size_t kBlockBytes = 16;

std::array<uint8_t, kBlockBytes> KeystreamBlock(uint64_t counter, const Xxtea::Key& key) {
    std::array<uint32_t, 4> block = {static_cast<uint32_t>(counter),
                                     static_cast<uint32_t>(counter >> 32), 0, 0};
    Xxtea::EncryptBlock(block, key);
    std::array<uint8_t, kBlockBytes> bytes{};
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
        // Shifts fix the byte order on any host: the word 0x04030201 gives 1, 2, 3, 4.
        bytes[i] = static_cast<uint8_t>(block[i / 4] >> (8 * (i % 4)));
    }
    return bytes;
}

}  // namespace

Xxtea::Key ScriptCodec::DeriveKey(std::string_view keyText) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size(), digest);
    return Xxtea::KeyFromBytes(
        std::string_view(reinterpret_cast<const char*>(digest), kBlockBytes));
}

void ScriptCodec::Apply(uint8_t* data, std::size_t length) const {
    for (std::size_t done = 0, counter = 0; done < length; done += kBlockBytes, ++counter) {
        const auto keystream = KeystreamBlock(counter, key_);
        // The last block may be short: for length 20 the second pass has n = 4.
        const std::size_t n = std::min(kBlockBytes, length - done);
        for (std::size_t i = 0; i < n; ++i) data[done + i] ^= keystream[i];
    }
}

}  // namespace Native
