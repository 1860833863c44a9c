#pragma once
// The interval timers of a TimerMgr in firing order: a binary min-heap of
// (due time, placing sequence) over the slots of the manager's record array.
// Of two timers due at the same time the one placed later fires first. Each
// slot knows its place in the heap, so a slot is taken out, or follows its
// record to another slot, in O(log n) / O(1) without a search.
#include <cstdint>
#include <vector>

class TimerDueQueue {
public:
    struct Entry {
        float next;
        uint32_t slot;
        uint64_t sequence;
    };

    bool Empty() const { return heap_.empty(); }
    std::size_t Size() const { return heap_.size(); }
    const Entry& Top() const { return heap_.front(); }
    bool Contains(uint32_t slot) const {
        return slot < position_.size() && position_[slot] != kNowhere;
    }

    // Places the slot after every slot placed before it: it fires before
    // every one of them due at the same time.
    void Push(uint32_t slot, float next);
    void PopTop();
    // Takes the slot out if it is in the heap.
    void Erase(uint32_t slot);
    // The record at slot `from` now lives at slot `to` (which is not queued).
    void MoveSlot(uint32_t from, uint32_t to);
    void Clear();

private:
    static constexpr uint32_t kNowhere = UINT32_MAX;

    static bool Before(const Entry& a, const Entry& b) {
        return a.next < b.next || (a.next == b.next && a.sequence > b.sequence);
    }
    void Put(std::size_t at, const Entry& entry);
    void SiftUp(std::size_t at);
    void SiftDown(std::size_t at);
    void RemoveAt(std::size_t at);

    std::vector<Entry> heap_;
    // Heap index of each slot, kNowhere when the slot is not queued.
    std::vector<uint32_t> position_;
    uint64_t sequence_ = 0;
};
