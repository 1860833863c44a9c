/*
 * Lends byte buffers and takes them back for reuse. RentBuffer rounds the request up to a standard
 * size and pops a kept buffer of exactly that size, or allocates one; ReturnBuffer files a buffer
 * under its size while the kept total allows. The mutex guards the map and that total, which
 * change together.
 */
#include "files/RecyclableMemoryStreamManager.h"

#include <limits>
#include <stdexcept>
#include <utility>

RecyclableMemoryStreamManager::RecyclableMemoryStreamManager(std::size_t blockSize,
                                                             std::size_t largeBufferMultiple,
                                                             std::size_t maximumBufferSize)
    : blockSize_(blockSize),
      largeBufferMultiple_(largeBufferMultiple),
      maximumBufferSize_(maximumBufferSize) {
    if (blockSize == 0 || largeBufferMultiple == 0)
        throw std::invalid_argument("RecyclableMemoryStreamManager: sizes must be positive");
}

std::size_t RecyclableMemoryStreamManager::BufferSizeFor(std::size_t capacity) const {
    if (capacity <= blockSize_) return blockSize_;
    // Rounds up without an addition that could overflow: with a multiple of 1048576, a capacity of
    // 1048577 gives 1 + 1 = 2 multiples, 2097152 bytes.
    const std::size_t multiples =
        capacity / largeBufferMultiple_ + (capacity % largeBufferMultiple_ != 0 ? 1 : 0);
    if (multiples > std::numeric_limits<std::size_t>::max() / largeBufferMultiple_)
        throw std::length_error("RecyclableMemoryStream: content too large");
    return multiples * largeBufferMultiple_;
}

std::vector<uint8_t> RecyclableMemoryStreamManager::RentBuffer(std::size_t capacity) {
    const std::size_t size = BufferSizeFor(capacity);
    {
        std::lock_guard lock(mutex_);
        if (auto found = kept_.find(size); found != kept_.end() && !found->second.empty()) {
            std::vector<uint8_t> buffer = std::move(found->second.back());
            found->second.pop_back();
            keptBytes_ -= size;
            return buffer;
        }
    }
    // A new buffer is zeroed, while a reused one still holds its former bytes.
    return std::vector<uint8_t>(size);
}

void RecyclableMemoryStreamManager::ReturnBuffer(std::vector<uint8_t>&& buffer) {
    const std::size_t size = buffer.size();
    // Declared before the lock, so a buffer refused by the total is freed after the mutex is
    // released.
    std::vector<uint8_t> dropped = std::move(buffer);
    if (size == 0 || size > maximumBufferSize_) return;
    std::lock_guard lock(mutex_);
    if (keptBytes_ + size > maximumBufferSize_) return;
    kept_[size].push_back(std::move(dropped));
    keptBytes_ += size;
}

std::size_t RecyclableMemoryStreamManager::KeptBytes() const {
    std::lock_guard lock(mutex_);
    return keptBytes_;
}
