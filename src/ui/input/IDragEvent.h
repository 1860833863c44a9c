#pragma once

#include "engine/Event.h"
#include "engine/ui/PointerEventData.h"

namespace Kiv {

// A drag source: what a follower of drags listens to.
class IDragEvent {
public:
    using DragEvent = Orvel::Event<Orvel::PointerEventData&>;

    virtual ~IDragEvent() = default;

    virtual void SetInteractable(bool interactable) = 0;
    virtual DragEvent& OnBeginDragEvent() = 0;
    virtual DragEvent& OnEndDragEvent() = 0;
    virtual DragEvent& OnDragEvent() = 0;
};

}  // namespace Kiv
