#pragma once

#include <cstdint>

namespace MapUI {

// How a widget's pixels combine with what is behind them.
enum class BlendMode : int32_t {
    Normal = 0,
    None = 1,
    Add = 2,
    Multiply = 3,
    Screen = 4,
    Erase = 5,
    Mask = 6,
    Below = 7,
    Off = 8,
    One_OneMinusSrcAlpha = 9,
    Custom1 = 10,
    Custom2 = 11,
    Custom3 = 12,
};

}  // namespace MapUI
