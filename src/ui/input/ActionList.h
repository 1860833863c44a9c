#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// A multicast list of functions without arguments. A function is known by
// an identity of the caller's choosing (a script function's own), so the
// one added can be taken out again: Remove drops the latest entry with that
// identity. Invoke calls the entries present when it starts, in order,
// skipping those removed meanwhile.
class ActionList {
public:
    using Identity = const void*;

    void Add(Identity identity, std::function<void()> action);
    // False when no entry has that identity.
    bool Remove(Identity identity);
    void Clear();
    size_t size() const { return entries_.size(); }

    void Invoke() const;

private:
    struct Entry {
        Identity identity;
        std::function<void()> action;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
};
