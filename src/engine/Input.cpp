#include "engine/Input.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Orvel {

namespace {

struct KeyState {
    std::mutex mutex;
    std::vector<KeyCode> injected;  // seen from the next frame on
    std::vector<KeyCode> down;      // this frame's key downs (main thread)
};

KeyState& Keys() {
    static KeyState keys;
    return keys;
}

}  // namespace

void Input::InjectKeyDown(KeyCode key) {
    auto& keys = Keys();
    std::lock_guard lock(keys.mutex);
    keys.injected.push_back(key);
}

bool Input::GetKeyDown(KeyCode key) {
    const auto& down = Keys().down;
    return std::find(down.begin(), down.end(), key) != down.end();
}

void Input::BeginFrame() {
    auto& keys = Keys();
    std::lock_guard lock(keys.mutex);
    keys.down.swap(keys.injected);
    keys.injected.clear();
}

void Input::Clear() {
    auto& keys = Keys();
    std::lock_guard lock(keys.mutex);
    keys.injected.clear();
    keys.down.clear();
}

}  // namespace Orvel
