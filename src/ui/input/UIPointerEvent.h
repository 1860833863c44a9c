#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Event.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"
#include "ui/input/IPointerEvent.h"

namespace Kiv::CustomUI {

// Raises the pointer events of its object (down, up, enter, exit, click)
// and a long press in three stages, each optionally passed on to the other
// UI objects under the pointer. The long press times the first press that
// is not yet released: after LongPressTime seconds of frame time it raises
// the begin stage once and then the press stage every frame of the hold;
// the release raises the end stage before up. A click is raised whether or
// not the press grew long.
class UIPointerEvent : public Orvel::Behaviour,
                       public Orvel::IPointerClickHandler,
                       public Orvel::IPointerDownHandler,
                       public Orvel::IPointerUpHandler,
                       public Orvel::IPointerEnterHandler,
                       public Orvel::IPointerExitHandler,
                       public Kiv::IPointerEvent {
public:
    static constexpr const char* TypeName = "Kiv.CustomUI.UIPointerEvent";
    using PointerEvent = Orvel::Event<Orvel::PointerEventData&>;

    void OnPointerClick(Orvel::PointerEventData& eventData) override;
    void OnPointerDown(Orvel::PointerEventData& eventData) override;
    void OnPointerUp(Orvel::PointerEventData& eventData) override;
    void OnPointerEnter(Orvel::PointerEventData& eventData) override;
    void OnPointerExit(Orvel::PointerEventData& eventData) override;

    virtual PointerEvent& OnPointerDown() { return onPointerDown_; }
    virtual PointerEvent& OnPointerUp() { return onPointerUp_; }
    virtual PointerEvent& OnPointerEnter() { return onPointerEnter_; }
    virtual PointerEvent& OnPointerExit() { return onPointerExit_; }
    virtual PointerEvent& OnPointerClick() { return onPointerClick_; }
    virtual PointerEvent& OnBeginPointerLongPress() { return onBeginPointerLongPress_; }
    virtual PointerEvent& OnPointerLongPress() { return onPointerLongPress_; }
    virtual PointerEvent& OnEndPointerLongPress() { return onEndPointerLongPress_; }

    float LongPressTime() const { return _longPressTime; }
    void SetLongPressTime(float seconds) { _longPressTime = seconds; }
    bool penetrate() const { return _penetrate; }
    void SetPenetrate(bool on) { _penetrate = on; }

    void Update() override;

    // "_penetrate" and "_longPressTime".
    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

private:
    template <class H>
    void PassOn(Orvel::PointerEventData& eventData, void (H::*fn)(Orvel::PointerEventData&));

    bool _penetrate = false;
    float _longPressTime = 0.5f;
    std::shared_ptr<Orvel::PointerEventData> _longPressdata;
    float _remainTime = 0;
    bool _longPress = false;

    PointerEvent onPointerDown_{"OnPointerDown"};
    PointerEvent onPointerUp_{"OnPointerUp"};
    PointerEvent onPointerEnter_{"OnPointerEnter"};
    PointerEvent onPointerExit_{"OnPointerExit"};
    PointerEvent onPointerClick_{"OnPointerClick"};
    PointerEvent onBeginPointerLongPress_{"OnBeginPointerLongPress"};
    PointerEvent onPointerLongPress_{"OnPointerLongPress"};
    PointerEvent onEndPointerLongPress_{"OnEndPointerLongPress"};
};

}  // namespace Kiv::CustomUI
