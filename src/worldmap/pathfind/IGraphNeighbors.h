#pragma once

#include <cstdint>
#include <vector>

#include "worldmap/pathfind/GridCell.h"
#include "worldmap/pathfind/IGraph.h"

namespace AStar {

// Which cells a search may step to from a cell.
class IGraphNeighbors {
public:
    virtual ~IGraphNeighbors() = default;
    // Neighbours whose byte is at least maskValue.
    virtual void GetNeighbors(const IGraph* graph, GridCell node, std::vector<GridCell>* neighbors,
                              uint8_t maskValue) const = 0;
    // Neighbours whose byte equals maskValue.
    virtual void GetNeighborsEqualValue(const IGraph* graph, GridCell node,
                                        std::vector<GridCell>* neighbors,
                                        uint8_t maskValue) const = 0;
};

}  // namespace AStar
