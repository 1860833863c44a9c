#pragma once

#include <cstdint>

namespace Orvel {

// Padding of a layout, in whole units.
struct RectOffset {
    int32_t left = 0, right = 0, top = 0, bottom = 0;

    // Summed in 64 bits: two paddings near the int range must not overflow.
    int64_t horizontal() const { return int64_t{left} + right; }
    int64_t vertical() const { return int64_t{top} + bottom; }
    friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

}  // namespace Orvel
