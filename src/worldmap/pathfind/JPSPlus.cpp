/*
 * Searches a grid by jumping between cells whose distances were computed beforehand. FindPath sets
 * start and goal, StepAll resets the search state and queues the start, Step takes pairs off the
 * open list and TryDirection queues their successors, and GetPaths follows the parents back from
 * the goal. Nodes are made on demand, one per block, and are kept for later searches until Init is
 * called again. Init has to come first, since without a map no cell counts as inside. The open
 * list holds a node together with its arrival direction, so one node can be queued several times.
 */
#include "worldmap/pathfind/JPSPlus.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace PathFindingJPS {

namespace {

// The order the directions of a set are visited in: 128 down to 1.
constexpr int32_t kVisitOrder[] = {SOUTHWEST, SOUTHEAST, NORTHWEST, NORTHEAST,
                                   WEST,      EAST,      SOUTH,     NORTH};

std::string Describe(GridCell cell) {
    return "(" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ")";
}

}  // namespace

// Gives each pair its own small number, nine per node: serial 2 arriving EAST (slot 4) is 2 * 9 +
// 4 = 22, and serial 0 with ALL is 8. Serials must stay dense and unique for this to hold.
size_t JPSPlus::SlotOf::operator()(const OpenItem& item) const {
    // Eight single directions and one slot for anything else (the start's ALL).
    const int32_t slot = DirFlags::ToArrayIndex(item.dir);
    return size_t{item.node->serial} * 9 + static_cast<size_t>(slot < 0 ? 8 : slot);
}

JPSPlus::JPSPlus() = default;

// The old nodes were built on pointers into the old map's blocks, so they and every pointer to
// them go before the map is replaced. A null map is accepted and leaves a searcher that finds
// nothing.
void JPSPlus::Init(std::shared_ptr<JPSPlusBakedMap> bakedMap) {
    mCreatedNodes.clear();
    nodeOfBlock_.clear();
    mOpenList.Clear();
    mStart = mGoal = nullptr;
    mBakedMap = std::move(bakedMap);
    if (!mBakedMap) return;
    mBakedMap->InitMapDicIndex();
    nodeOfBlock_.assign(mBakedMap->Blocks().size(), nullptr);
}

int32_t JPSPlus::Width() const {
    return mBakedMap ? mBakedMap->width() : 0;
}

int32_t JPSPlus::Height() const {
    return mBakedMap ? mBakedMap->height() : 0;
}

// With no map both sizes are 0, so every cell is outside.
bool JPSPlus::IsInBoundary(GridCell cell) const {
    return cell.x >= 0 && cell.x < Width() && cell.y >= 0 && cell.y < Height();
}

// GetPaths appends, so the list is cleared here first; each early return then leaves it empty.
void JPSPlus::FindPath(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       std::vector<GridCell>& result) {
    result.clear();
    if (!SetStart({x1, y1}) || !SetGoal({x2, y2})) return;
    if (!StepAll(std::numeric_limits<int32_t>::max())) return;
    GetPaths(result);
}

bool JPSPlus::SetStart(GridCell cell) {
    if (!mBakedMap || !IsInBoundary(cell)) return false;
    mStart = GetOrCreatedNode(cell);
    return true;
}

bool JPSPlus::SetGoal(GridCell cell) {
    if (!mBakedMap || !IsInBoundary(cell)) return false;
    mGoal = GetOrCreatedNode(cell);
    return true;
}

void JPSPlus::ResetNodeCache() {
    // A node's block never changes, so refreshing takes the same distances again.
    for (JPSPlusNode& node : mCreatedNodes) node.Refresh(node.mJumpDistances);
}

// The start is queued with ALL, which ValidLookUPTable returns unchanged, so all eight directions
// are tried from it. The open list survives a false result, so Step can be called again to
// continue the same search.
bool JPSPlus::StepAll(int32_t stepCount) {
    mOpenList.Clear();
    ResetNodeCache();
    expansions_ = 0;
    if (!mStart || !mGoal) return false;
    mOpenList.Enqueue({mStart, ALL}, mStart->F());
    return Step(stepCount);
}

// False means either that the budget ran out or that the open list is empty. The goal is
// recognised when it is taken off the list, not when it is queued, and this is tested before the
// budget is charged: a goal reached on the last allowed step still counts.
bool JPSPlus::Step(int32_t stepCount) {
    if (stepCount < 1 || !mGoal) return false;
    while (mOpenList.Count() > 0) {
        const OpenItem item = mOpenList.Dequeue();
        JPSPlusNode& node = *item.node;
        node.closed = true;
        ++expansions_;
        if (node.Position == mGoal->Position) return true;
        const int32_t dirs = ValidLookUPTable(item.dir);
        for (const int32_t dir : kVisitOrder)
            if (dirs & dir) TryDirection(node, dir);
        if (--stepCount == 0) return false;
    }
    return false;
}

// Picks at most one successor along dir. The size of the jump distance says how far the goal may
// be looked for, while its sign decides whether there is a jump target: for a distance of -5 going
// EAST, a goal 3 columns away in the same row is taken at a cost of 30, but without such a goal
// nothing is queued.
void JPSPlus::TryDirection(JPSPlusNode& node, int32_t dir) {
    const int32_t jd = node.GetDistance(dir);
    const int32_t reach = std::abs(jd);
    const int32_t rowDiff = RowDiff(node, *mGoal);
    const int32_t colDiff = ColDiff(node, *mGoal);
    const bool diagonal = DirFlags::IsDiagonal(dir);
    JPSPlusNode* successor = nullptr;
    int64_t weight = 0;
    if (diagonal && IsGoalInGeneralDirection(node.Position, dir, mGoal->Position) &&
        (rowDiff <= reach || colDiff <= reach)) {
        // Stops where the diagonal meets the goal's row or column, from where a straight run can
        // finish. From (2, 2) going SOUTHEAST with reach 4 and the goal at (5, 9), the differences
        // are 3 and 7, so the successor is (5, 5) at a cost of 14 * 3 = 42.
        successor = GetNode(node, std::min(rowDiff, colDiff), dir);
        weight = 14;
    } else if (!diagonal && IsGoalInExactDirection(node.Position, dir, mGoal->Position) &&
               std::max(rowDiff, colDiff) <= reach) {
        successor = mGoal;
        weight = 10;
    } else if (jd > 0) {
        successor = GetNode(node, dir);
        weight = diagonal ? 14 : 10;
    } else {
        return;
    }
    // The move is purely straight or purely diagonal, so the larger coordinate difference is the
    // number of steps.
    const int64_t steps = std::max(std::abs(int64_t{successor->Position.x} - node.Position.x),
                                   std::abs(int64_t{successor->Position.y} - node.Position.y));
    const int64_t newG = node.G + weight * steps;
    const OpenItem pair{successor, dir};
    const bool queued = mOpenList.Contains(pair);
    // A pair not yet queued overwrites the parent and cost of an open node without comparing them,
    // even when that node is queued under another direction.
    if (!queued && !successor->closed) {
        successor->Parent = &node;
        successor->G = newG;
        successor->H = H(*successor, *mGoal);
        mOpenList.Enqueue(pair, successor->F());
        return;
    }
    // Only queued pairs and closed nodes get here. An equal cost keeps the present parent. A
    // closed node may take a cheaper one, but that does not queue it again.
    if (newG >= successor->G) return;
    successor->Parent = &node;
    successor->G = newG;
    successor->H = H(*successor, *mGoal);
    if (queued) mOpenList.UpdatePriority(pair, successor->F());
}

void JPSPlus::GetPaths(std::vector<GridCell>& result) const {
    if (!mGoal) return;
    // Entries already in the list stay in front; only the part appended below is reversed.
    const size_t first = result.size();
    // G falls strictly along the parents, so the walk ends at the start; the
    // bound keeps a fault here from hanging the caller.
    size_t limit = mCreatedNodes.size() + 1;
    for (const JPSPlusNode* node = mGoal; node; node = node->Parent) {
        if (limit-- == 0) throw std::logic_error("PathFindingJPS: the parents loop");
        result.push_back(node->Position);
    }
    std::reverse(result.begin() + static_cast<std::ptrdiff_t>(first), result.end());
}

// Leaves out turning back. A straight arrival keeps five directions (itself, both sides and the
// two diagonals that contain it), a diagonal one keeps itself and its two straight parts.
int32_t JPSPlus::ValidLookUPTable(int32_t dir) {
    switch (dir) {
        case NORTH:
            return NORTH | EAST | WEST | NORTHEAST | NORTHWEST;
        case SOUTH:
            return SOUTH | EAST | WEST | SOUTHEAST | SOUTHWEST;
        case EAST:
            return NORTH | SOUTH | EAST | NORTHEAST | SOUTHEAST;
        case WEST:
            return NORTH | SOUTH | WEST | NORTHWEST | SOUTHWEST;
        case NORTHEAST:
            return NORTH | EAST | NORTHEAST;
        case NORTHWEST:
            return NORTH | WEST | NORTHWEST;
        case SOUTHEAST:
            return SOUTH | EAST | SOUTHEAST;
        case SOUTHWEST:
            return SOUTH | WEST | SOUTHWEST;
        default:
            return dir;
    }
}

// From (0, 0) a goal at (3, 2) is in the general direction SOUTHEAST but not in the exact one, as
// 3 and 2 differ. For the four straight directions both tests agree.
bool JPSPlus::IsGoalInExactDirection(GridCell cell, int32_t dir, GridCell goal) {
    // In the general direction and on its line: a diagonal needs |dx| == |dy|.
    const int64_t dx = int64_t{goal.x} - cell.x;
    const int64_t dy = int64_t{goal.y} - cell.y;
    return IsGoalInGeneralDirection(cell, dir, goal) &&
           (dx == 0 || dy == 0 || dx == dy || dx == -dy);
}

// A goal on the cell itself is in no direction. The diagonals accept the whole quadrant, without
// its axes.
bool JPSPlus::IsGoalInGeneralDirection(GridCell cell, int32_t dir, GridCell goal) {
    const int64_t dx = int64_t{goal.x} - cell.x;
    const int64_t dy = int64_t{goal.y} - cell.y;
    switch (dir) {
        case NORTH:
            return dx == 0 && dy < 0;
        case SOUTH:
            return dx == 0 && dy > 0;
        case EAST:
            return dx > 0 && dy == 0;
        case WEST:
            return dx < 0 && dy == 0;
        case NORTHEAST:
            return dx > 0 && dy < 0;
        case NORTHWEST:
            return dx < 0 && dy < 0;
        case SOUTHEAST:
            return dx > 0 && dy > 0;
        case SOUTHWEST:
            return dx < 0 && dy > 0;
        default:
            return false;
    }
}

int32_t JPSPlus::RowDiff(const JPSPlusNode& node, const JPSPlusNode& goal) {
    // Both lie inside the map, whose keys fit 32 bits.
    return std::abs(goal.Position.y - node.Position.y);
}

int32_t JPSPlus::ColDiff(const JPSPlusNode& node, const JPSPlusNode& goal) {
    return std::abs(goal.Position.x - node.Position.x);
}

// Matches the step costs: for differences 3 and 7 it gives 14 * 3 + 10 * 4 = 82.
int32_t JPSPlus::H(const JPSPlusNode& node, const JPSPlusNode& goal) {
    const int32_t a = ColDiff(node, goal);
    const int32_t b = RowDiff(node, goal);
    const int32_t low = std::min(a, b);
    return 14 * low + 10 * (std::max(a, b) - low);
}

// Works in 64 bits and checks the range before narrowing, so a far jump cannot wrap round to a
// valid cell. Three steps NORTHEAST from (4, 4) give (7, 1).
JPSPlusNode* JPSPlus::GetNode(const JPSPlusNode& node, int64_t distance, int32_t dir) {
    const GridCell offset = DirFlags::ToPos(dir);
    const int64_t x = node.Position.x + distance * offset.x;
    const int64_t y = node.Position.y + distance * offset.y;
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (x < kMin || x > kMax || y < kMin || y > kMax)
        throw MissingBlockError("PathFindingJPS: a jump from " + Describe(node.Position) +
                                " leaves the baked map");
    return GetOrCreatedNode({static_cast<int32_t>(x), static_cast<int32_t>(y)});
}

// The distance is used with its sign, so it must be positive; a negative one would step backwards.
// TryDirection calls this only after testing for that.
JPSPlusNode* JPSPlus::GetNode(const JPSPlusNode& node, int32_t dir) {
    return GetNode(node, node.GetDistance(dir), dir);
}

// Returns the same node for the same cell each time, which the open list relies on because it
// compares node pointers. FailMissing does not return, so the block number is valid below it.
JPSPlusNode* JPSPlus::GetOrCreatedNode(GridCell cell) {
    // Outside the map a key x * 10000 + y would name some other cell.
    if (!IsInBoundary(cell)) FailMissing(cell);
    const int32_t block = mBakedMap->FindCellBlock(cell);
    if (block < 0) FailMissing(cell);
    if (JPSPlusNode* node = nodeOfBlock_[static_cast<size_t>(block)]) return node;
    return GetJPSPlusNode(cell, block);
}

// The deque keeps existing nodes in place when it grows at the end, so the raw pointers held as
// parents, in nodeOfBlock_ and in the open list stay good. The serial is the node's position in
// the deque.
JPSPlusNode* JPSPlus::GetJPSPlusNode(GridCell cell, int32_t block) {
    JPSPlusNode& node = mCreatedNodes.emplace_back(
        cell, &mBakedMap->Blocks()[static_cast<size_t>(block)].JumpDistances);
    node.serial = static_cast<uint32_t>(mCreatedNodes.size() - 1);
    nodeOfBlock_[static_cast<size_t>(block)] = &node;
    return &node;
}

void JPSPlus::FailMissing(GridCell cell) const {
    const std::string map = mBakedMap ? "'" + mBakedMap->name() + "' " : std::string();
    throw MissingBlockError("PathFindingJPS: the baked map " + map + "has no block for cell " +
                            Describe(cell));
}

}  // namespace PathFindingJPS
