#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "worldmap/pathfind/IGraphNeighbors.h"

namespace AStar {

// The 8-neighbour rule, without a corner rule: a diagonal neighbour counts
// whenever the diagonal cell itself passes, even between two failing cells.
class GraphGridNeighbors final : public IGraphNeighbors {
public:
    // East first, then counter-clockwise on screen (north is smaller y).
    static constexpr std::array<GridCell, 8> Directions = {
        {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

    // The maximum cost is kept as built; nothing reads it.
    explicit GraphGridNeighbors(int32_t maxCost = 1) : maxCost_(maxCost) {}

    // Throws ArgumentNullError for a missing graph or list, ArgumentError
    // "node not in graph bounds" (parameter "node") for a node outside it.
    void GetNeighbors(const IGraph* graph, GridCell node, std::vector<GridCell>* neighbors,
                      uint8_t maskValue) const override;
    void GetNeighborsEqualValue(const IGraph* graph, GridCell node,
                                std::vector<GridCell>* neighbors, uint8_t maskValue) const override;

    static bool IsValidNode(const IGraph& graph, GridCell node) {
        return node.x >= 0 && node.x < graph.Width() && node.y >= 0 && node.y < graph.Height();
    }

    int32_t MaxCost() const { return maxCost_; }

private:
    int32_t maxCost_;
};

}  // namespace AStar
