#pragma once

#include <array>
#include <cstdint>

#include "worldmap/pathfind/DirFlags.h"
#include "worldmap/pathfind/GridCell.h"

namespace PathFindingJPS {

// The search node of one cell, made once and reused by every later search.
struct JPSPlusNode {
    using Distances = std::array<int16_t, 8>;

    JPSPlusNode(GridCell position, const Distances* jumpDistances)
        : Position(position), mJumpDistances(jumpDistances) {}

    // Takes the distances and forgets the last search.
    void Refresh(const Distances* jumpDistances) {
        mJumpDistances = jumpDistances;
        Parent = nullptr;
        G = 0;
        H = 0;
        closed = false;
    }

    // The jump distance toward a single direction.
    int32_t GetDistance(int32_t dir) const {
        const int32_t slot = DirFlags::ToArrayIndex(dir);
        return slot < 0 ? 0 : (*mJumpDistances)[static_cast<size_t>(slot)];
    }

    int64_t F() const { return G + H; }

    GridCell Position;
    // Cost from the start. Kept in 64 bits: a chain of long jumps over a
    // huge map would leave 32.
    int64_t G = 0;
    int32_t H = 0;
    JPSPlusNode* Parent = nullptr;
    // The block's distances, shared with the baked map.
    const Distances* mJumpDistances;
    // Taken off the open list in this search (the closed set).
    bool closed = false;
    // Creation number within the searcher's cache.
    uint32_t serial = 0;
};

}  // namespace PathFindingJPS
