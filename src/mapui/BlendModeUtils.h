#pragma once

#include <cstdint>

#include "mapui/BlendMode.h"

namespace Orvel {
class Material;
}

namespace MapUI {

// The blend factors of each blend mode, numbered as the engine's blend
// factors (0 Zero, 1 One, 2 DstColor, 3 SrcColor, 4 OneMinusDstColor,
// 5 SrcAlpha, 6 OneMinusSrcColor, 7 DstAlpha, 8 OneMinusDstAlpha,
// 9 SrcAlphaSaturate, 10 OneMinusSrcAlpha).
class BlendModeUtils {
public:
    BlendModeUtils() = delete;

    struct Factors {
        int32_t srcFactor = 0;
        int32_t dstFactor = 0;
        bool pma = false;  // the colour is premultiplied by alpha
    };

    // The row of the mode; a value outside the table reads as Normal.
    static Factors Get(BlendMode mode);
    // Writes the mode's factors onto the material ("_BlendSrcFactor",
    // "_BlendDstFactor", "_ColorOption" 1 when premultiplied, else 0).
    static void Apply(Orvel::Material* material, BlendMode mode);
};

}  // namespace MapUI
