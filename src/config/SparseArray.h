#pragma once
// A few entries at scattered integer keys: the extents of a table and the
// pages of an extent that have been touched so far.
#include <unordered_map>
#include <utility>

namespace SparseCollections {

template <class TKey, class TValue>
class SparseArray {
public:
    void Set(const TKey& key, TValue value) {
        m_dictionary.insert_or_assign(key, std::move(value));
    }
    bool ContainsKey(const TKey& key) const { return m_dictionary.contains(key); }

    bool TryGetValue(const TKey& key, TValue& value) const {
        const auto found = m_dictionary.find(key);
        if (found == m_dictionary.end()) return false;
        value = found->second;
        return true;
    }
    // The stored value, or null when there is none (no copy).
    const TValue* Find(const TKey& key) const {
        const auto found = m_dictionary.find(key);
        return found == m_dictionary.end() ? nullptr : &found->second;
    }

    void Clear() { m_dictionary.clear(); }
    auto size() const { return m_dictionary.size(); }

    // Key-value pairs; values alone through ForEachValue.
    auto begin() const { return m_dictionary.begin(); }
    auto end() const { return m_dictionary.end(); }

    template <class F>
    void ForEachValue(F&& f) const {
        for (const auto& [key, value] : m_dictionary) f(value);
    }

private:
    std::unordered_map<TKey, TValue> m_dictionary;
};

}  // namespace SparseCollections
