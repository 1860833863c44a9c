/*
 * Opens bundles as zip archives, from memory after a CRC match or directly from the path when
 * there is no CRC to compare.
 */
#include "engine/addressables/BundleFile.h"

#include <utility>
#include <vector>

#include "engine/addressables/CatalogOperations.h"
#include "engine/addressables/Crc32.h"

namespace Orvel::AddressableAssets {

BundleFile::CrcMismatch::CrcMismatch(uint32_t expected, uint32_t found)
    : std::runtime_error("CRC " + std::to_string(found) + " instead of " +
                         std::to_string(expected)),
      expected(expected),
      found(found) {}

ZipReader BundleFile::Open(const std::string& path, uint32_t crc) {
    if (crc == 0) return ZipReader::Open(path);
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const std::runtime_error& e) {
        // Both ways of opening then report an unreadable file as ZipError, so callers need to tell
        // only that and CrcMismatch apart.
        throw ZipError(e.what());
    }
    const uint32_t found = Crc32(bytes);
    if (found != crc) throw CrcMismatch(crc, found);
    return ZipReader::FromMemory(std::move(bytes));
}

}  // namespace Orvel::AddressableAssets
