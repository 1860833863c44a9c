/*
 * Lists the cells one step away from a node, in the order of Directions. Both public methods share
 * one routine and differ only in the test they hand it: byte at least maskValue, or byte equal to
 * it. The list is replaced, not appended to, and a node with no passing neighbour leaves it empty.
 */
#include "worldmap/pathfind/GraphGridNeighbors.h"

#include "worldmap/pathfind/ArgumentError.h"

namespace AStar {

namespace {

// All checks come before the clear, so a call that throws leaves the caller's list as it was. The
// test passes is asked only about cells inside the grid.
template <class Passes>
void Collect(const IGraph* graph, GridCell node, std::vector<GridCell>* neighbors, Passes passes) {
    if (!graph) throw ArgumentNullError("graph");
    if (!neighbors) throw ArgumentNullError("neighbors");
    if (!GraphGridNeighbors::IsValidNode(*graph, node))
        throw ArgumentError("node not in graph bounds", "node");
    neighbors->clear();
    for (const GridCell offset : GraphGridNeighbors::Directions) {
        // node lies inside the grid, so one step cannot overflow.
        const GridCell next{node.x + offset.x, node.y + offset.y};
        if (GraphGridNeighbors::IsValidNode(*graph, next) && passes(next))
            neighbors->push_back(next);
    }
}

}  // namespace

void GraphGridNeighbors::GetNeighbors(const IGraph* graph, GridCell node,
                                      std::vector<GridCell>* neighbors, uint8_t maskValue) const {
    Collect(graph, node, neighbors,
            [&](GridCell cell) { return graph->IsMovable(cell, maskValue); });
}

void GraphGridNeighbors::GetNeighborsEqualValue(const IGraph* graph, GridCell node,
                                                std::vector<GridCell>* neighbors,
                                                uint8_t maskValue) const {
    Collect(graph, node, neighbors,
            [&](GridCell cell) { return graph->IsMovableByValue(cell, maskValue); });
}

}  // namespace AStar
