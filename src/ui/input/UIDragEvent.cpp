/*
 * Answers the three drag callbacks through RaiseAndPass, which runs the listeners first and takes
 * the handler kind H from the function pointer it is given.
 */
#include "ui/input/UIDragEvent.h"

#include "engine/ui/ExecuteEvents.h"
#include "ui/input/PointerPassThrough.h"

namespace Kiv::CustomUI {

template <class H>
void UIDragEvent::RaiseAndPass(DragEvent& event, Orvel::PointerEventData& eventData,
                               void (H::*fn)(Orvel::PointerEventData&)) {
    if (!_interactable) return;
    event.Raise(eventData);
    // penetrate is read after the listeners ran, so one that switches it changes this same event;
    // _interactable is not read again, so turning it off there does not stop the pass.
    if (penetrate) PointerPassThrough::Pass<H>(gameObject(), eventData, fn);
}

void UIDragEvent::OnDrag(Orvel::PointerEventData& eventData) {
    RaiseAndPass(_onDrag, eventData, Orvel::ExecuteEvents::dragHandler);
}

void UIDragEvent::OnBeginDrag(Orvel::PointerEventData& eventData) {
    RaiseAndPass(_onBeginDrag, eventData, Orvel::ExecuteEvents::beginDragHandler);
}

void UIDragEvent::OnEndDrag(Orvel::PointerEventData& eventData) {
    RaiseAndPass(_onEndDrag, eventData, Orvel::ExecuteEvents::endDragHandler);
}

void UIDragEvent::ApplyFields(const Orvel::ComponentFields& fields) {
    penetrate = fields.GetBool("penetrate", penetrate);
    _interactable = fields.GetBool("_interactable", _interactable);
}

void UIDragEvent::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    fields.SetBool("penetrate", penetrate);
    fields.SetBool("_interactable", _interactable);
}

}  // namespace Kiv::CustomUI
