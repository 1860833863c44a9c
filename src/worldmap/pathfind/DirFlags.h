#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "worldmap/pathfind/GridCell.h"

namespace PathFindingJPS {

// Directions as bits of a 32-bit set. North is toward smaller y.
enum EDirFlags : int32_t {
    NONE = 0,
    NORTH = 1,
    SOUTH = 2,
    EAST = 4,
    WEST = 8,
    NORTHEAST = 16,
    NORTHWEST = 32,
    SOUTHEAST = 64,
    SOUTHWEST = 128,
    ALL = 255,
};

struct DirFlags {
    // Each single direction with its offset.
    static const std::array<std::pair<EDirFlags, GridCell>, 8>& DirToPos();
    // The jump-distance slot of a single direction (NW, N, NE, W, E, SW, S,
    // SE are slots 0 to 7), -1 for any other value.
    static constexpr int32_t ToArrayIndex(int32_t dir) {
        switch (dir) {
            case NORTHWEST:
                return 0;
            case NORTH:
                return 1;
            case NORTHEAST:
                return 2;
            case WEST:
                return 3;
            case EAST:
                return 4;
            case SOUTHWEST:
                return 5;
            case SOUTH:
                return 6;
            case SOUTHEAST:
                return 7;
            default:
                return -1;
        }
    }
    // Any of the diagonal bits set.
    static constexpr bool IsDiagonal(int32_t dir) {
        return (dir & (NORTHEAST | NORTHWEST | SOUTHEAST | SOUTHWEST)) != 0;
    }
    // The offset of a single direction; (0, 0) for any other value.
    static constexpr GridCell ToPos(int32_t dir) {
        switch (dir) {
            case NORTH:
                return {0, -1};
            case SOUTH:
                return {0, 1};
            case EAST:
                return {1, 0};
            case WEST:
                return {-1, 0};
            case NORTHEAST:
                return {1, -1};
            case NORTHWEST:
                return {-1, -1};
            case SOUTHEAST:
                return {1, 1};
            case SOUTHWEST:
                return {-1, 1};
            default:
                return {0, 0};
        }
    }
};

}  // namespace PathFindingJPS
