#pragma once

#include "engine/Object.h"

namespace Orvel {

class EventSystem;

// What every event carries: the event system it came from (may be none) and
// whether a handler has used it.
class BaseEventData {
public:
    explicit BaseEventData(EventSystem* eventSystem = nullptr);
    virtual ~BaseEventData();
    BaseEventData(const BaseEventData&);
    BaseEventData& operator=(const BaseEventData&);

    // Null when there was none or it has been destroyed.
    EventSystem* eventSystem() const;

    bool used() const { return used_; }
    void Use() { used_ = true; }
    // Back to unused (the input module does this before each frame's events).
    void Reset() { used_ = false; }

private:
    Ref<EventSystem> eventSystem_;
    bool used_ = false;
};

}  // namespace Orvel
