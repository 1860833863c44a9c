/*
 * Defines the copying and destruction of events, and reads the event system through a reference
 * that gives null once it is destroyed.
 */
#include "engine/ui/BaseEventData.h"

#include "engine/ui/EventSystem.h"

namespace Orvel {

BaseEventData::BaseEventData(EventSystem* eventSystem) : eventSystem_(eventSystem) {}
BaseEventData::~BaseEventData() = default;
BaseEventData::BaseEventData(const BaseEventData&) = default;
BaseEventData& BaseEventData::operator=(const BaseEventData&) = default;

EventSystem* BaseEventData::eventSystem() const {
    return eventSystem_.Get();
}

}  // namespace Orvel
