#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Debug.h"

namespace Orvel {

// A main-thread event: listeners are added and removed by id, and may add or
// remove listeners while the event is raised (a listener removed during a
// raise is not called any more; one added during a raise is called from the
// next raise on). An exception (std::exception) from a listener is logged and
// the other listeners still run.
//
// Listeners come in two kinds: run-time ones (Add), which RemoveAllListeners
// takes off, and persistent ones (AddPersistent: those stored with an object's
// template), which only Remove by id and Clear take off. A run-time listener
// may be tied to the life of something else (a script environment): once its
// `alive` answers false it is dropped and never called again.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using Alive = std::function<bool()>;

    explicit Event(std::string name = "event") : name_(std::move(name)) {}
    // A copy has listeners of its own (the same callables, the same ids); a
    // weak handle to the original does not reach the copy.
    Event(const Event& other) : name_(other.name_), lastId_(other.lastId_) { CopyEntries(other); }
    Event& operator=(const Event& other) {
        if (this == &other) return *this;
        Clear();
        name_ = other.name_;
        lastId_ = other.lastId_;
        CopyEntries(other);
        return *this;
    }
    Event(Event&& other) noexcept
        : name_(std::move(other.name_)),
          entries_(std::move(other.entries_)),
          lastId_(other.lastId_) {}
    Event& operator=(Event&& other) noexcept {
        if (this == &other) return *this;
        Clear();
        name_ = std::move(other.name_);
        entries_ = std::move(other.entries_);
        lastId_ = other.lastId_;
        return *this;
    }
    ~Event() = default;

    int32_t Add(Listener listener, Alive alive = {}) {
        return Append(std::move(listener), std::move(alive), false);
    }
    int32_t AddPersistent(Listener listener) { return Append(std::move(listener), {}, true); }

    bool Remove(int32_t id) {
        return RemoveFirst([id](const Entry& e) { return e.id == id; });
    }
    // Removes the first listener (in the order added) whose callable
    // satisfies pred(const Listener&); false when none does.
    template <class Pred>
    bool RemoveFirstListener(Pred pred) {
        return RemoveFirst([&pred](const Entry& e) { return IsLive(e) && pred(e.listener); });
    }
    // Every run-time listener goes; persistent ones stay.
    void RemoveAllListeners() {
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) {
            if (e->persistent) return false;
            e->removed = true;
            return true;
        });
    }
    // Every listener goes, persistent ones too.
    void Clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }
    // Listeners that would be called now.
    size_t size() const {
        return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                 [](const auto& e) { return IsLive(*e); }));
    }

    void Raise(Args... args) {
        DropDead();
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (!IsLive(*e)) continue;
            try {
                e->listener(args...);
            } catch (const std::exception& ex) {
                Debug::LogError("Exception in a listener of " + name_ + ": " + ex.what());
            }
        }
    }

    // Expires when this event is destroyed: for weak handles on the event
    // (scripts hold events that live inside engine objects).
    std::weak_ptr<const void> LifeToken() const {
        if (!life_.token) life_.token = std::make_shared<char>(0);
        return life_.token;
    }

private:
    struct Entry {
        int32_t id;
        Listener listener;
        Alive alive;
        bool persistent;
        bool removed;
    };
    // A fresh token for every event object: copies and moves do not take it.
    struct Life {
        Life() = default;
        Life(const Life&) {}
        Life& operator=(const Life&) { return *this; }
        mutable std::shared_ptr<const void> token;
    };

    static bool IsLive(const Entry& e) { return !e.removed && (!e.alive || e.alive()); }

    int32_t Append(Listener listener, Alive alive, bool persistent) {
        auto entry = std::make_shared<Entry>(
            Entry{++lastId_, std::move(listener), std::move(alive), persistent, false});
        entries_.push_back(entry);
        DropDead();
        return entry->id;
    }
    template <class Match>
    bool RemoveFirst(Match match) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&match](const auto& e) { return match(*e); });
        if (it == entries_.end()) return false;
        (*it)->removed = true;
        entries_.erase(it);
        return true;
    }
    void DropDead() {
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) {
            if (IsLive(*e)) return false;
            e->removed = true;
            return true;
        });
    }
    void CopyEntries(const Event& other) {
        for (const auto& e : other.entries_)
            if (IsLive(*e)) entries_.push_back(std::make_shared<Entry>(*e));
    }

    std::string name_;
    std::vector<std::shared_ptr<Entry>> entries_;
    int32_t lastId_ = 0;
    Life life_;
};

}  // namespace Orvel
