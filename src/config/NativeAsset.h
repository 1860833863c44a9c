#pragma once
// A whole table file in memory: one pooled buffer, read once at open and
// never again. Page data and key blocks are read from here by file offset.
#include <cstdint>
#include <span>
#include <string>

#include "config/NCTBinaryReader.h"
#include "core/Disposable.h"
#include "core/SharedBytePool.h"

namespace Framework {

class NCTable;

class NativeAsset : public Disposable {
public:
    // Reads the file through the file system (Framework::FileSystem), whose
    // "failed to read file ..." errors pass to the caller.
    explicit NativeAsset(const std::string& fileName);
    // An image already in memory, copied into a pooled buffer.
    explicit NativeAsset(std::span<const uint8_t> image);
    ~NativeAsset() override;
    NativeAsset(const NativeAsset&) = delete;
    NativeAsset& operator=(const NativeAsset&) = delete;

    // Length of the image in bytes.
    int32_t Size() const { return reader.BufferSize(); }
    // The image itself, exactly Size() bytes.
    std::span<const uint8_t> Image() const {
        return std::span<const uint8_t>(m_Image).first(static_cast<size_t>(Size()));
    }

    // Copies count bytes from the file offset into the buffer and answers
    // count; 0 when they are not all there (or the buffer is too short).
    // The reader's position is left after the bytes read.
    int32_t SeekAndReadBytes(int32_t offset, std::span<uint8_t> buffer, int32_t count);
    // The int32 at the file offset; raises "failed to seek and read. except
    // 4 but N" when fewer than 4 bytes are there.
    int32_t SeekAndReadInt(int32_t offset);
    // A reader over [offset, offset + count) of the image, without copying;
    // false (reader cleared) when the range is not inside the image. The
    // image lives as long as its table, so such a window stays valid for
    // the whole call that uses it.
    bool WindowAt(int32_t offset, int32_t count, NCTBinaryReader& out) const {
        out.Clear();
        if (offset < 0 || count < 0 || int64_t{offset} + count > Size()) return false;
        out.Open(Image(), offset, count);
        return true;
    }

    // Window [0, Size()) over the image.
    NCTBinaryReader reader;
    // The table that owns this asset.
    NCTable* Table = nullptr;

protected:
    void OnDispose() override;

private:
    void Adopt(SharedBytePool::Buffer image, int32_t size);

    SharedBytePool::Buffer m_Image;
};

}  // namespace Framework
