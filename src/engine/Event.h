#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Debug.h"

namespace Orvel {

// A main-thread event: listeners are added and removed by id, and may add or
// remove listeners while the event is raised (a listener removed during a
// raise is not called any more). An exception (std::exception) from a listener
// is logged and the other listeners still run.
template <class... Args>
class Event {
public:
    explicit Event(std::string name = "event") : name_(std::move(name)) {}

    int32_t Add(std::function<void(Args...)> listener) {
        auto entry = std::make_shared<Entry>(Entry{++lastId_, std::move(listener), false});
        entries_.push_back(entry);
        return entry->id;
    }
    bool Remove(int32_t id) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [id](const auto& e) { return e->id == id; });
        if (it == entries_.end()) return false;
        (*it)->removed = true;
        entries_.erase(it);
        return true;
    }
    void Clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }
    size_t size() const { return entries_.size(); }

    void Raise(Args... args) {
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (e->removed) continue;
            try {
                e->listener(args...);
            } catch (const std::exception& ex) {
                Debug::LogError("Exception in a listener of " + name_ + ": " + ex.what());
            }
        }
    }

private:
    struct Entry {
        int32_t id;
        std::function<void(Args...)> listener;
        bool removed;
    };
    std::string name_;
    std::vector<std::shared_ptr<Entry>> entries_;
    int32_t lastId_ = 0;
};

}  // namespace Orvel
