#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace Orvel {

// Key codes with the numbers of the engine this host stands in for.
enum class KeyCode : int32_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,  // also the device's back key
    Space = 32,
};

// The phase of a touch in the frame it is reported in.
enum class TouchPhase : int32_t {
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class TouchType : int32_t {
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

// One finger on the screen, in screen pixels from the bottom-left corner. A
// default record has every field zero.
struct Touch {
    int32_t fingerId = 0;
    Vector2 position{};
    Vector2 rawPosition{};
    Vector2 deltaPosition{};
    float deltaTime = 0;
    int32_t tapCount = 0;
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;
    float pressure = 0;
    float maximumPossiblePressure = 0;
    float radius = 0;
    float radiusVariance = 0;
    float altitudeAngle = 0;
    float azimuthAngle = 0;
};

// The device input as the frame sees it. Everything arrives injected (from
// tests, the platform side or the host's command line) and is seen from the
// start of the next frame on: Engine::RunFrame takes what was injected since
// the last frame before anything of the frame reads input. Injection is safe
// from any thread; the reads are for the main thread.
//
// Events last one frame: a key down, a button's down and up flags, the
// scroll delta and the touch list are taken by one frame and are gone in the
// next unless injected again. States last until changed: the mouse's
// presence and position, whether a button is held, the axes.
//
// Mouse buttons are 0 (left / primary), 1 (right) and 2 (middle); other
// numbers throw std::out_of_range. Without any injection the mouse is
// present at (0, 0, 0) with no button held, there are no touches and both
// axes read 0.
class Input {
public:
    Input() = delete;

    static void InjectKeyDown(KeyCode key);
    static bool GetKeyDown(KeyCode key);

    // Reads of the current frame.
    static bool mousePresent();
    static Vector3 mousePosition();
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static Vector2 mouseScrollDelta();
    static int32_t touchCount();
    // Throws std::out_of_range outside 0 .. touchCount() - 1.
    static Touch GetTouch(int32_t index);
    static const std::vector<Touch>& touches();
    // "Horizontal" and "Vertical"; any other name throws std::invalid_argument.
    static float GetAxis(std::string_view axisName);

    // Injection for the next frame. Non-finite positions, deltas or axis
    // values, and axis values outside -1 .. 1, throw std::invalid_argument.
    static void SetMousePresent(bool present);
    static void SetMousePosition(Vector3 position);
    // down / up: the button went down / came up in the frame; held: it is
    // down during the frame (and the frames after, until set again).
    static void SetMouseButtons(int32_t button, bool down, bool held, bool up);
    static void SetMouseScrollDelta(Vector2 delta);
    static void SetTouches(std::vector<Touch> touches);
    static void SetAxis(std::string_view axisName, float value);

private:
    friend class Engine;
    static void BeginFrame();
    static void Clear();
};

}  // namespace Orvel
