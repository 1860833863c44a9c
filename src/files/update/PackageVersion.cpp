/*
 * Loads the version file through the streaming-assets reader in two calls, one for the length and
 * one for the bytes, and parses it into an UpdateVersion.
 */
#include "files/update/PackageVersion.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "core/SharedBytePool.h"
#include "files/FileUtils.h"

UpdateVersion PackageVersion::Read(const std::string& file) {
    if (!Framework::FileUtils::IsStreamingAssetsFileExists(file))
        throw std::runtime_error("Missing Verinfo In StreamAssert");
    // An empty span with a count of 0 asks only for the length.
    const int32_t length = Framework::FileUtils::ReadStreamingAssetAllBytes(file, {}, 0, 0);
    if (length < 0) throw std::runtime_error("Missing Verinfo In StreamAssert");
    SharedBytePool::Buffer buffer = SharedBytePool::Shared().Rent(static_cast<std::size_t>(length));
    const int32_t read = Framework::FileUtils::ReadStreamingAssetAllBytes(file, buffer, 0, length);
    const std::string text(reinterpret_cast<const char*>(buffer.data()),
                           static_cast<std::size_t>(read < 0 ? 0 : read));
    // Returned before the length check, so a short read does not keep the buffer from the pool.
    SharedBytePool::Shared().Return(std::move(buffer));
    if (read != length) throw std::runtime_error("cannot read " + file);
    auto version = UpdateVersion::FromJson(text);
    if (!version) throw std::runtime_error(file + " is empty");
    version->Oringin = "stream";
    return std::move(*version);
}
