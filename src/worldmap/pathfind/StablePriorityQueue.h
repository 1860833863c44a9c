#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace PathFindingJPS {

// A stable priority queue with 64-bit priorities: Dequeue answers the item
// of the smallest priority and, among equal priorities, the one enqueued
// first; UpdatePriority keeps an item's place in the enqueue order. An
// indexed binary heap ordered by (priority, enqueue number). SlotOf maps an
// item to a small dense number that identifies it (equal items, equal
// numbers); the heap keeps each item's position under that number.
template <class T, class SlotOf>
class PriorityQueue {
public:
    explicit PriorityQueue(SlotOf slotOf = {}) : slotOf_(std::move(slotOf)) {}

    size_t Count() const { return heap_.size(); }

    bool Contains(const T& item) const {
        const size_t slot = slotOf_(item);
        return slot < position_.size() && position_[slot] >= 0;
    }

    // The item must not be queued already.
    void Enqueue(const T& item, int64_t priority) {
        const size_t slot = slotOf_(item);
        if (slot >= position_.size()) position_.resize(slot + 1, -1);
        heap_.push_back({item, priority, enqueued_++});
        position_[slot] = static_cast<int32_t>(heap_.size() - 1);
        SiftUp(heap_.size() - 1);
    }

    T Dequeue() {
        if (heap_.empty()) throw std::out_of_range("PriorityQueue: Dequeue on an empty queue");
        T item = heap_.front().item;
        position_[slotOf_(item)] = -1;
        heap_.front() = heap_.back();
        heap_.pop_back();
        if (!heap_.empty()) {
            Place(0);
            SiftDown(0);
        }
        return item;
    }

    // Does nothing for an item that is not queued.
    void UpdatePriority(const T& item, int64_t priority) {
        if (!Contains(item)) return;
        const size_t i = static_cast<size_t>(position_[slotOf_(item)]);
        const int64_t old = heap_[i].priority;
        heap_[i].priority = priority;
        if (priority < old)
            SiftUp(i);
        else
            SiftDown(i);
    }

    void Clear() {
        for (const Entry& e : heap_) position_[slotOf_(e.item)] = -1;
        heap_.clear();
        enqueued_ = 0;
    }

private:
    struct Entry {
        T item;
        int64_t priority;
        uint64_t order;
    };

    static bool Before(const Entry& a, const Entry& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    }

    void Place(size_t i) { position_[slotOf_(heap_[i].item)] = static_cast<int32_t>(i); }

    void SiftUp(size_t i) {
        while (i > 0) {
            const size_t p = (i - 1) / 2;
            if (!Before(heap_[i], heap_[p])) break;
            std::swap(heap_[i], heap_[p]);
            Place(i);
            i = p;
        }
        Place(i);
    }

    void SiftDown(size_t i) {
        const size_t n = heap_.size();
        while (true) {
            size_t best = i;
            const size_t left = 2 * i + 1;
            if (left < n && Before(heap_[left], heap_[best])) best = left;
            if (left + 1 < n && Before(heap_[left + 1], heap_[best])) best = left + 1;
            if (best == i) break;
            std::swap(heap_[i], heap_[best]);
            Place(i);
            i = best;
        }
        Place(i);
    }

    std::vector<Entry> heap_;
    std::vector<int32_t> position_;
    uint64_t enqueued_ = 0;
    SlotOf slotOf_;
};

}  // namespace PathFindingJPS
