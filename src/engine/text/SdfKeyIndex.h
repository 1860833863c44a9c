#pragma once

#include <cstdint>
#include <vector>

namespace Orvel {

// A fixed map from 32-bit keys to pointers, built once and read on every
// character of every layout: open addressing in a power-of-two table at most
// half full, so a lookup is a multiply and one or two probes.
template <class T>
class SdfKeyIndex {
public:
    void Reserve(size_t count) {
        size_t capacity = 16;
        shift_ = 28;
        while (capacity < count * 2) {
            capacity *= 2;
            --shift_;
        }
        slots_.assign(capacity, Slot{});
        mask_ = static_cast<uint32_t>(capacity - 1);
        size_ = 0;
    }
    // Keeps the first value of a key. Reserve first, for at least the keys added.
    void Add(uint32_t key, T* value) {
        for (uint32_t i = Hash(key);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (!slot.value) {
                slot = {key, value};
                ++size_;
                return;
            }
            if (slot.key == key) return;
        }
    }
    T* Find(uint32_t key) const {
        if (slots_.empty()) return nullptr;
        for (uint32_t i = Hash(key);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.value) return nullptr;
            if (slot.key == key) return slot.value;
        }
    }
    size_t size() const { return size_; }

private:
    struct Slot {
        uint32_t key = 0;
        T* value = nullptr;
    };
    // Fibonacci hashing: the product's high bits mix every bit of the key.
    uint32_t Hash(uint32_t key) const { return (key * 2654435769u) >> shift_; }

    std::vector<Slot> slots_;
    uint32_t mask_ = 0;
    uint32_t shift_ = 28;
    size_t size_ = 0;
};

}  // namespace Orvel
