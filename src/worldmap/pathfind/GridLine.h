#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "worldmap/pathfind/GridCell.h"

namespace GridLine {

// Whether the straight line from a to b crosses only cells that pass.
// The major axis is y when |dy| > |dx| (equal spans count as x); the minor
// coordinate starts at a's, grows by the single-precision slope at each
// major step (accumulated, not recomputed) and is rounded to the nearest
// integer with halves to even. Cell a is tested twice (once on its own,
// once as the loop's first cell), cell b never: the test covers a and every
// column (or row) strictly between a and b.
template <class Passes>
bool IsClear(GridCell a, GridCell b, Passes passes) {
    const bool steep = std::llabs(int64_t{b.y} - a.y) > std::llabs(int64_t{b.x} - a.x);
    const int32_t major0 = steep ? a.y : a.x;
    const int32_t minor0 = steep ? a.x : a.y;
    const int32_t major1 = steep ? b.y : b.x;
    const int32_t minor1 = steep ? b.x : b.y;
    if (!passes(a)) return false;
    if (major1 == major0) return true;
    const int32_t step = major1 > major0 ? 1 : -1;
    const float slope = static_cast<float>(int64_t{minor1} - minor0) /
                        static_cast<float>(std::llabs(int64_t{major1} - major0));
    float acc = static_cast<float>(minor0);
    for (int32_t major = major0; major != major1; major += step) {
        // The default rounding mode rounds halves to even.
        const float rounded = std::nearbyint(acc);
        // A minor coordinate beyond 32 bits lies outside every grid.
        if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f)) return false;
        const auto minor = static_cast<int32_t>(rounded);
        if (!passes(steep ? GridCell{minor, major} : GridCell{major, minor})) return false;
        acc += slope;
    }
    return true;
}

}  // namespace GridLine
