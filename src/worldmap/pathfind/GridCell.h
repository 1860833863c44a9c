#pragma once

#include <cstdint>

// One cell of a path-finding grid: x is the column, y the row (the row runs
// along the world z).
struct GridCell {
    int32_t x = 0;
    int32_t y = 0;

    friend bool operator==(GridCell, GridCell) = default;
};
