#pragma once
// The world map's scratch list: a growable array whose storage (`buffer`, its
// length being the capacity, and `size`) is open to its users, for example to
// hand the first `size` matrices to an instanced draw. Arrays that a list
// outgrows or trims go into a pool shared by every list of the same element
// type, from which growing lists take them again, so that refilling the view's
// lists does not allocate. Slots from `size` on hold stale values; nothing is
// cleared when arrays move in or out of the pool.
//
// The pool of an element type is bounded: at most kMaxSparesPerLength spare
// arrays of one length, kMaxPoolLengths different lengths and kMaxPoolBytes
// bytes of spare arrays. An array returned beyond a bound is freed. Main
// thread only: the pools are shared without any lock.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

template <class T>
class BetterList {
public:
    // Bounds of the pool of one element type (see above).
    static constexpr std::size_t kMaxSparesPerLength = 4;
    static constexpr std::size_t kMaxPoolLengths = 64;
    static constexpr std::size_t kMaxPoolBytes = std::size_t{8} << 20;

    // The spare arrays of one length, oldest first.
    struct BufferPoolNode {
        int32_t bufferLength = 0;
        std::vector<std::vector<T>> bufferPool;
    };

    std::vector<T> buffer;
    int32_t size = 0;

    BetterList() = default;
    // A new (not pooled) array of that length; a negative length is refused
    // with std::invalid_argument.
    explicit BetterList(int32_t lenght) : buffer(CheckedLength(lenght)) {}

    // buffer[i], not compared with size; std::out_of_range outside the buffer.
    const T& operator[](int32_t i) const {
        if (i < 0 || static_cast<std::size_t>(i) >= buffer.size())
            throw std::out_of_range("BetterList: index " + std::to_string(i) +
                                    " outside a buffer of " + std::to_string(buffer.size()));
        return buffer[static_cast<std::size_t>(i)];
    }

    void Clear() { size = 0; }

    void Add(T item) {
        if (buffer.empty() || static_cast<std::size_t>(size) == buffer.size()) AllocateMore(1);
        buffer[static_cast<std::size_t>(size)] = std::move(item);
        ++size;
    }

    void AddRange(std::span<const T> collection, int32_t rangeCount) {
        InsertRange(size, 0, collection, rangeCount);
    }
    // Without a collection (null) nothing happens.
    void AddRange(const std::vector<T>* collection, int32_t rangeCount) {
        InsertRange(size, 0, collection, rangeCount);
    }

    void InsertRange(int32_t index, std::span<const T> collection, int32_t rangeCount) {
        InsertRange(index, 0, collection, rangeCount);
    }
    void InsertRange(int32_t index, const std::vector<T>* collection, int32_t rangeCount) {
        InsertRange(index, 0, collection, rangeCount);
    }
    void InsertRange(int32_t index, int32_t collectionStartIndex, const std::vector<T>* collection,
                     int32_t rangeCount) {
        if (collection == nullptr) return;
        InsertRange(index, collectionStartIndex, std::span<const T>(*collection), rangeCount);
    }

    // Inserts min(collection length, rangeCount) elements of collection, from
    // collectionStartIndex on, before position index. std::out_of_range, with
    // nothing changed, when index or collectionStartIndex exceeds size (both
    // compared as unsigned) or the elements to copy run past the collection.
    void InsertRange(int32_t index, int32_t collectionStartIndex, std::span<const T> collection,
                     int32_t rangeCount) {
        if (static_cast<uint32_t>(index) > static_cast<uint32_t>(size))
            throw std::out_of_range("BetterList::InsertRange: index " + std::to_string(index) +
                                    " beyond size " + std::to_string(size));
        if (static_cast<uint32_t>(collectionStartIndex) > static_cast<uint32_t>(size))
            throw std::out_of_range("BetterList::InsertRange: collection start " +
                                    std::to_string(collectionStartIndex) + " beyond size " +
                                    std::to_string(size));
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(collection.size()), rangeCount);
        if (n <= 0) return;
        const auto start = static_cast<std::size_t>(collectionStartIndex);
        if (start + static_cast<std::size_t>(n) > collection.size())
            throw std::out_of_range("BetterList::InsertRange: " + std::to_string(n) +
                                    " elements from " + std::to_string(start) +
                                    " run past a collection of " +
                                    std::to_string(collection.size()));
        const int64_t required = static_cast<int64_t>(size) + n;
        if (required > std::numeric_limits<int32_t>::max())
            throw std::length_error("BetterList::InsertRange: more than 2^31 - 1 elements");
        if (buffer.size() < static_cast<std::size_t>(required))
            AllocateMore(static_cast<int32_t>(required));
        const auto at = buffer.begin() + index;
        if (index < size) std::move_backward(at, buffer.begin() + size, buffer.begin() + required);
        std::copy_n(collection.begin() + static_cast<std::ptrdiff_t>(start), n, at);
        size = static_cast<int32_t>(required);
    }

    // Moves the elements after index down by one and resets the freed slot;
    // nothing when index is outside 0..size - 1.
    void RemoveAt(int32_t index) {
        if (index < 0 || buffer.empty() || index >= size) return;
        std::move(buffer.begin() + index + 1, buffer.begin() + size, buffer.begin() + index);
        --size;
        buffer[static_cast<std::size_t>(size)] = T{};
    }

    // Trims, then answers the storage itself: exactly size long, or null when
    // the list is empty. Valid until the list changes.
    const std::vector<T>* ToArray() {
        Trim();
        return buffer.empty() ? nullptr : &buffer;
    }

    // Grows to at least min elements, at least doubling the capacity (32 at
    // the least), taking a spare array from the pool when the first pool
    // length that is long enough has one.
    void AllocateMore(int32_t min) {
        int64_t required = buffer.empty() ? 32 : std::max<int64_t>(2 * Capacity(), 32);
        if (required < min) required = 2 * (std::max<int64_t>(32, min) / 32 * 32);
        if (required > std::numeric_limits<int32_t>::max())
            throw std::length_error("BetterList: more than 2^31 - 1 elements");
        std::vector<T> grown;
        BufferPoolNode* node = GetCachedBufferPoolNode(static_cast<int32_t>(required), false);
        if (node != nullptr && !node->bufferPool.empty()) {
            grown = TakeFirstSpare(*node);
        } else {
            grown.resize(static_cast<std::size_t>(required));
        }
        std::move(buffer.begin(), buffer.begin() + size, grown.begin());
        std::swap(buffer, grown);
        RecycleBuffer(std::move(grown));
    }

    // Leaves a buffer of exactly size elements (a new array, not from the
    // pool), or none when the list is empty; the old buffer goes to the pool.
    void Trim() {
        if (size > 0 && static_cast<std::size_t>(size) == buffer.size()) return;
        std::vector<T> old = std::move(buffer);
        buffer = {};
        if (size > 0) buffer.assign(old.begin(), old.begin() + size);
        RecycleBuffer(std::move(old));
    }

    // Puts an array into the pool of its length; an empty one is ignored and
    // one beyond the pool's bounds is freed.
    static void RecycleBuffer(std::vector<T> dirtyBuffer) {
        if (dirtyBuffer.empty()) return;
        const std::size_t bytes = dirtyBuffer.size() * sizeof(T);
        if (dirtyBuffer.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) ||
            PoolBytes() + bytes > kMaxPoolBytes)
            return;
        BufferPoolNode* node =
            GetCachedBufferPoolNode(static_cast<int32_t>(dirtyBuffer.size()), true);
        if (node == nullptr || node->bufferPool.size() >= kMaxSparesPerLength) return;
        AppendBufferNode(node->bufferPool, std::move(dirtyBuffer));
    }

    // Strict: the pool node of exactly requiredLength. Not strict: the first
    // node of at least requiredLength, even when it holds no spare. When none
    // matches, a node of requiredLength is made in order of length; null only
    // when kMaxPoolLengths nodes, all holding spares, leave no room for it.
    static BufferPoolNode* GetCachedBufferPoolNode(int32_t requiredLength, bool bStrictLength) {
        std::vector<BufferPoolNode>& nodes = SharedPool();
        auto at = std::find_if(nodes.begin(), nodes.end(), [&](const BufferPoolNode& node) {
            return node.bufferLength >= requiredLength;
        });
        if (at != nodes.end() && (!bStrictLength || at->bufferLength == requiredLength))
            return &*at;
        if (nodes.size() >= kMaxPoolLengths) {
            DropEmptyNodes();
            if (nodes.size() >= kMaxPoolLengths) return nullptr;
            at = std::find_if(nodes.begin(), nodes.end(), [&](const BufferPoolNode& node) {
                return node.bufferLength > requiredLength;
            });
        }
        return &*nodes.insert(at, BufferPoolNode{requiredLength, {}});
    }

    static void AppendBufferNode(std::vector<std::vector<T>>& bufferPool,
                                 std::vector<T> recyclingBuffer) {
        bufferPool.push_back(std::move(recyclingBuffer));
    }

    // What the pool of this element type holds: bytes of spare arrays, spare
    // arrays of one length, pool nodes (lengths, with or without spares).
    static std::size_t PoolBytes() {
        std::size_t bytes = 0;
        for (const BufferPoolNode& node : SharedPool())
            for (const std::vector<T>& spare : node.bufferPool) bytes += spare.size() * sizeof(T);
        return bytes;
    }
    static std::size_t SpareCount(int32_t length) {
        for (const BufferPoolNode& node : SharedPool())
            if (node.bufferLength == length) return node.bufferPool.size();
        return 0;
    }
    static std::size_t PoolLengthCount() { return SharedPool().size(); }

private:
    // The pool nodes of this element type, in ascending bufferLength.
    static std::vector<BufferPoolNode>& SharedPool() {
        static std::vector<BufferPoolNode> nodes;
        return nodes;
    }

    static std::size_t CheckedLength(int32_t length) {
        if (length < 0)
            throw std::invalid_argument("BetterList: negative length " + std::to_string(length));
        return static_cast<std::size_t>(length);
    }

    int64_t Capacity() const { return static_cast<int64_t>(buffer.size()); }

    static std::vector<T> TakeFirstSpare(BufferPoolNode& node) {
        std::vector<T> spare = std::move(node.bufferPool.front());
        node.bufferPool.erase(node.bufferPool.begin());
        return spare;
    }

    static void DropEmptyNodes() {
        std::erase_if(SharedPool(),
                      [](const BufferPoolNode& node) { return node.bufferPool.empty(); });
    }
};
