/*
 * Holds the untemplated half of event delivery: the tests that pick receivers and handlers, the
 * step to the parent, the log entry and the error report. Execute runs both tests first, logs once
 * for a target that has handlers, and only then calls them.
 */
#include "engine/ui/ExecuteEvents.h"

#include <string>

#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/Transform.h"
#include "engine/ui/EventSystem.h"

namespace Orvel {

bool ExecuteEvents::Receives(const GameObject* obj) {
    return !IsNull(obj) && obj->activeInHierarchy();
}

bool ExecuteEvents::Takes(const Component* component) {
    if (IsNull(component)) return false;
    const auto* behaviour = dynamic_cast<const Behaviour*>(component);
    // A component that is no Behaviour has no enabled state, so being alive is enough for it.
    return !behaviour || behaviour->isActiveAndEnabled();
}

GameObject* ExecuteEvents::ParentObject(const GameObject* obj) {
    if (IsNull(obj)) return nullptr;  // a handler destroyed it on the way up
    const Transform* parent = obj->transform()->parent();
    return parent ? parent->gameObject() : nullptr;
}

void ExecuteEvents::RecordDispatch(EventKind kind, GameObject* receiver,
                                   const PointerEventData& data) {
    if (!EventSystem::dispatchLogEnabled()) return;
    DispatchRecord record;
    record.kind = kind;
    record.receiver = receiver;
    // The name is copied because the handlers run after this and may destroy the receiver, while
    // the record stays in the log.
    record.receiverName = receiver->GetName();
    record.pointerId = data.pointerId();
    record.button = data.button();
    record.position = data.position();
    record.delta = data.delta();
    record.currentRaycast = data.pointerCurrentRaycast().gameObject;
    record.data = &data;
    EventSystem::RecordDispatch(std::move(record));
}

void ExecuteEvents::LogHandlerError(const Component* component, const std::exception& e) {
    Debug::LogError(std::string("Exception in an event handler: ") + e.what(), component);
}

}  // namespace Orvel
