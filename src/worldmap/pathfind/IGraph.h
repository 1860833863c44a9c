#pragma once

#include <cstdint>
#include <span>

#include "worldmap/pathfind/GridCell.h"

namespace AStar {

// A grid of byte cells, W wide and H high, cell (x, y) at index x + y × W.
// A cell lies inside the grid when 0 <= x < W and 0 <= y < H.
class IGraph {
public:
    virtual ~IGraph() = default;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Inside the grid and its byte at least maskValue.
    virtual bool IsMovable(GridCell cell, uint8_t maskValue) const = 0;
    // Inside the grid and its byte equal to maskValue.
    virtual bool IsMovableByValue(GridCell cell, uint8_t maskValue) const = 0;
    // Stores the byte; a cell outside the grid changes nothing.
    virtual void SetMovable(GridCell cell, uint8_t maskValue) = 0;
    // The native copy of the mask: never made, so always empty.
    virtual std::span<const uint8_t> GetMaskArray() const = 0;
    // The cell's penalty; 0 outside the grid.
    virtual uint8_t GetPenalties(GridCell cell) const = 0;
    // The native copy of the penalties (empty once released).
    virtual std::span<const uint8_t> GetPenaltiesArray() const = 0;
    // The byte at index x + y × W, or -1 when that index lies outside
    // 0 .. W × H - 1; x alone is not bounded, so it may address another row.
    virtual int32_t GetMaskValue(int32_t x, int32_t y) const = 0;
};

}  // namespace AStar
