#pragma once

#include <cstdint>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"

// The input facade of the UI code and the scripts: the pointer, the touches
// and the primary button, read from the engine or, while test mode is on,
// from values the scripts inject. Process-wide state; main thread only.
//
// The three button flags are exclusive whenever they are written here: each
// writer sets one and clears the other two, except ClearInput, which clears
// all three.
class InputExt {
public:
    InputExt() = delete;

    static bool openTestMode() { return m_openTestMode; }
    // The property's write: switching test mode off also drops what was
    // injected (ClearInput).
    static void set_openTestMode(bool on);
    // Stores the flag only: injected touches and flags wait for the next
    // switch on.
    static void SetOpenTestMode(bool on) { m_openTestMode = on; }
    // Empties the injected touches and clears the three flags; the injected
    // position stays.
    static void ClearInput();

    static bool mousePresent();
    static Orvel::Vector3 mousePosition();
    // Stores the injected position in either mode.
    static void SetMousePosition(Orvel::Vector3 position) { m_mousePosition = position; }

    static int32_t touchCount();
    // In test mode an index outside the injected touches logs an error and
    // answers a touch of zeros; otherwise the engine's touch (std::out_of_range
    // for a bad index).
    static Orvel::Touch GetTouch(int32_t index);
    // Test mode only: index <= count empties the list first (so index 0
    // always leaves the one new touch), a larger index appends. The first
    // touch becomes the pointer and its phase sets the flags.
    static void UpdateTouch(int32_t index, const Orvel::Touch& touch);
    static Orvel::Touch getNewTouch();

    // The button is accepted and not used: the primary button is the one read.
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonUp(int32_t button);

    static bool mouseDown() { return m_bMouseDown; }
    static bool mouseMove() { return m_bMouseMove; }
    static bool mouseUp() { return m_bMouseUp; }
    static void SetMouseDown(bool value);
    static void SetMouseMove(bool value);
    static void SetMouseUp(bool value);

private:
    static void SetFlags(bool down, bool move, bool up);

    static inline bool m_openTestMode = false;
    static inline Orvel::Vector3 m_mousePosition{0, 0, 0};
    static inline std::vector<Orvel::Touch> m_TouchList;
    static inline bool m_bMouseDown = false;
    static inline bool m_bMouseMove = false;
    static inline bool m_bMouseUp = false;
};
