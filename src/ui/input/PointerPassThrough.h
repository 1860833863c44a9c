#pragma once

#include <typeinfo>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/PointerEventData.h"

// Passes a pointer event on to the other UI objects under the pointer: the
// objects a raycast at the record's position hits, front to back, each given
// the same record through its own handlers of that kind only (no bubbling).
//
// A pass never comes back: within one chain of passes of one event (a
// component reached by a pass may pass on in turn), every object gets the
// event once. The object the engine delivered to (the record's current hit)
// and the passing component's own object are reached from the start.
class PointerPassThrough {
public:
    PointerPassThrough() = delete;

    template <class H>
    static void Pass(Orvel::GameObject* own, Orvel::PointerEventData& data,
                     Orvel::ExecuteEvents::Function<H> fn) {
        Chain chain(data, typeid(H), own);
        for (const Orvel::Ref<Orvel::GameObject>& target : Targets(data)) {
            Orvel::GameObject* object = target.Get();
            if (!object || !chain.Reach(object)) continue;
            Orvel::ExecuteEvents::Execute<H>(object, data, fn);
        }
    }

private:
    // The objects reached by the passes of one event; a pass made while an
    // earlier one of the same event runs joins its chain.
    class Chain {
    public:
        Chain(const Orvel::PointerEventData& data, const std::type_info& kind,
              Orvel::GameObject* own);
        ~Chain();
        Chain(const Chain&) = delete;
        Chain& operator=(const Chain&) = delete;

        // False when the object was reached already; otherwise it is now.
        bool Reach(Orvel::GameObject* object);

    private:
        struct State {
            const Orvel::PointerEventData* data = nullptr;
            const std::type_info* kind = nullptr;
            std::vector<Orvel::GameObject*> reached;
        };
        static inline State* active_ = nullptr;
        State own_;
        State* outer_ = nullptr;
        State* state_ = nullptr;
    };

    // The raycast hits at the record's position; none without an event system.
    static std::vector<Orvel::Ref<Orvel::GameObject>> Targets(const Orvel::PointerEventData& data);
};
