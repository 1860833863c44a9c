/*
 * Keeps pages in a list ordered by use and evicts from the front when a new one exceeds the
 * capacity. Node objects and list links are recycled separately: eviction frees the link at once,
 * but the node object reaches the pool only when its page calls Return.
 */
#include "config/LRUCache.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "core/SharedBytePool.h"

namespace Framework {

// For example, 5 gives 16, 17 gives 32 and 32 stays 32.
int32_t LRUCache::PooledLength(int32_t size) {
    if (size <= 0) return 0;
    const auto length = static_cast<std::size_t>(size);
    if (length > SharedBytePool::kMaxBufferSize) return size;
    return static_cast<int32_t>(std::bit_ceil(std::max(length, SharedBytePool::kMinBufferSize)));
}

void LRUCache::CacheNode::Init(std::span<const uint8_t> bytes) {
    m_Bytes = bytes.data();
    m_Size = static_cast<int32_t>(bytes.size());
    m_Alive = true;
}

void LRUCache::CacheNode::Dispose() {
    if (m_Alive) {
        // The callback runs while the node is still alive, so it can read Buffer and Size.
        if (OnDisposed) OnDisposed(*this);
        m_Alive = false;
        m_Bytes = nullptr;
    }
    m_Size = 0;
}

LRUCache::LRUCache(int32_t capacity) : m_Capacity(capacity) {
    if (capacity < 1) throw std::invalid_argument("LRUCache: capacity must be at least 1");
}

LRUCache::Node LRUCache::Get(std::span<const uint8_t> bytes, const void* ownerData) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw std::invalid_argument("LRUCache: a page larger than 2 GiB");
    }
    Node node;
    if (m_ObjectPool.empty()) {
        node = std::make_shared<CacheNode>();
    } else {
        node = std::move(m_ObjectPool.back());
        m_ObjectPool.pop_back();
    }
    node->Init(bytes);
    node->OwnerData = ownerData;
    if (m_SpareLinks.empty()) {
        m_CacheNodes.push_back(node);
    } else {
        m_CacheNodes.splice(m_CacheNodes.end(), m_SpareLinks, m_SpareLinks.begin());
        m_CacheNodes.back() = node;
    }
    node->m_Position = std::prev(m_CacheNodes.end());
    node->m_Linked = true;
    ++m_LoadCount;

    // The new node is at the back and the capacity is at least 1, so it is never the one evicted
    // here.
    while (Count() > m_Capacity) {
        // The evicted node object stays with its page, which sees it dead.
        CacheNode& head = *m_CacheNodes.front();
        head.Dispose();
        Unlink(head);
    }
    return node;
}

void LRUCache::Return(const Node& node) {
    if (!node) return;
    if (node->IsAlive()) node->Dispose();
    if (node->m_Linked) Unlink(*node);
    node->OnDisposed = nullptr;
    node->OwnerData = nullptr;
    // Return a node once per Get: a second call would pool it twice and let two pages share it.
    m_ObjectPool.push_back(node);
}

void LRUCache::Dispose() {
    while (!m_CacheNodes.empty()) {
        CacheNode& head = *m_CacheNodes.front();
        head.Dispose();
        Unlink(head);
    }
    m_SpareLinks.clear();
    m_ObjectPool.clear();
}

// Splicing keeps the iterator valid, and the reset comes last because it may destroy the node if
// the list held the final reference.
void LRUCache::Unlink(CacheNode& node) {
    node.m_Linked = false;
    // The link keeps its place in the spare list; its share of the node goes.
    const auto link = node.m_Position;
    m_SpareLinks.splice(m_SpareLinks.end(), m_CacheNodes, link);
    link->reset();
}

}  // namespace Framework
