/*
 * Hands each pointer callback to its listeners and then to the objects beneath, and times a hold
 * between down and up. A set _longPressdata is also the mark that a press is being timed:
 * OnPointerDown sets it, Update adds frame time while it is set, and OnPointerUp clears it
 * together with the timer and the flag.
 */
#include "ui/input/UIPointerEvent.h"

#include "engine/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/StandaloneInputModule.h"
#include "ui/input/PointerPassThrough.h"

namespace Kiv::CustomUI {

namespace {

// The input module's own record when the press came from it (the timed
// record then follows the pointer), else a copy that outlives the call.
std::shared_ptr<Orvel::PointerEventData> KeepRecord(Orvel::PointerEventData& data) {
    // The address decides, not the pointer id: a different record with the same id is still
    // copied.
    if (Orvel::EventSystem* system = data.eventSystem())
        if (Orvel::StandaloneInputModule* module = system->currentInputModule())
            if (auto own = module->GetPointerData(data.pointerId()); own.get() == &data) return own;
    return std::make_shared<Orvel::PointerEventData>(data);
}

}  // namespace

template <class H>
void UIPointerEvent::PassOn(Orvel::PointerEventData& eventData,
                            void (H::*fn)(Orvel::PointerEventData&)) {
    if (!_penetrate) return;
    PointerPassThrough::Pass<H>(gameObject(), eventData, fn);
}

void UIPointerEvent::OnPointerClick(Orvel::PointerEventData& eventData) {
    onPointerClick_.Raise(eventData);
    PassOn(eventData, Orvel::ExecuteEvents::pointerClickHandler);
}

void UIPointerEvent::OnPointerDown(Orvel::PointerEventData& eventData) {
    // A second down during a hold keeps the first record and does not restart the timer.
    if (!_longPressdata) _longPressdata = KeepRecord(eventData);
    onPointerDown_.Raise(eventData);
    PassOn(eventData, Orvel::ExecuteEvents::pointerDownHandler);
}

void UIPointerEvent::OnPointerUp(Orvel::PointerEventData& eventData) {
    if (_longPressdata && _longPress) {
        // The local pointer keeps the record alive should a listener reset the member.
        const auto timed = _longPressdata;
        onEndPointerLongPress_.Raise(*timed);
    }
    onPointerUp_.Raise(eventData);
    PassOn(eventData, Orvel::ExecuteEvents::pointerUpHandler);
    // OnPointerDown does not zero the timer, so without this the next hold would start with the
    // old time.
    _longPressdata.reset();
    _longPress = false;
    _remainTime = 0;
}

void UIPointerEvent::OnPointerEnter(Orvel::PointerEventData& eventData) {
    onPointerEnter_.Raise(eventData);
    PassOn(eventData, Orvel::ExecuteEvents::pointerEnterHandler);
}

void UIPointerEvent::OnPointerExit(Orvel::PointerEventData& eventData) {
    onPointerExit_.Raise(eventData);
    PassOn(eventData, Orvel::ExecuteEvents::pointerExitHandler);
}

void UIPointerEvent::Update() {
    if (!_longPressdata) return;
    _remainTime += Orvel::Time::deltaTime();
    // The timer counts up and the test is strict: at 0.5 seconds and frames of 0.25, the second
    // frame still returns and the third, at 0.75, begins the long press.
    if (_remainTime <= _longPressTime) return;
    // A listener may release the press: the record stays alive for the frame.
    const auto timed = _longPressdata;
    if (!_longPress) {
        _longPress = true;
        onBeginPointerLongPress_.Raise(*timed);
    }
    onPointerLongPress_.Raise(*timed);
}

void UIPointerEvent::ApplyFields(const Orvel::ComponentFields& fields) {
    _penetrate = fields.GetBool("_penetrate", _penetrate);
    _longPressTime = fields.GetFloat("_longPressTime", _longPressTime);
}

void UIPointerEvent::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    fields.SetBool("_penetrate", _penetrate);
    fields.SetFloat("_longPressTime", _longPressTime);
}

}  // namespace Kiv::CustomUI
