#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Orvel::AddressableAssets {

// The CRC-32 (IEEE, as zip uses) that the content catalogue records per bundle.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

}  // namespace Orvel::AddressableAssets
