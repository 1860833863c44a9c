#include "config/NativeAsset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "config/AutoByteArray.h"
#include "files/FileSystem.h"

namespace Framework {

namespace {

// The catalogue's recorded size, or the file system's own answer when the
// catalogue has none (no catalogue loaded, or a size of 0): without it a
// file found outside the catalogue would read as empty. A missing file
// raises here with the file system's "failed to read file ..." message.
int32_t FileSizeOf(const FileSystem& fs, const std::string& fileName) {
    const int32_t recorded = fs.getFileSize(fileName);
    if (recorded > 0) return recorded;
    return std::max(fs.ReadAllBytes(fileName, {}, 0, 0), 0);
}

}  // namespace

NativeAsset::NativeAsset(const std::string& fileName) {
    const auto fs = Singleton<FileSystem>::Instance();
    const int32_t size = FileSizeOf(*fs, fileName);
    SharedBytePool::Buffer image = SharedBytePool::Shared().Rent(static_cast<size_t>(size));
    int32_t read = 0;
    if (size > 0) read = fs->ReadAllBytes(fileName, std::span(image.data(), size), 0, size);
    // Pooled buffers hold their last user's bytes: only what was read counts.
    Adopt(std::move(image), std::clamp(read, 0, size));
}

NativeAsset::NativeAsset(std::span<const uint8_t> image) {
    // File offsets are int32: a larger image could not be addressed.
    if (image.size() > static_cast<size_t>(INT32_MAX)) {
        throw std::length_error("a table image larger than 2 GiB cannot be read");
    }
    const auto size = static_cast<int32_t>(image.size());
    SharedBytePool::Buffer copy = SharedBytePool::Shared().Rent(image.size());
    if (size > 0) std::memcpy(copy.data(), image.data(), image.size());
    Adopt(std::move(copy), size);
}

NativeAsset::~NativeAsset() {
    Dispose();
}

void NativeAsset::Adopt(SharedBytePool::Buffer image, int32_t size) {
    m_Image = std::move(image);
    reader.Open(m_Image, 0, size);
}

int32_t NativeAsset::SeekAndReadBytes(int32_t offset, std::span<uint8_t> buffer, int32_t count) {
    if (offset < 0 || offset > Size()) return 0;
    reader.Open(m_Image, 0, Size());
    if (!reader.SkipBytes(offset)) return 0;
    return reader.ReadBytes(buffer, count) ? count : 0;
}

int32_t NativeAsset::SeekAndReadInt(int32_t offset) {
    AutoByteArray bytes(4);
    const int32_t got = SeekAndReadBytes(offset, bytes.buf, 4);
    if (got < 4) {
        throw std::runtime_error("failed to seek and read. except 4 but " + std::to_string(got));
    }
    NCTBinaryReader value;
    value.Open(bytes.buf, 4);
    int32_t result = 0;
    value.ReadInt(result);
    return result;
}

void NativeAsset::OnDispose() {
    reader.Clear();
    Table = nullptr;
    if (!m_Image.empty()) SharedBytePool::Shared().Return(std::move(m_Image));
    m_Image = {};
}

}  // namespace Framework
