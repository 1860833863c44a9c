#pragma once

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"
#include "ui/input/IDragEvent.h"

namespace Kiv::CustomUI {

// Raises the drags of its object (begin, drag, end), each optionally passed
// on to the other UI objects under the pointer. While not Interactable it
// raises and passes nothing.
class UIDragEvent : public Orvel::Behaviour,
                    public Orvel::IBeginDragHandler,
                    public Orvel::IDragHandler,
                    public Orvel::IEndDragHandler,
                    public Kiv::IDragEvent {
public:
    static constexpr const char* TypeName = "Kiv.CustomUI.UIDragEvent";

    void SetInteractable(bool interactable) override { _interactable = interactable; }
    DragEvent& OnBeginDragEvent() override { return _onBeginDrag; }
    DragEvent& OnEndDragEvent() override { return _onEndDrag; }
    DragEvent& OnDragEvent() override { return _onDrag; }

    void OnDrag(Orvel::PointerEventData& eventData) override;
    void OnBeginDrag(Orvel::PointerEventData& eventData) override;
    void OnEndDrag(Orvel::PointerEventData& eventData) override;

    virtual bool Interactable() const { return _interactable; }

    // Pass-through on or off.
    bool penetrate = false;

    // "penetrate" and "_interactable".
    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

private:
    template <class H>
    void RaiseAndPass(DragEvent& event, Orvel::PointerEventData& eventData,
                      void (H::*fn)(Orvel::PointerEventData&));

    DragEvent _onBeginDrag{"OnBeginDragEvent"};
    DragEvent _onEndDrag{"OnEndDragEvent"};
    DragEvent _onDrag{"OnDragEvent"};
    bool _interactable = true;
};

}  // namespace Kiv::CustomUI
