#pragma once

#include <cstdint>

// Whether a pass with a refresh interval redoes its work this frame: on
// frames whose count the interval divides. An interval of 0 (or less)
// refreshes only frame 0, without dividing by it.
constexpr bool IsRefreshFrame(int32_t frameCount, int32_t interval) {
    if (interval <= 0) return frameCount == 0;
    return frameCount % interval == 0;
}
