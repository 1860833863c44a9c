#pragma once

#include <cstdint>
#include <vector>

#include "worldmap/pathfind/GridCell.h"
#include "worldmap/pathfind/IGraph.h"

namespace AStar {

// A grid search from start to end; true when a path was found, and then
// pathResult holds it from start to end inclusive.
class IPathFind {
public:
    virtual ~IPathFind() = default;
    // Cells whose byte is at least maskValue.
    virtual bool Find(const IGraph* graph, GridCell start, GridCell end,
                      std::vector<GridCell>* pathResult, uint8_t maskValue) = 0;
    // Cells whose byte equals maskValue.
    virtual bool FindMaskPath(const IGraph* graph, GridCell start, GridCell end,
                              std::vector<GridCell>* pathResult, uint8_t maskValue) = 0;
};

}  // namespace AStar
