#include "engine/addressables/Crc32.h"

#include <zlib.h>

#include <algorithm>

namespace Orvel::AddressableAssets {

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
    // zlib takes its lengths as unsigned int: long spans go in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    uLong value = crc;
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kPiece);
        value = crc32(value, bytes.data(), static_cast<uInt>(n));
        bytes = bytes.subspan(n);
    }
    return static_cast<uint32_t>(value);
}

}  // namespace Orvel::AddressableAssets
