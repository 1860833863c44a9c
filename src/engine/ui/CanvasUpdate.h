#pragma once

#include <cstdint>

namespace Orvel {

// The stages of a canvas element's rebuild, in the order they run.
enum class CanvasUpdate : int32_t {
    Prelayout = 0,
    Layout = 1,
    PostLayout = 2,
    PreRender = 3,
    LatePreRender = 4,
};

}  // namespace Orvel
