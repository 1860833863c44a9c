/*
 * Stores a grid as flat row-by-row byte arrays. The constructor checks the sizes before it
 * allocates, so a Graph that exists has at least one cell, and every mask byte starts at 0. The
 * penalties are copied once into a separate buffer that later changes to Penalties do not reach;
 * Release frees that buffer alone, and the mask stays usable.
 */
#include "worldmap/pathfind/Graph.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "worldmap/pathfind/ArgumentError.h"

namespace AStar {

namespace {

void CheckSize(int32_t height, int32_t width) {
    if (height < 1) throw ArgumentError("height should be more than zero", "height");
    if (width < 1) throw ArgumentError("value should be more than zero", "width");
}

// The product is taken in 64 bits because two valid 32-bit sizes can overflow: 65536 x 65536 would
// wrap to 0 and pass the check.
size_t CellCount(int32_t width, int32_t height) {
    const int64_t cells = int64_t{width} * height;
    if (cells > std::numeric_limits<int32_t>::max())
        throw std::length_error("a grid of " + std::to_string(width) + " x " +
                                std::to_string(height) + " cells is larger than " +
                                std::to_string(std::numeric_limits<int32_t>::max()) + " cells");
    return static_cast<size_t>(cells);
}

}  // namespace

Graph::Graph(int32_t height, int32_t width) : width_(width), height_(height) {
    CheckSize(height, width);
    const size_t cells = CellCount(width_, height_);
    Mask.assign(cells, 0);
    Penalties.assign(cells, 0);
    NativePenalties = std::make_unique<uint8_t[]>(cells);
    std::copy(Penalties.begin(), Penalties.end(), NativePenalties.get());
}

void Graph::SetMovable(GridCell cell, uint8_t maskValue) {
    if (Contains(cell)) Mask[Index(cell)] = maskValue;
}

std::span<const uint8_t> Graph::GetPenaltiesArray() const {
    if (!NativePenalties) return {};
    return {NativePenalties.get(), Penalties.size()};
}

// Only the combined index is checked: with a width of 10 and at least two rows, (12, 0) reads
// index 12, the byte of cell (2, 1).
int32_t Graph::GetMaskValue(int32_t x, int32_t y) const {
    const int64_t index = int64_t{x} + int64_t{y} * width_;
    if (index < 0 || index >= static_cast<int64_t>(Mask.size())) return -1;
    return Mask[static_cast<size_t>(index)];
}

void Graph::Release() {
    NativePenalties.reset();
}

}  // namespace AStar
