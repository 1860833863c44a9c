#pragma once
// Reusable arrays of one element type for the array fields of decoded rows
// (int32, int64, float, bool, text), beside the shared byte pool: a row
// rents one array per array field and gives it back when the row goes, so
// decoding many rows does not allocate an array per field.
//
//     PooledArray<int32_t> items = TypedArrayPool<int32_t>::Shared().Rent(3);
//     items.items[0] = 7;                                   // items.length >= 3
//     TypedArrayPool<int32_t>::Shared().Return(std::move(items));
//
// A rented array is at least as long as asked, rounded up to a power of two
// (8 at least), and holds whatever its last user left in it. Main thread
// only, like the rows that use it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Framework {

template <class T>
struct PooledArray {
    std::unique_ptr<T[]> items;
    int32_t length = 0;

    bool empty() const { return length == 0; }
    // The first `count` items (count must not exceed length).
    std::span<const T> first(int32_t count) const {
        return {items.get(), static_cast<std::size_t>(count)};
    }
};

template <class T>
class TypedArrayPool {
public:
    static constexpr int32_t kMinLength = 8;
    // Arrays up to this length are kept for reuse, at most kKeptPerLength of
    // each length; longer ones are freed on return.
    static constexpr int32_t kMaxKeptLength = 1 << 16;
    static constexpr std::size_t kKeptPerLength = 64;

    TypedArrayPool() = default;
    TypedArrayPool(const TypedArrayPool&) = delete;
    TypedArrayPool& operator=(const TypedArrayPool&) = delete;

    // The process-wide pool of this element type. Never destroyed: rows held
    // by other statics give their arrays back while the process exits.
    static TypedArrayPool& Shared() {
        static TypedArrayPool* const pool = new TypedArrayPool;
        return *pool;
    }

    // An array of at least `minimumLength` items; empty for 0 or less.
    PooledArray<T> Rent(int32_t minimumLength) {
        if (minimumLength <= 0) return {};
        ++m_Outstanding;
        if (minimumLength > kMaxKeptLength) {
            return {std::make_unique<T[]>(static_cast<std::size_t>(minimumLength)), minimumLength};
        }
        const auto length =
            std::bit_ceil(static_cast<uint32_t>(std::max(minimumLength, kMinLength)));
        std::vector<PooledArray<T>>& kept = m_Kept[BucketOf(length)];
        if (!kept.empty()) {
            PooledArray<T> array = std::move(kept.back());
            kept.pop_back();
            return array;
        }
        return {std::make_unique<T[]>(length), static_cast<int32_t>(length)};
    }

    // Hands a rented array back; an empty one is ignored.
    void Return(PooledArray<T>&& array) {
        if (array.empty()) return;
        --m_Outstanding;
        PooledArray<T> returned = std::move(array);
        array = {};
        const auto length = static_cast<uint32_t>(returned.length);
        if (returned.length < kMinLength || returned.length > kMaxKeptLength ||
            !std::has_single_bit(length)) {
            return;
        }
        std::vector<PooledArray<T>>& kept = m_Kept[BucketOf(length)];
        if (kept.size() < kKeptPerLength) kept.push_back(std::move(returned));
    }

    // Arrays rented and not given back yet.
    int64_t Outstanding() const { return m_Outstanding; }

private:
    static constexpr std::size_t kBuckets =
        std::countr_zero(static_cast<uint32_t>(kMaxKeptLength)) -
        std::countr_zero(static_cast<uint32_t>(kMinLength)) + 1;

    static std::size_t BucketOf(uint32_t length) {
        return static_cast<std::size_t>(std::countr_zero(length) -
                                        std::countr_zero(static_cast<uint32_t>(kMinLength)));
    }

    std::array<std::vector<PooledArray<T>>, kBuckets> m_Kept;
    int64_t m_Outstanding = 0;
};

}  // namespace Framework
