#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "worldmap/pathfind/IGraph.h"

namespace AStar {

// The walk mask as a grid: one byte per cell and a penalty per cell (every
// penalty is 0 as built; nothing sets one).
class Graph final : public IGraph {
public:
    // Throws ArgumentError "height should be more than zero" (parameter
    // "height") or "value should be more than zero" (parameter "width"), and
    // std::length_error for a grid of more than INT32_MAX cells.
    Graph(int32_t height, int32_t width);

    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    bool IsMovable(GridCell cell, uint8_t maskValue) const override {
        return Contains(cell) && Mask[Index(cell)] >= maskValue;
    }
    bool IsMovableByValue(GridCell cell, uint8_t maskValue) const override {
        return Contains(cell) && Mask[Index(cell)] == maskValue;
    }
    void SetMovable(GridCell cell, uint8_t maskValue) override;
    std::span<const uint8_t> GetMaskArray() const override { return {}; }
    uint8_t GetPenalties(GridCell cell) const override {
        return Contains(cell) ? Penalties[Index(cell)] : 0;
    }
    std::span<const uint8_t> GetPenaltiesArray() const override;
    int32_t GetMaskValue(int32_t x, int32_t y) const override;

    // Frees the native copy of the penalties (the owner does, at its end).
    void Release();

    bool Contains(GridCell cell) const {
        return cell.x >= 0 && cell.x < width_ && cell.y >= 0 && cell.y < height_;
    }
    // Only for cells inside the grid.
    size_t Index(GridCell cell) const {
        return static_cast<size_t>(cell.x) +
               static_cast<size_t>(cell.y) * static_cast<size_t>(width_);
    }

    std::vector<uint8_t> Mask;
    std::vector<uint8_t> Penalties;

private:
    std::unique_ptr<uint8_t[]> NativePenalties;
    int32_t width_;
    int32_t height_;
};

}  // namespace AStar
