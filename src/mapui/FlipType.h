#pragma once

#include <cstdint>

namespace MapUI {

// Mirroring of a texture region's UV rectangle.
enum class FlipType : int32_t { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

}  // namespace MapUI
