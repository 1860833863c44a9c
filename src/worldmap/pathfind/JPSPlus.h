#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "worldmap/pathfind/DirFlags.h"
#include "worldmap/pathfind/GridCell.h"
#include "worldmap/pathfind/JPSPlusBakedMap.h"
#include "worldmap/pathfind/JPSPlusNode.h"
#include "worldmap/pathfind/StablePriorityQueue.h"

namespace PathFindingJPS {

// A cell the search needed whose block the baked map lacks (a jump that
// leaves the map included).
class MissingBlockError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Jump-point search over a baked jump-distance map (JPS+). Integer costs: 10
// per orthogonal step, 14 per diagonal one. The path comes back as its
// turning points, start first and goal last.
//
// The search keeps the map's own rules: a node reached from a new direction
// takes the new parent and cost even when they are worse, and closed nodes
// are never opened again, so a path may be longer than the shortest one.
class JPSPlus {
public:
    // (node, arrival direction): what the open list holds.
    struct OpenItem {
        JPSPlusNode* node = nullptr;
        int32_t dir = NONE;
        friend bool operator==(const OpenItem&, const OpenItem&) = default;
    };

    JPSPlus();

    // Keeps the map and indexes its blocks (InitMapDicIndex, which may throw).
    void Init(std::shared_ptr<JPSPlusBakedMap> bakedMap);

    // Fills result with the path from (x1, y1) to (x2, y2), or leaves it
    // empty: a start or goal outside the map, or no path. A start, goal or
    // successor cell without a block throws MissingBlockError naming it.
    void FindPath(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<GridCell>& result);

    bool SetStart(GridCell cell);
    bool SetGoal(GridCell cell);
    // Resets the node cache, seeds the open list with the start, runs Step.
    bool StepAll(int32_t stepCount);
    // Expands up to stepCount nodes; true when the goal came off the open list.
    bool Step(int32_t stepCount);
    // Appends the positions from the goal along the parents, then reverses the list.
    void GetPaths(std::vector<GridCell>& result) const;

    // The directions tried after arriving in a direction.
    static int32_t ValidLookUPTable(int32_t dir);
    static bool IsGoalInExactDirection(GridCell cell, int32_t dir, GridCell goal);
    static bool IsGoalInGeneralDirection(GridCell cell, int32_t dir, GridCell goal);
    static int32_t RowDiff(const JPSPlusNode& node, const JPSPlusNode& goal);
    static int32_t ColDiff(const JPSPlusNode& node, const JPSPlusNode& goal);
    // Octile estimate: 14 × min(a, b) + 10 × (max(a, b) - min(a, b)).
    static int32_t H(const JPSPlusNode& node, const JPSPlusNode& goal);

    // The node distance cells from the node along dir.
    JPSPlusNode* GetNode(const JPSPlusNode& node, int64_t distance, int32_t dir);
    // The node the node's own jump distance for dir leads to.
    JPSPlusNode* GetNode(const JPSPlusNode& node, int32_t dir);
    JPSPlusNode* GetOrCreatedNode(GridCell cell);
    bool IsInBoundary(GridCell cell) const;
    int32_t Width() const;
    int32_t Height() const;

    // The reset every search begins with: every cached node refreshed.
    void ResetNodeCache();
    size_t CachedNodeCount() const { return mCreatedNodes.size(); }
    // Pairs taken off the open list by the last search.
    int64_t LastExpansions() const { return expansions_; }

    JPSPlusNode* mStart = nullptr;
    JPSPlusNode* mGoal = nullptr;

private:
    struct SlotOf {
        size_t operator()(const OpenItem& item) const;
    };

    void TryDirection(JPSPlusNode& node, int32_t dir);
    [[noreturn]] void FailMissing(GridCell cell) const;
    // A new node of the cell with the distances of its block.
    JPSPlusNode* GetJPSPlusNode(GridCell cell, int32_t block);

    // mCreatedNodes: every node ever made, in creation order, kept across
    // searches; nodeOfBlock_ finds a block's node.
    std::deque<JPSPlusNode> mCreatedNodes;
    std::vector<JPSPlusNode*> nodeOfBlock_;
    PriorityQueue<OpenItem, SlotOf> mOpenList;
    std::shared_ptr<JPSPlusBakedMap> mBakedMap;
    int64_t expansions_ = 0;
};

}  // namespace PathFindingJPS
