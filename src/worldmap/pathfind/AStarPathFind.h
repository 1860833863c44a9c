#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "worldmap/pathfind/IGraphNeighbors.h"
#include "worldmap/pathfind/IPathFind.h"
#include "worldmap/pathfind/PriorityQueue.h"

namespace AStar {

// A* over a grid, run backwards: seeded at the end cell, done when the start
// cell comes off the frontier, so that the predecessors lead from the start
// to the end. Steps cost the straight-line distance between the two cells
// plus the penalty of the cell stepped to, in single precision; the
// estimate is the straight-line distance to the start. There is no closed
// set: a cell goes onto the frontier again whenever its cost improves.
//
// The end cell is the seed and need not pass the rule; the start cell must,
// unless it is the end. An end outside the grid fails at its expansion with
// ArgumentError "node not in graph bounds"; a start outside is never reached.
class AStarPathFind final : public IPathFind {
public:
    explicit AStarPathFind(std::shared_ptr<const IGraphNeighbors> graphNeighbors);

    bool Find(const IGraph* graph, GridCell start, GridCell end, std::vector<GridCell>* pathResult,
              uint8_t maskValue) override;
    bool FindMaskPath(const IGraph* graph, GridCell start, GridCell end,
                      std::vector<GridCell>* pathResult, uint8_t maskValue) override;

    // sqrt(dx² + dy²): the differences as integers, the rest in single precision.
    static float Heuristic(GridCell from, GridCell to);

    // Cells taken off the frontier and expanded by the last search.
    int64_t LastExpansions() const { return expansions_; }

private:
    // Cost and predecessor of a cell, valid for the search whose number they carry.
    struct CellState {
        float cost = 0;
        uint32_t search = 0;
    };

    bool Search(const IGraph* graph, GridCell start, GridCell end,
                std::vector<GridCell>* pathResult, uint8_t maskValue, bool equalRule);
    void BeginSearch(const IGraph& graph);
    bool HasCost(size_t index) const { return m_CostsFar[index].search == search_; }
    void BuildPath(const IGraph& graph, GridCell start, std::vector<GridCell>& pathResult) const;

    std::vector<GridCell> m_Neighbors;
    PriorityQueue<GridCell> m_Frontier;
    // m_CameFrom and m_CostsFar, one entry per cell of the grid searched:
    // the predecessor as its offset code, the cost in CellState.
    std::vector<uint8_t> m_CameFrom;
    std::vector<CellState> m_CostsFar;
    std::shared_ptr<const IGraphNeighbors> m_GraphNeighbors;
    uint32_t search_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int64_t expansions_ = 0;
};

}  // namespace AStar
