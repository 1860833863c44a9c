/*
 * Keeps track of which objects one pointer event has reached, so that nested passes share the
 * list, and looks up the objects under the pointer. Chains find each other through the static
 * active_ pointer, so they have to nest strictly: each one ends before the chain it was opened
 * inside.
 */
#include "ui/input/PointerPassThrough.h"

#include <algorithm>

#include "engine/ui/EventSystem.h"
#include "engine/ui/RaycastResult.h"

PointerPassThrough::Chain::Chain(const Orvel::PointerEventData& data, const std::type_info& kind,
                                 Orvel::GameObject* own)
    : outer_(active_) {
    // Both the record and the handler kind must match; another kind raised on the same record
    // starts with a fresh list.
    const bool joins = active_ && active_->data == &data && *active_->kind == kind;
    if (joins) {
        state_ = active_;
        outer_ = nullptr;
    } else {
        own_.data = &data;
        own_.kind = &kind;
        if (Orvel::GameObject* hit = data.pointerCurrentRaycast().gameObject)
            own_.reached.push_back(hit);
        state_ = &own_;
        active_ = state_;
    }
    Reach(own);
}

PointerPassThrough::Chain::~Chain() {
    // A joined chain leaves active_ alone, as the pass that opened the state is still running.
    if (state_ == &own_) active_ = outer_;
}

bool PointerPassThrough::Chain::Reach(Orvel::GameObject* object) {
    if (!object) return false;
    std::vector<Orvel::GameObject*>& reached = state_->reached;
    if (std::find(reached.begin(), reached.end(), object) != reached.end()) return false;
    reached.push_back(object);
    return true;
}

std::vector<Orvel::Ref<Orvel::GameObject>> PointerPassThrough::Targets(
    const Orvel::PointerEventData& data) {
    std::vector<Orvel::Ref<Orvel::GameObject>> targets;
    Orvel::EventSystem* eventSystem = Orvel::EventSystem::current();
    if (!eventSystem) return targets;
    std::vector<Orvel::RaycastResult> hits;
    eventSystem->RaycastAll(data, hits);
    targets.reserve(hits.size());
    for (const Orvel::RaycastResult& hit : hits) targets.emplace_back(hit.gameObject);
    return targets;
}
