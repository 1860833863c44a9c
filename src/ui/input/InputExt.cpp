/*
 * Answers input queries from one of two sources, injected static values or the engine, chosen by
 * m_openTestMode at the moment of the call. UpdateTouch derives the mouse position and the button
 * flags from the first injected touch, so that mouse and touch readers follow the same pointer.
 * Nothing here resets the flags per frame: they stand until the next write or ClearInput.
 */
#include "ui/input/InputExt.h"

#include <cstddef>

#include "engine/Debug.h"

void InputExt::set_openTestMode(bool on) {
    m_openTestMode = on;
    if (!on) ClearInput();
}

void InputExt::ClearInput() {
    m_TouchList.clear();
    m_bMouseDown = false;
    m_bMouseMove = false;
    m_bMouseUp = false;
}

bool InputExt::mousePresent() {
    // Test mode reports no mouse, so a caller that chooses by this takes its touch path, although
    // the position and button queries still answer.
    if (m_openTestMode) return false;
    return Orvel::Input::mousePresent();
}

Orvel::Vector3 InputExt::mousePosition() {
    if (m_openTestMode) return m_mousePosition;
    return Orvel::Input::mousePosition();
}

int32_t InputExt::touchCount() {
    if (m_openTestMode) return static_cast<int32_t>(m_TouchList.size());
    return Orvel::Input::touchCount();
}

Orvel::Touch InputExt::GetTouch(int32_t index) {
    if (!m_openTestMode) return Orvel::Input::GetTouch(index);
    if (index < 0 || static_cast<size_t>(index) >= m_TouchList.size()) {
        Orvel::Debug::LogError("inputExt not touch");
        return getNewTouch();
    }
    return m_TouchList[static_cast<size_t>(index)];
}

void InputExt::UpdateTouch(int32_t index, const Orvel::Touch& touch) {
    if (!m_openTestMode) return;
    // The size is cast to a signed type so that a negative index also empties the list. With two
    // touches held, index 2 leaves just the new one, while index 3 makes three.
    if (index <= static_cast<int64_t>(m_TouchList.size())) m_TouchList.clear();
    m_TouchList.push_back(touch);

    const Orvel::Touch& first = m_TouchList.front();
    m_mousePosition = {first.position.x, first.position.y, 0};
    switch (first.phase) {
        case Orvel::TouchPhase::Began:
            SetFlags(true, false, false);
            break;
        case Orvel::TouchPhase::Moved:
            SetFlags(false, true, false);
            break;
        case Orvel::TouchPhase::Ended:
        case Orvel::TouchPhase::Canceled:
            SetFlags(false, false, true);
            break;
        // A resting touch writes no flag, so those of the phase before it stand.
        case Orvel::TouchPhase::Stationary:
            break;
    }
}

Orvel::Touch InputExt::getNewTouch() {
    return Orvel::Touch{};
}

bool InputExt::GetMouseButtonDown(int32_t /*button*/) {
    if (m_openTestMode) return m_bMouseDown;
    return Orvel::Input::GetMouseButtonDown(0);
}

bool InputExt::GetMouseButton(int32_t /*button*/) {
    if (m_openTestMode) return m_bMouseMove;
    return Orvel::Input::GetMouseButton(0);
}

bool InputExt::GetMouseButtonUp(int32_t /*button*/) {
    if (m_openTestMode) return m_bMouseUp;
    return Orvel::Input::GetMouseButtonUp(0);
}

void InputExt::SetMouseDown(bool value) {
    SetFlags(value, false, false);
}

void InputExt::SetMouseMove(bool value) {
    SetFlags(false, value, false);
}

void InputExt::SetMouseUp(bool value) {
    SetFlags(false, false, value);
}

void InputExt::SetFlags(bool down, bool move, bool up) {
    m_bMouseDown = down;
    m_bMouseMove = move;
    m_bMouseUp = up;
}
