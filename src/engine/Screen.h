#pragma once

#include <cstdint>

namespace Orvel {

// The size of the screen in pixels, 1280 x 720 until set, and its density in
// dots per inch, kDefaultDpi until set. Main thread only.
class Screen {
public:
    Screen() = delete;

    static constexpr int32_t kDefaultWidth = 1280;
    static constexpr int32_t kDefaultHeight = 720;
    // What a screen that reports no density is taken to have, so that code
    // dividing by the density never meets a 0.
    static constexpr float kDefaultDpi = 96;

    static int32_t width();
    static int32_t height();
    // Throws std::invalid_argument unless both are positive.
    static void SetSize(int32_t width, int32_t height);

    // Never 0: always a finite value above 0.
    static float dpi();
    // Throws std::invalid_argument for a non-finite value or one not above 0;
    // the density stays as it was.
    static void SetDpi(float dpi);

    // Back to the default size and density (an engine reset does this).
    static void Reset();
};

}  // namespace Orvel
