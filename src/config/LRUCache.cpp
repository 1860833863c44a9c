#include "config/LRUCache.h"

#include <stdexcept>
#include <utility>

namespace Framework {

int32_t LRUCache::CacheNode::BufferLength() const {
    return m_Buffer ? static_cast<int32_t>(m_Buffer->size()) : 0;
}

void LRUCache::CacheNode::Init(int32_t size) {
    if (size < 0) throw std::invalid_argument("LRUCache: negative buffer size");
    m_Size = size;
    m_Buffer = std::make_shared<SharedBytePool::Buffer>(
        SharedBytePool::Shared().Rent(static_cast<std::size_t>(size)));
}

void LRUCache::CacheNode::Dispose() {
    if (m_Buffer) {
        if (OnDisposed) OnDisposed(*this);
        // A reader still holding a share frees the buffer itself when done;
        // only an unshared buffer can go back to the pool.
        if (m_Buffer.use_count() == 1) SharedBytePool::Shared().Return(std::move(*m_Buffer));
        m_Buffer.reset();
    }
    m_Size = 0;
}

LRUCache::LRUCache(int32_t capacity) : m_Capacity(capacity) {
    if (capacity < 1) throw std::invalid_argument("LRUCache: capacity must be at least 1");
}

LRUCache::Node LRUCache::Get(int32_t size, const void* ownerData) {
    Node node;
    if (m_ObjectPool.empty()) {
        node = std::make_shared<CacheNode>();
    } else {
        node = std::move(m_ObjectPool.back());
        m_ObjectPool.pop_back();
    }
    node->Init(size);
    node->OwnerData = ownerData;
    node->m_Position = m_CacheNodes.insert(m_CacheNodes.end(), node);
    node->m_Linked = true;
    ++m_LoadCount;

    while (Count() > m_Capacity) {
        // The evicted node object stays with its page, which sees it dead.
        const Node head = m_CacheNodes.front();
        head->Dispose();
        Unlink(*head);
    }
    return node;
}

void LRUCache::Return(const Node& node) {
    if (!node) return;
    if (node->IsAlive()) node->Dispose();
    if (node->m_Linked) Unlink(*node);
    node->OnDisposed = nullptr;
    node->OwnerData = nullptr;
    m_ObjectPool.push_back(node);
}

void LRUCache::Access(CacheNode& node) {
    ++m_AccessCount;
    if (!node.m_Linked) return;
    m_CacheNodes.splice(m_CacheNodes.end(), m_CacheNodes, node.m_Position);
}

void LRUCache::Dispose() {
    while (!m_CacheNodes.empty()) {
        const Node head = m_CacheNodes.front();
        head->Dispose();
        Unlink(*head);
    }
    m_ObjectPool.clear();
}

void LRUCache::Unlink(CacheNode& node) {
    node.m_Linked = false;
    m_CacheNodes.erase(node.m_Position);
}

}  // namespace Framework
