/*
 * Defines the contract between pointer event dispatch and the components that receive it. Each
 * event kind has one interface, with a single callback and a constant naming its kind, so code
 * templated on the interface can get the kind without a lookup. Callbacks share one signature and
 * take the event data by mutable reference, so what a handler changes in it is visible to the
 * caller.
 */
#pragma once

#include <cstdint>

namespace Orvel {

// A forward declaration is enough, as the callbacks only take references.
class PointerEventData;

// The kinds of pointer event the input module delivers (and the dispatch log
// records).
enum class EventKind : int32_t {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    InitializePotentialDrag = 5,
    BeginDrag = 6,
    Drag = 7,
    EndDrag = 8,
    Scroll = 9,
};

// "PointerEnter", "PointerExit", ..., "Scroll".
const char* EventKindName(EventKind kind);

// Marker base of every handler interface. A component takes events of a kind
// by deriving from that kind's interface besides its component base.
class IEventSystemHandler {
public:
    // Makes the handlers polymorphic, so that a dynamic_cast can find out which interfaces a
    // component implements.
    virtual ~IEventSystemHandler() = default;
};

// Virtual inheritance, here and in the interfaces below, gives a component that handles several
// kinds a single IEventSystemHandler base; without it, converting such a component to that base
// would be ambiguous.
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    static constexpr EventKind kKind = EventKind::PointerEnter;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};

class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    static constexpr EventKind kKind = EventKind::PointerExit;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};

class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    static constexpr EventKind kKind = EventKind::PointerDown;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    static constexpr EventKind kKind = EventKind::PointerUp;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    static constexpr EventKind kKind = EventKind::PointerClick;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    static constexpr EventKind kKind = EventKind::InitializePotentialDrag;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};

class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    static constexpr EventKind kKind = EventKind::BeginDrag;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler : public virtual IEventSystemHandler {
public:
    static constexpr EventKind kKind = EventKind::Drag;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler : public virtual IEventSystemHandler {
public:
    static constexpr EventKind kKind = EventKind::EndDrag;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

class IScrollHandler : public virtual IEventSystemHandler {
public:
    static constexpr EventKind kKind = EventKind::Scroll;
    virtual void OnScroll(PointerEventData& eventData) = 0;
};

}  // namespace Orvel
