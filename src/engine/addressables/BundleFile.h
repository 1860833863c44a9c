#pragma once
// Opening a bundle file, which may have arrived by download. With the CRC the
// content catalogue records, the file is read whole and checked before its
// zip directory is trusted; a CRC of 0 records none, and the file is opened
// in place.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/ZipArchive.h"

namespace Orvel::AddressableAssets {

class BundleFile {
public:
    BundleFile() = delete;

    // The file's bytes do not have the catalogue's CRC.
    class CrcMismatch : public std::runtime_error {
    public:
        CrcMismatch(uint32_t expected, uint32_t found);
        uint32_t expected;
        uint32_t found;
    };

    // Throws CrcMismatch, or ZipError when the file cannot be read or is no
    // zip archive.
    static ZipReader Open(const std::string& path, uint32_t crc);
};

}  // namespace Orvel::AddressableAssets
