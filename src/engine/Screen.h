#pragma once

#include <cstdint>

namespace Orvel {

// The size of the screen in pixels; 1280 x 720 until set. Main thread only.
class Screen {
public:
    Screen() = delete;

    static constexpr int32_t kDefaultWidth = 1280;
    static constexpr int32_t kDefaultHeight = 720;

    static int32_t width();
    static int32_t height();
    // Throws std::invalid_argument unless both are positive.
    static void SetSize(int32_t width, int32_t height);
    // Back to the default size (an engine reset does this).
    static void Reset();
};

}  // namespace Orvel
