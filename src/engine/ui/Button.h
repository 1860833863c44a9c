#pragma once

#include "engine/Event.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Selectable.h"

namespace Orvel {

class PointerEventData;

// A plain push button: a click of the left button on it raises onClick,
// while it is active and interactable. Scripts reach onClick as an
// Orvel.Events.Event (see core/EventBinding.h).
class Button : public Selectable, public IPointerClickHandler {
public:
    Button() = default;

    Event<>& onClick() { return onClick_; }

    void OnPointerClick(PointerEventData& eventData) override;

private:
    void Press();

    Event<> onClick_{"Button.onClick"};
};

}  // namespace Orvel
