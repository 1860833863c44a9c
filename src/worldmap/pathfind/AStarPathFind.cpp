/*
 * Finds grid paths with A*, working from the end cell back to the start. Find and FindMaskPath
 * differ only in the neighbour rule they have Search apply. Search numbers each run through
 * BeginSearch, spreads costs and predecessor codes over the cells, and lets BuildPath follow those
 * codes forward from the start. The per-cell arrays, the frontier and the neighbour list are
 * members reused by every run, so searches on one instance must not overlap.
 */
#include "worldmap/pathfind/AStarPathFind.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "worldmap/pathfind/ArgumentError.h"

namespace AStar {

namespace {

// Lies outside the codes 0 to 8, so it cannot be mistaken for a step; it marks the end cell, where
// the path stops.
constexpr uint8_t kNoPredecessor = 0xFF;

// A neighbour's offset to its predecessor, coded 0 .. 8.
uint8_t OffsetCode(GridCell from, GridCell to) {
    // Works only for cells at most one step apart on each axis. From (5,5) to (6,4) the offset is
    // (1,-1), giving 2 * 3 + 0 = 6.
    return static_cast<uint8_t>((to.x - from.x + 1) * 3 + (to.y - from.y + 1));
}

// Reverses OffsetCode: code 6 gives 6 / 3 - 1 = 1 and 6 % 3 - 1 = -1, so (5,5) leads to (6,4).
GridCell Apply(GridCell cell, uint8_t code) {
    return {cell.x + code / 3 - 1, cell.y + code % 3 - 1};
}

bool Inside(const IGraph& graph, GridCell cell) {
    return cell.x >= 0 && cell.x < graph.Width() && cell.y >= 0 && cell.y < graph.Height();
}

// Row by row: in a grid 10 wide, cell (3,2) has index 3 + 2 * 10 = 23. The cell must be inside the
// grid, as a negative coordinate would turn into a huge index.
size_t IndexOf(const IGraph& graph, GridCell cell) {
    return static_cast<size_t>(cell.x) +
           static_cast<size_t>(cell.y) * static_cast<size_t>(graph.Width());
}

}  // namespace

AStarPathFind::AStarPathFind(std::shared_ptr<const IGraphNeighbors> graphNeighbors)
    : m_GraphNeighbors(std::move(graphNeighbors)) {
    m_Neighbors.reserve(8);
}

float AStarPathFind::Heuristic(GridCell from, GridCell to) {
    // 64-bit differences: a start far outside the grid must not overflow.
    const float dx = static_cast<float>(int64_t{from.x} - to.x);
    const float dy = static_cast<float>(int64_t{from.y} - to.y);
    return std::sqrt(dx * dx + dy * dy);
}

bool AStarPathFind::Find(const IGraph* graph, GridCell start, GridCell end,
                         std::vector<GridCell>* pathResult, uint8_t maskValue) {
    return Search(graph, start, end, pathResult, maskValue, false);
}

bool AStarPathFind::FindMaskPath(const IGraph* graph, GridCell start, GridCell end,
                                 std::vector<GridCell>* pathResult, uint8_t maskValue) {
    return Search(graph, start, end, pathResult, maskValue, true);
}

void AStarPathFind::BeginSearch(const IGraph& graph) {
    const size_t cells = static_cast<size_t>(graph.Width()) * static_cast<size_t>(graph.Height());
    // Arrays are rebuilt only for a new grid size. Otherwise raising the search number makes all
    // old costs invalid at once, without touching a cell. Old predecessor codes may remain,
    // because they are read only after HasCost.
    if (graph.Width() != width_ || graph.Height() != height_ || m_CostsFar.size() != cells) {
        width_ = graph.Width();
        height_ = graph.Height();
        m_CostsFar.assign(cells, CellState{});
        m_CameFrom.assign(cells, kNoPredecessor);
        search_ = 0;
    }
    if (++search_ == 0) {
        // The search number wrapped: forget every stale entry once.
        for (CellState& s : m_CostsFar) s.search = 0;
        // 0 is the number of a cell never reached, so a running search must never carry it.
        search_ = 1;
    }
}

bool AStarPathFind::Search(const IGraph* graph, GridCell start, GridCell end,
                           std::vector<GridCell>* pathResult, uint8_t maskValue, bool equalRule) {
    if (!graph) throw ArgumentNullError("graph");
    if (!pathResult) throw ArgumentNullError("pathResult");
    if (!m_GraphNeighbors) throw ArgumentNullError("graphNeighbors");
    m_Neighbors.clear();
    m_Frontier.Clear();
    BeginSearch(*graph);
    expansions_ = 0;
    m_Frontier.Add(0, end);
    if (Inside(*graph, end)) {
        const size_t e = IndexOf(*graph, end);
        m_CostsFar[e] = {0, search_};
        m_CameFrom[e] = kNoPredecessor;
    }
    while (m_Frontier.Count() > 0) {
        const GridCell current = m_Frontier.RemoveMin();
        if (current == start) {
            // pathResult is written only here, so an unsuccessful search leaves the caller's old
            // contents in place.
            BuildPath(*graph, start, *pathResult);
            return true;
        }
        // A cell that was queued again after its cost improved counts once for each time it is
        // expanded.
        ++expansions_;
        if (equalRule)
            m_GraphNeighbors->GetNeighborsEqualValue(graph, current, &m_Neighbors, maskValue);
        else
            m_GraphNeighbors->GetNeighbors(graph, current, &m_Neighbors, maskValue);
        // current passed the neighbour rule's bounds check, so it has a cost.
        const float costSoFar = m_CostsFar[IndexOf(*graph, current)].cost;
        for (const GridCell n : m_Neighbors) {
            const float newCost =
                (costSoFar + Heuristic(current, n)) + static_cast<float>(graph->GetPenalties(n));
            const size_t i = IndexOf(*graph, n);
            // Equal costs are skipped too, so the first route found wins a tie and the cell is not
            // queued again for nothing.
            if (HasCost(i) && !(newCost < m_CostsFar[i].cost)) continue;
            m_CostsFar[i] = {newCost, search_};
            m_CameFrom[i] = OffsetCode(n, current);
            // The frontier is ordered by cost plus estimate, but only the cost is stored. With
            // cost 2 so far, a straight step and penalty 3, newCost is 6; at distance 5 from the
            // start the cell is queued at 11.
            m_Frontier.Add(newCost + Heuristic(start, n), n);
        }
    }
    return false;
}

void AStarPathFind::BuildPath(const IGraph& graph, GridCell start,
                              std::vector<GridCell>& pathResult) const {
    pathResult.clear();
    GridCell cell = start;
    // Costs rise strictly along the predecessors, so the walk ends; the bound
    // only guards the grid against a fault here.
    const size_t limit = m_CostsFar.size() + 1;
    while (true) {
        pathResult.push_back(cell);
        // Reached when start and end are the same cell outside the grid; the path is then that
        // single cell.
        if (!Inside(graph, cell)) return;
        const size_t i = IndexOf(graph, cell);
        if (!HasCost(i) || m_CameFrom[i] == kNoPredecessor) return;
        if (pathResult.size() > limit) throw std::logic_error("AStar: the predecessors loop");
        cell = Apply(cell, m_CameFrom[i]);
    }
}

}  // namespace AStar
