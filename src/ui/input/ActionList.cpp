/*
 * Entries are shared, so a running Invoke sees the removed flag that Remove or Clear sets on its
 * snapshot.
 */
#include "ui/input/ActionList.h"

#include <iterator>
#include <utility>

void ActionList::Add(Identity identity, std::function<void()> action) {
    if (!action) return;
    entries_.push_back(std::make_shared<Entry>(Entry{identity, std::move(action)}));
}

bool ActionList::Remove(Identity identity) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if ((*it)->identity != identity) continue;
        (*it)->removed = true;
        // A reverse iterator's base() lies one element further on, hence the next().
        entries_.erase(std::next(it).base());
        return true;
    }
    return false;
}

void ActionList::Clear() {
    for (auto& entry : entries_) entry->removed = true;
    entries_.clear();
}

void ActionList::Invoke() const {
    // Actions may change entries_ while running, which would invalidate direct iteration.
    const auto snapshot = entries_;
    for (const auto& entry : snapshot)
        if (!entry->removed) entry->action();
}
