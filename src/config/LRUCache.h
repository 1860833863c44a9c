#pragma once
// The page cache that every open configuration table shares: at most
// `Capacity` page buffers live at once, whatever the number of tables, and
// the least recently touched one goes first.
//
//     auto node = cache.Get(size, owner);      // may evict another table's page
//     fill node->Data() ...
//     cache.Access(*node);                     // on every row read from it
//     cache.Return(node);                      // when the page is dropped
//
// A node's buffer is shared: a reader still decoding a row holds a share
// (`Pin`), so evicting the page while script code runs in the middle of a
// decode frees nothing under the reader. The buffer goes back to the shared
// byte pool only when no reader holds it any more.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "core/SharedBytePool.h"

namespace Framework {

class LRUCache {
public:
    using SharedBuffer = std::shared_ptr<const SharedBytePool::Buffer>;

    class CacheNode {
    public:
        // Run once when the node gives its buffer up, by eviction or Return.
        std::function<void(CacheNode&)> OnDisposed;
        // Whose page this is (the table's file image); identity only.
        const void* OwnerData = nullptr;

        bool IsAlive() const { return m_Buffer != nullptr; }
        // A share of the buffer that keeps it valid after an eviction.
        SharedBuffer Pin() const { return m_Buffer; }
        // The buffer, at least Size() bytes; null when not alive.
        const uint8_t* Buffer() const { return m_Buffer ? m_Buffer->data() : nullptr; }
        uint8_t* Data() { return m_Buffer ? m_Buffer->data() : nullptr; }
        // Length of the rented buffer (at least the size asked for).
        int32_t BufferLength() const;
        int32_t Size() const { return m_Size; }

        void Init(int32_t size);
        void Dispose();

    private:
        friend class LRUCache;

        std::shared_ptr<SharedBytePool::Buffer> m_Buffer;
        int32_t m_Size = 0;
        bool m_Linked = false;
        std::list<std::shared_ptr<CacheNode>>::iterator m_Position;
    };

    using Node = std::shared_ptr<CacheNode>;

    explicit LRUCache(int32_t capacity);
    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;

    // A live node with a buffer of at least `size` bytes, most recently used;
    // evicts from the least recently used end while over capacity. An evicted
    // node stays with its page, not alive, until the page returns it.
    Node Get(int32_t size, const void* ownerData);
    // Disposes the node if alive, unlinks it and recycles the node object.
    void Return(const Node& node);
    // Marks the node most recently used.
    void Access(CacheNode& node);
    // Gives every buffer up; the cache is not used again.
    void Dispose();

    int32_t Capacity() const { return m_Capacity; }
    int32_t Count() const { return static_cast<int32_t>(m_CacheNodes.size()); }

    // Row reads served by a cached page and page loads, for the hit rate.
    int64_t AccessCount() const { return m_AccessCount; }
    int64_t LoadCount() const { return m_LoadCount; }

private:
    void Unlink(CacheNode& node);

    std::list<Node> m_CacheNodes;  // least recently used first
    int32_t m_Capacity;
    std::vector<Node> m_ObjectPool;
    int64_t m_AccessCount = 0;
    int64_t m_LoadCount = 0;
};

}  // namespace Framework
