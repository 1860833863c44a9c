/*
 * Multiplies the free block count from statvfs by the fragment size, and clamps the result to the
 * int64_t range.
 */
#include "platform/DiskSpace.h"

#include <sys/statvfs.h>

#include <limits>

namespace Platform {

std::optional<int64_t> FreeDiskBytes(const std::string& folder) {
    struct statvfs info {};
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
    const auto blocks = static_cast<unsigned long long>(info.f_bavail);
    const auto blockSize = static_cast<unsigned long long>(info.f_frsize);
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<int64_t>::max());
    // Dividing first keeps the product from wrapping; the zero test keeps the division legal.
    if (blockSize != 0 && blocks > kMax / blockSize) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(blocks * blockSize);
}

}  // namespace Platform
