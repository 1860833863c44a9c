/*
 * Keeps the heap in a flat array, with position_ as the reverse index from slot to heap place. The
 * sifts hold one entry in hand, shift others through Put, and write the held entry last, so both
 * arrays agree again when a public method returns.
 */
#include "core/tasks/TimerDueQueue.h"

// The slot must not be queued already: a second entry would leave position_ tracking only one of
// them.
void TimerDueQueue::Push(uint32_t slot, float next) {
    if (slot >= position_.size()) position_.resize(slot + 1, kNowhere);
    heap_.push_back({next, slot, ++sequence_});
    SiftUp(heap_.size() - 1);
}

// The hole left at the top goes down along the earlier children to a leaf,
// and the last entry fills it from there: about half the comparisons of
// sifting the last entry down from the top, since it usually belongs low.
void TimerDueQueue::PopTop() {
    position_[heap_.front().slot] = kNowhere;
    const Entry last = heap_.back();
    heap_.pop_back();
    const std::size_t size = heap_.size();
    if (size == 0) return;
    std::size_t hole = 0;
    for (std::size_t child = 1; child < size; child = 2 * hole + 1) {
        if (child + 1 < size && Before(heap_[child + 1], heap_[child])) ++child;
        Put(hole, heap_[child]);
        hole = child;
    }
    // position_ is not yet set for this entry; SiftUp's closing Put sets it even when nothing
    // moves.
    heap_[hole] = last;
    SiftUp(hole);
}

void TimerDueQueue::Erase(uint32_t slot) {
    if (Contains(slot)) RemoveAt(position_[slot]);
}

void TimerDueQueue::MoveSlot(uint32_t from, uint32_t to) {
    if (to >= position_.size()) position_.resize(to + 1, kNowhere);
    if (!Contains(from)) return;
    // Due time and sequence stay, so the entry keeps its heap place and only its label changes.
    const uint32_t at = position_[from];
    position_[from] = kNowhere;
    heap_[at].slot = to;
    position_[to] = at;
}

void TimerDueQueue::Clear() {
    heap_.clear();
    position_.clear();
}

void TimerDueQueue::Put(std::size_t at, const Entry& entry) {
    heap_[at] = entry;
    position_[entry.slot] = static_cast<uint32_t>(at);
}

void TimerDueQueue::SiftUp(std::size_t at) {
    const Entry entry = heap_[at];
    while (at > 0) {
        const std::size_t parent = (at - 1) / 2;
        if (!Before(entry, heap_[parent])) break;
        Put(at, heap_[parent]);
        at = parent;
    }
    Put(at, entry);
}

void TimerDueQueue::SiftDown(std::size_t at) {
    const Entry entry = heap_[at];
    const std::size_t size = heap_.size();
    for (;;) {
        std::size_t child = 2 * at + 1;
        if (child >= size) break;
        if (child + 1 < size && Before(heap_[child + 1], heap_[child])) ++child;
        if (!Before(heap_[child], entry)) break;
        Put(at, heap_[child]);
        at = child;
    }
    Put(at, entry);
}

void TimerDueQueue::RemoveAt(std::size_t at) {
    position_[heap_[at].slot] = kNowhere;
    const Entry last = heap_.back();
    heap_.pop_back();
    if (at == heap_.size()) return;
    heap_[at] = last;
    // The last entry may come from another branch and be due before the hole's parent. In 1, 10,
    // 2, 11, 12, 3, 4, removing 11 puts 4 under 10, so it must rise.
    if (at > 0 && Before(last, heap_[(at - 1) / 2]))
        SiftUp(at);
    else
        SiftDown(at);
}
