/*
 * Pairs each of the eight single directions with its grid step; the steps come from ToPos, and the
 * table is built once, on the first call.
 */
#include "worldmap/pathfind/DirFlags.h"

namespace PathFindingJPS {

const std::array<std::pair<EDirFlags, GridCell>, 8>& DirFlags::DirToPos() {
    static const std::array<std::pair<EDirFlags, GridCell>, 8> table = {{
        {NORTH, ToPos(NORTH)},
        {SOUTH, ToPos(SOUTH)},
        {EAST, ToPos(EAST)},
        {WEST, ToPos(WEST)},
        {NORTHEAST, ToPos(NORTHEAST)},
        {NORTHWEST, ToPos(NORTHWEST)},
        {SOUTHEAST, ToPos(SOUTHEAST)},
        {SOUTHWEST, ToPos(SOUTHWEST)},
    }};
    return table;
}

}  // namespace PathFindingJPS
