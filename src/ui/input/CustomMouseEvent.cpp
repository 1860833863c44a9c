/*
 * Polls the engine's state of button 0 once per Update and turns it into calls on three listener
 * lists, keyed by the identity given when a listener is added. OnDestroy empties the lists, which
 * lets go of whatever the stored closures hold.
 */
#include "ui/input/CustomMouseEvent.h"

#include <utility>

#include "engine/Input.h"

void CustomMouseEvent::AddMouseDownListener(ActionList::Identity identity,
                                            std::function<void()> listener) {
    _onMouseDownListeners.Add(identity, std::move(listener));
}

void CustomMouseEvent::RemoveMouseDownListener(ActionList::Identity identity) {
    _onMouseDownListeners.Remove(identity);
}

void CustomMouseEvent::AddMouseUpListener(ActionList::Identity identity,
                                          std::function<void()> listener) {
    _onMouseUpListeners.Add(identity, std::move(listener));
}

void CustomMouseEvent::RemoveMouseUpListener(ActionList::Identity identity) {
    _onMouseUpListeners.Remove(identity);
}

void CustomMouseEvent::AddMouseClickedListener(ActionList::Identity identity,
                                               std::function<void()> listener) {
    _onMouseClickedListeners.Add(identity, std::move(listener));
}

void CustomMouseEvent::RemoveMouseClickedListener(ActionList::Identity identity) {
    _onMouseClickedListeners.Remove(identity);
}

void CustomMouseEvent::Update() {
    if (!enable_) return;
    if (Orvel::Input::GetMouseButtonDown(0)) {
        _isPressed = true;
        _onMouseDownListeners.Invoke();
        return;
    }
    if (!Orvel::Input::GetMouseButtonUp(0)) return;
    _onMouseUpListeners.Invoke();
    // An up with no noted down, such as the end of a press made while enable_ was false, has
    // reached the up listeners but raises no click.
    if (!_isPressed) return;
    // Cleared before the click listeners run, so one down yields at most one click.
    _isPressed = false;
    _onMouseClickedListeners.Invoke();
}

void CustomMouseEvent::OnDestroy() {
    _onMouseDownListeners.Clear();
    _onMouseUpListeners.Clear();
    _onMouseClickedListeners.Clear();
}
