#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "files/RecyclableMemoryStream.h"

// Buffers for memory streams: one block for small content, else a multiple
// of the large-buffer size. Returned buffers up to the maximum size are kept
// for reuse, at most the maximum size in all. Safe from any thread.
class RecyclableMemoryStreamManager {
public:
    RecyclableMemoryStreamManager(std::size_t blockSize, std::size_t largeBufferMultiple,
                                  std::size_t maximumBufferSize);

    std::size_t BlockSize() const { return blockSize_; }
    std::size_t LargeBufferMultiple() const { return largeBufferMultiple_; }
    std::size_t MaximumBufferSize() const { return maximumBufferSize_; }

    std::unique_ptr<RecyclableMemoryStream> GetStream() {
        return std::make_unique<RecyclableMemoryStream>(*this);
    }

    // A buffer of at least `capacity` bytes, sized as above.
    std::vector<uint8_t> RentBuffer(std::size_t capacity);
    void ReturnBuffer(std::vector<uint8_t>&& buffer);
    std::size_t KeptBytes() const;

private:
    std::size_t BufferSizeFor(std::size_t capacity) const;

    const std::size_t blockSize_;
    const std::size_t largeBufferMultiple_;
    const std::size_t maximumBufferSize_;
    mutable std::mutex mutex_;
    std::map<std::size_t, std::vector<std::vector<uint8_t>>> kept_;
    std::size_t keptBytes_ = 0;
};
