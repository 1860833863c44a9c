#pragma once

#include <exception>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/BaseEventData.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"

namespace Orvel {

// Delivers events to the handler components of scene objects. A handler
// takes part while its object is active and, for a behaviour, while it is
// enabled. Handler functions are named by their interface's member
// (&IPointerClickHandler::OnPointerClick, or the constants below).
//
// An exception (std::exception) leaving a handler is logged on the error
// channel with the component as context; the other handlers still run.
// Handlers may destroy objects or add components: what is destroyed meanwhile
// gets nothing more.
class ExecuteEvents {
public:
    ExecuteEvents() = delete;

    template <class H>
    using Function = void (H::*)(PointerEventData&);

    static constexpr Function<IPointerEnterHandler> pointerEnterHandler =
        &IPointerEnterHandler::OnPointerEnter;
    static constexpr Function<IPointerExitHandler> pointerExitHandler =
        &IPointerExitHandler::OnPointerExit;
    static constexpr Function<IPointerDownHandler> pointerDownHandler =
        &IPointerDownHandler::OnPointerDown;
    static constexpr Function<IPointerUpHandler> pointerUpHandler = &IPointerUpHandler::OnPointerUp;
    static constexpr Function<IPointerClickHandler> pointerClickHandler =
        &IPointerClickHandler::OnPointerClick;
    static constexpr Function<IInitializePotentialDragHandler> initializePotentialDrag =
        &IInitializePotentialDragHandler::OnInitializePotentialDrag;
    static constexpr Function<IBeginDragHandler> beginDragHandler = &IBeginDragHandler::OnBeginDrag;
    static constexpr Function<IDragHandler> dragHandler = &IDragHandler::OnDrag;
    static constexpr Function<IEndDragHandler> endDragHandler = &IEndDragHandler::OnEndDrag;
    static constexpr Function<IScrollHandler> scrollHandler = &IScrollHandler::OnScroll;

    // Calls fn on every handler of kind H on the target itself (not its
    // parents or children). True when the target had at least one. Data that
    // is no pointer event reaches no handler.
    template <class H>
    static bool Execute(GameObject* target, BaseEventData& data, Function<H> fn) {
        auto* pointer = dynamic_cast<PointerEventData*>(&data);
        if (!pointer || !Receives(target)) return false;
        std::vector<std::pair<Component*, H*>> handlers;
        for (Component* c : target->components())
            if (auto* h = dynamic_cast<H*>(c); h && Takes(c)) handlers.emplace_back(c, h);
        if (handlers.empty()) return false;
        RecordDispatch(H::kKind, target, *pointer);
        for (auto [component, handler] : handlers) {
            if (IsNull(component)) continue;
            try {
                (handler->*fn)(*pointer);
            } catch (const std::exception& e) {
                LogHandlerError(component, e);
            }
        }
        return true;
    }

    // Execute on the root, then on its parents in turn, up to the first that
    // has a handler of kind H; that object is returned (null: none had one).
    template <class H>
    static GameObject* ExecuteHierarchy(GameObject* root, BaseEventData& data, Function<H> fn) {
        for (GameObject* obj = root; obj; obj = ParentObject(obj))
            if (Execute<H>(obj, data, fn)) return obj;
        return nullptr;
    }

    // Whether the object itself has a handler of kind H that takes part now.
    template <class H>
    static bool CanHandleEvent(const GameObject* obj) {
        if (!Receives(obj)) return false;
        for (Component* c : obj->components())
            if (dynamic_cast<H*>(c) && Takes(c)) return true;
        return false;
    }

    // The root or its nearest parent that can handle kind H; null when none.
    template <class H>
    static GameObject* GetEventHandler(GameObject* root) {
        for (GameObject* obj = root; obj; obj = ParentObject(obj))
            if (CanHandleEvent<H>(obj)) return obj;
        return nullptr;
    }

private:
    // A live object active in the hierarchy.
    static bool Receives(const GameObject* obj);
    // Not destroyed and, for a behaviour, active and enabled.
    static bool Takes(const Component* component);
    static GameObject* ParentObject(const GameObject* obj);
    static void RecordDispatch(EventKind kind, GameObject* receiver, const PointerEventData& data);
    static void LogHandlerError(const Component* component, const std::exception& e);
};

}  // namespace Orvel
