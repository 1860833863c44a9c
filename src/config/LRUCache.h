#pragma once
// The page cache that every open configuration table shares: at most
// `Capacity` pages are held at once, whatever the number of tables, and the
// least recently touched one goes first.
//
//     auto node = cache.Get(pageBytes, owner);  // may evict another table's page
//     read node->Buffer() ...
//     cache.Access(*node);                      // on every row read from it
//     cache.Return(node);                       // when the page is dropped
//
// A node holds a view on its page's bytes in the table's file image, which
// lives as long as the table: the image is already in memory, so nothing is
// copied, and evicting a page while a reader is still decoding one of its
// rows frees nothing under the reader. The cache still counts each page the
// way it counts memory: as a pooled buffer of the page's size.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <vector>

namespace Framework {

class LRUCache {
public:
    class CacheNode {
    public:
        // Run once when the node gives its page up, by eviction or Return.
        std::function<void(CacheNode&)> OnDisposed;
        // Whose page this is (the table's file image); identity only.
        const void* OwnerData = nullptr;

        bool IsAlive() const { return m_Alive; }
        // The page's bytes, Size() of them; null when not alive.
        const uint8_t* Buffer() const { return m_Alive ? m_Bytes : nullptr; }
        // What the node counts as holding: the length of a pooled buffer of
        // Size() bytes (see PooledLength); 0 when not alive.
        int32_t BufferLength() const { return m_Alive ? PooledLength(m_Size) : 0; }
        int32_t Size() const { return m_Size; }

        void Init(std::span<const uint8_t> bytes);
        void Dispose();

    private:
        friend class LRUCache;

        const uint8_t* m_Bytes = nullptr;
        int32_t m_Size = 0;
        bool m_Alive = false;
        bool m_Linked = false;
        std::list<std::shared_ptr<CacheNode>>::iterator m_Position;
    };

    using Node = std::shared_ptr<CacheNode>;

    explicit LRUCache(int32_t capacity);
    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;

    // The length the shared byte pool gives a buffer of `size` bytes: 0 for
    // none, a power of two from 16 up to 128 MiB, the size itself beyond.
    static int32_t PooledLength(int32_t size);

    // A live node over the bytes, most recently used; evicts from the least
    // recently used end while over capacity. An evicted node stays with its
    // page, not alive, until the page returns it. The bytes must outlive the
    // node's use.
    Node Get(std::span<const uint8_t> bytes, const void* ownerData);
    // Disposes the node if alive, unlinks it and recycles the node object.
    void Return(const Node& node);
    // Marks the node most recently used.
    void Access(CacheNode& node) {
        ++m_AccessCount;
        if (node.m_Linked) m_CacheNodes.splice(m_CacheNodes.end(), m_CacheNodes, node.m_Position);
    }
    // Gives every page up; the cache is not used again.
    void Dispose();

    int32_t Capacity() const { return m_Capacity; }
    int32_t Count() const { return static_cast<int32_t>(m_CacheNodes.size()); }

    // Row reads served by a cached page and page loads, for the hit rate.
    int64_t AccessCount() const { return m_AccessCount; }
    int64_t LoadCount() const { return m_LoadCount; }

private:
    void Unlink(CacheNode& node);

    std::list<Node> m_CacheNodes;  // least recently used first
    // Links of unlinked nodes, kept so that linking a node allocates nothing.
    std::list<Node> m_SpareLinks;
    int32_t m_Capacity;
    std::vector<Node> m_ObjectPool;
    int64_t m_AccessCount = 0;
    int64_t m_LoadCount = 0;
};

}  // namespace Framework
