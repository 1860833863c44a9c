#pragma once
// Unpacks a patch archive into an emptied folder. The archive comes from the
// network, so every entry is judged before anything is written: a name that
// would land outside the folder (absolute, a ".." segment, a backslash, a
// NUL, a drive letter) or a link entry refuses the whole archive, and so does
// an archive whose entries hold more bytes than the bound. Every entry must
// hold exactly the bytes its headers claim: claims that would refuse the
// archive are read against the data first, and while writing no entry may
// produce more or fewer bytes than it claimed.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// An archive refused for its names, links or sizes.
class PatchRefusedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PatchUnpacker {
public:
    PatchUnpacker() = delete;

    static constexpr uint64_t kDefaultMaxUnpackedBytes = uint64_t{4} << 30;  // 4 GiB

    // Deletes outputPath with its content, makes it again and writes every
    // file entry below it; folder entries only name folders. Raises
    // Orvel::ZipError for an archive that cannot be read as zip (not a zip,
    // a damaged entry, an entry longer or shorter than it claims),
    // PatchRefusedError for a refused archive (outputPath untouched),
    // UpdateException DiskSpaceNotEnough when the entries hold more than the
    // free space, and filesystem_error for other I/O failures (a missing
    // archive included).
    static void Unpack(const std::string& archivePath, const std::string& outputPath);

    // The bound on the total size the entries of one archive may hold.
    static void SetMaxUnpackedBytes(uint64_t bytes);
    static uint64_t MaxUnpackedBytes();

    // Whether an entry name stays below the folder it is unpacked into.
    static bool IsSafeEntryName(std::string_view name);

private:
    static inline std::atomic<uint64_t> maxUnpackedBytes_{kDefaultMaxUnpackedBytes};
};
