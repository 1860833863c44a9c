/*
 * Keeps two records of the devices under one static state: the injected one, which the setters
 * fill, and the current one, which the getters read. BeginFrame moves the first into the second
 * and seeds a new injected record with what must last. Setters and frame changes take the mutex,
 * while getters take none, so reads belong on the thread that runs BeginFrame and Clear. Before a
 * frame takes it, a later setter call replaces an earlier one, but key downs add up.
 */
#include "engine/Input.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvel {

namespace {

constexpr int32_t kButtons = 3;

struct Buttons {
    bool down[kButtons] = {};
    bool held[kButtons] = {};
    bool up[kButtons] = {};
};

// One frame's view of the devices.
struct Frame {
    // May hold the same key twice; GetKeyDown only asks whether it is present.
    std::vector<KeyCode> keysDown;
    bool mousePresent = true;
    Vector3 mousePosition{};
    Buttons buttons;
    Vector2 scrollDelta{};
    std::vector<Touch> touches;
    float horizontal = 0;
    float vertical = 0;
};

struct InputState {
    std::mutex mutex;
    Frame injected;  // taken by the next frame (main thread reads `now`)
    Frame now;
};

// A function-local static is built on first use, and C++ makes that construction thread-safe, so
// the first injection may come from any thread.
InputState& State() {
    static InputState state;
    return state;
}

// Hands the number back so that the check can sit inside a subscript and run before the array is
// touched.
int32_t CheckedButton(int32_t button) {
    if (button < 0 || button >= kButtons)
        throw std::out_of_range("Input: mouse button " + std::to_string(button) +
                                " is not 0, 1 or 2");
    return button;
}

void RequireFinite(std::initializer_list<float> values, const char* what) {
    for (float v : values)
        if (!std::isfinite(v))
            throw std::invalid_argument(std::string("Input: ") + what + " must be finite");
}

// Returns a reference so that one name lookup serves both GetAxis and SetAxis.
float& AxisIn(Frame& frame, std::string_view name) {
    if (name == "Horizontal") return frame.horizontal;
    if (name == "Vertical") return frame.vertical;
    throw std::invalid_argument("Input: axis \"" + std::string(name) + "\" is not set up");
}

// What stays for the frame after: the states, not the one-frame events.
Frame Carried(const Frame& taken) {
    // Starting from a default frame is what drops the one-frame events. A field added to Frame
    // lasts a single frame unless it is copied here too.
    Frame next;
    next.mousePresent = taken.mousePresent;
    next.mousePosition = taken.mousePosition;
    // With down and held both set, the next frame reads both as true, and the one after reads held
    // alone.
    std::copy(std::begin(taken.buttons.held), std::end(taken.buttons.held),
              std::begin(next.buttons.held));
    next.horizontal = taken.horizontal;
    next.vertical = taken.vertical;
    return next;
}

}  // namespace

void Input::InjectKeyDown(KeyCode key) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.injected.keysDown.push_back(key);
}

bool Input::GetKeyDown(KeyCode key) {
    const auto& down = State().now.keysDown;
    return std::find(down.begin(), down.end(), key) != down.end();
}

bool Input::mousePresent() {
    return State().now.mousePresent;
}

Vector3 Input::mousePosition() {
    return State().now.mousePosition;
}

bool Input::GetMouseButtonDown(int32_t button) {
    return State().now.buttons.down[CheckedButton(button)];
}

bool Input::GetMouseButton(int32_t button) {
    return State().now.buttons.held[CheckedButton(button)];
}

bool Input::GetMouseButtonUp(int32_t button) {
    return State().now.buttons.up[CheckedButton(button)];
}

Vector2 Input::mouseScrollDelta() {
    return State().now.scrollDelta;
}

int32_t Input::touchCount() {
    return static_cast<int32_t>(State().now.touches.size());
}

Touch Input::GetTouch(int32_t index) {
    const auto& touches = State().now.touches;
    if (index < 0 || static_cast<size_t>(index) >= touches.size())
        throw std::out_of_range("Input: touch index " + std::to_string(index) +
                                " is out of range (" + std::to_string(touches.size()) +
                                " touches)");
    return touches[static_cast<size_t>(index)];
}

// The reference is to the live list, which BeginFrame and Clear replace; copy it to keep touches
// beyond the frame.
const std::vector<Touch>& Input::touches() {
    return State().now.touches;
}

float Input::GetAxis(std::string_view axisName) {
    return AxisIn(State().now, axisName);
}

void Input::SetMousePresent(bool present) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.injected.mousePresent = present;
}

void Input::SetMousePosition(Vector3 position) {
    RequireFinite({position.x, position.y, position.z}, "the mouse position");
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.injected.mousePosition = position;
}

// The flags are stored as given and all three are overwritten, so a press and release that fall
// within one frame must come in a single call, such as down true, held false, up true.
void Input::SetMouseButtons(int32_t button, bool down, bool held, bool up) {
    const auto b = static_cast<size_t>(CheckedButton(button));
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.injected.buttons.down[b] = down;
    state.injected.buttons.held[b] = held;
    state.injected.buttons.up[b] = up;
}

void Input::SetMouseScrollDelta(Vector2 delta) {
    RequireFinite({delta.x, delta.y}, "the scroll delta");
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.injected.scrollDelta = delta;
}

void Input::SetTouches(std::vector<Touch> touches) {
    // Every touch is checked before the lock is taken, so one bad record rejects the whole list
    // and leaves the pending touches as they were.
    for (const Touch& t : touches) {
        RequireFinite({t.position.x, t.position.y, t.rawPosition.x, t.rawPosition.y,
                       t.deltaPosition.x, t.deltaPosition.y, t.deltaTime, t.pressure},
                      "a touch's values");
        // The enum has a fixed underlying type, so a cast can give it a number outside its named
        // values.
        const auto phase = static_cast<int32_t>(t.phase);
        if (phase < 0 || phase > 4)
            throw std::invalid_argument("Input: touch phase " + std::to_string(phase) +
                                        " is not 0 to 4");
    }
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.injected.touches = std::move(touches);
}

void Input::SetAxis(std::string_view axisName, float value) {
    // The finite test is needed besides the range: NaN compares false with both limits and would
    // pass them.
    if (!std::isfinite(value) || value < -1 || value > 1)
        throw std::invalid_argument("Input: an axis value must lie within -1 and 1");
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // An unknown name throws here, before the assignment; the guard then releases the mutex and no
    // axis has changed.
    AxisIn(state.injected, axisName) = value;
}

void Input::BeginFrame() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.now = std::move(state.injected);
    // Must read from the current frame: the move above has left the injected one with unspecified
    // lists.
    state.injected = Carried(state.now);
}

void Input::Clear() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.injected = Frame{};
    state.now = Frame{};
}

}  // namespace Orvel
