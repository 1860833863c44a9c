#pragma once
// Reusable byte buffers shared by every file reader and the script loader, so
// reading a file does not allocate a buffer per read.
//
//     SharedBytePool::Buffer buffer = SharedBytePool::Shared().Rent(length);
//     Read(name, buffer.data(), 0, length);   // buffer.size() >= length
//     SharedBytePool::Shared().Return(std::move(buffer));
//
// A rented buffer is at least as long as asked, rounded up to a power of two,
// and holds whatever its last user left in it. Safe from any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class SharedBytePool {
public:
    using Buffer = std::vector<uint8_t>;

    // The smallest and the largest size kept; a longer request gets a buffer
    // of exactly its length, which the pool does not keep on return.
    static constexpr std::size_t kMinBufferSize = 16;
    static constexpr std::size_t kMaxBufferSize = std::size_t{1} << 27;  // 128 MiB

    // At most `buffersPerSize` buffers of each size and `maxKeptBytes` bytes
    // in all wait for reuse; anything returned beyond that is freed.
    explicit SharedBytePool(std::size_t buffersPerSize = 16,
                            std::size_t maxKeptBytes = std::size_t{256} << 20);
    SharedBytePool(const SharedBytePool&) = delete;
    SharedBytePool& operator=(const SharedBytePool&) = delete;

    // The process-wide pool.
    static SharedBytePool& Shared();

    // A buffer of at least `minimumLength` bytes; empty for 0.
    Buffer Rent(std::size_t minimumLength);
    // Hands a rented buffer back. Its size must still be the one Rent gave:
    // anything else did not come from a pool and is refused with
    // std::invalid_argument (an empty buffer is accepted and ignored).
    void Return(Buffer&& buffer);

    // Bytes currently waiting for reuse.
    std::size_t KeptBytes() const;

private:
    static constexpr std::size_t kBucketCount = 24;  // 2^4 .. 2^27

    struct Bucket {
        std::mutex mutex;
        std::vector<Buffer> buffers;
    };

    static std::size_t BucketOf(std::size_t size);
    static std::size_t SizeOf(std::size_t bucket) { return kMinBufferSize << bucket; }
    bool TryReserve(std::size_t bytes);

    const std::size_t buffersPerSize_;
    const std::size_t maxKeptBytes_;
    mutable std::mutex keptMutex_;
    std::size_t keptBytes_ = 0;
    std::array<Bucket, kBucketCount> buckets_;
};
