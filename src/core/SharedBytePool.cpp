/*
 * Sorts returned buffers into one list per power-of-two size, so a request searches a single list.
 * Rent takes the newest buffer of that list or allocates one, and Return puts it back unless the
 * list or the byte total is full. Each list has its own mutex and the total has another, locked
 * after the list's and never before it, so two threads cannot deadlock.
 */
#include "core/SharedBytePool.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <utility>

// The last bucket, index 23, holds exactly the largest size, so no size Rent accepts can index
// past the array.
static_assert(SharedBytePool::kMaxBufferSize == SharedBytePool::kMinBufferSize << 23);

SharedBytePool::SharedBytePool(std::size_t buffersPerSize, std::size_t maxKeptBytes)
    : buffersPerSize_(buffersPerSize), maxKeptBytes_(maxKeptBytes) {}

SharedBytePool& SharedBytePool::Shared() {
    // Never destroyed: owners held by other statics (singletons, caches) may
    // hand their buffers back while the process exits.
    static SharedBytePool* const pool = new SharedBytePool;
    return *pool;
}

// 100 rounds up to 128, and 7 - 4 gives bucket 3, where SizeOf(3) is 128 again. Sizes up to 16
// share bucket 0.
std::size_t SharedBytePool::BucketOf(std::size_t size) {
    const std::size_t rounded = std::bit_ceil(std::max(size, kMinBufferSize));
    return static_cast<std::size_t>(std::countr_zero(rounded) - std::countr_zero(kMinBufferSize));
}

SharedBytePool::Buffer SharedBytePool::Rent(std::size_t minimumLength) {
    if (minimumLength == 0) return {};
    if (minimumLength > kMaxBufferSize) return Buffer(minimumLength);

    const std::size_t index = BucketOf(minimumLength);
    Bucket& bucket = buckets_[index];
    {
        std::lock_guard lock(bucket.mutex);
        if (!bucket.buffers.empty()) {
            Buffer buffer = std::move(bucket.buffers.back());
            bucket.buffers.pop_back();
            std::lock_guard kept(keptMutex_);
            keptBytes_ -= buffer.size();
            return buffer;
        }
    }
    return Buffer(SizeOf(index));
}

void SharedBytePool::Return(Buffer&& buffer) {
    const std::size_t size = buffer.size();
    if (size == 0 || size > kMaxBufferSize) {
        // Nothing to keep: empty, or one made to measure for a huge request.
        Buffer().swap(buffer);
        return;
    }
    if (size < kMinBufferSize || !std::has_single_bit(size))
        throw std::invalid_argument("SharedBytePool::Return: a buffer of " + std::to_string(size) +
                                    " bytes was not rented from the pool");

    Bucket& bucket = buckets_[BucketOf(size)];
    std::lock_guard lock(bucket.mutex);
    // The count is tested first, so a full bucket reserves no bytes.
    if (bucket.buffers.size() >= buffersPerSize_ || !TryReserve(size)) {
        Buffer().swap(buffer);
        return;
    }
    bucket.buffers.push_back(std::move(buffer));
}

bool SharedBytePool::TryReserve(std::size_t bytes) {
    std::lock_guard lock(keptMutex_);
    if (keptBytes_ + bytes > maxKeptBytes_) return false;
    keptBytes_ += bytes;
    return true;
}

std::size_t SharedBytePool::KeptBytes() const {
    std::lock_guard lock(keptMutex_);
    return keptBytes_;
}
