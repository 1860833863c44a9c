#pragma once

#include <cstdint>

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

// Keys arrive as injected events (from tests, the platform side or the host's
// command line) and are seen by the frame after the injection: GetKeyDown is
// true during that one frame. Injection is safe from any thread; GetKeyDown
// is for the main thread.
class Input {
public:
    Input() = delete;

    static void InjectKeyDown(KeyCode key);
    static bool GetKeyDown(KeyCode key);

private:
    friend class Engine;
    static void BeginFrame();
    static void Clear();
};

}  // namespace Orvel
