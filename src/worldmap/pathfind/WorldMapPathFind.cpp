/*
 * Answers grid path queries by running a search into one shared working list, pathList, thinning
 * that list in place and copying it out. ApplyFields has to come before Awake, which builds the
 * graph and searchers from whatever assets are stored by then. Every path query goes through
 * Search, and even jump-point paths are thinned against the mask graph, so without a mask no query
 * finds a path. The list is a member, so a later query overwrites the earlier result. The area map
 * is read directly and takes no part in searching.
 */
#include "worldmap/pathfind/WorldMapPathFind.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/ComponentFields.h"
#include "engine/DataAsset.h"
#include "native/LuaRef.h"
#include "worldmap/pathfind/AStarPathFind.h"
#include "worldmap/pathfind/Graph.h"
#include "worldmap/pathfind/GraphGridNeighbors.h"
#include "worldmap/pathfind/GridLine.h"
#include "worldmap/pathfind/JPSPlus.h"
#include "worldmap/pathfind/JPSPlusBakedMap.h"
#include "worldmap/pathfind/WorldMapTileMaskData.h"

namespace {

// Wraps instead of clamping: 300 becomes 44, 256 becomes 0 and -1 becomes 255.
uint8_t Threshold(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

// The column or row of a world coordinate, or -1 when it falls outside 0 .. limit - 1.
int64_t CellOf(float world, float cellSize, int32_t limit) {
    // Rounding down matters just below zero: -0.5 with a cell size of 1 gives -1 and is rejected,
    // where truncation would put it in cell 0.
    const float cell = std::floor(world / cellSize);
    // The negated comparison also catches NaN, and the upper bound keeps the cast below within
    // range, infinity included.
    if (!(cell >= 0) || cell >= 2147483648.0f) return -1;
    const auto index = static_cast<int64_t>(cell);
    return index < limit ? index : -1;
}

}  // namespace

WorldMapPathFind::WorldMapPathFind() = default;

WorldMapPathFind::~WorldMapPathFind() = default;

void WorldMapPathFind::ApplyFields(const Orvel::ComponentFields& fields) {
    // An absent asset leaves its member as it was; the three fields are independent of one
    // another.
    if (const auto* asset = fields.GetAsset<Orvel::DataAsset>("tileMaskData"))
        tileMaskData = WorldMapTileMaskData::FromDataAsset(*asset);
    if (const auto* asset = fields.GetAsset<Orvel::DataAsset>("tileAreaData"))
        tileAreaData = WorldMapTileMaskData::FromDataAsset(*asset);
    if (const auto* asset = fields.GetAsset<Orvel::DataAsset>("jpsBakedMapData"))
        jpsBakedMapData = PathFindingJPS::JPSPlusBakedMap::FromDataAsset(*asset);
}

void WorldMapPathFind::Awake() {
    // A refused mask throws out of Awake here, so the baked map is not set up either.
    if (tileMaskData) SetUpMask(*tileMaskData);
    if (jpsBakedMapData) SetUpBakedMap();
}

void WorldMapPathFind::SetUpMask(const WorldMapTileMaskData& mask) {
    // Cell indexes must stay within 32 bits: a larger mask is refused whole.
    if (mask.width >= 1 && mask.height >= 1 &&
        int64_t{mask.width} * mask.height > std::numeric_limits<int32_t>::max())
        throw std::invalid_argument(
            "WorldMapTileMaskData '" + mask.name + "': " + std::to_string(mask.width) + " x " +
            std::to_string(mask.height) + " cells are more than a walk mask may hold");
    // Built aside, so that a refused mask leaves the service without one.
    auto neighbors = std::make_shared<AStar::GraphGridNeighbors>();
    auto search = std::make_unique<AStar::AStarPathFind>(neighbors);
    auto graph = std::make_unique<AStar::Graph>(mask.height, mask.width);
    const size_t cells = graph->Mask.size();
    // Bounded by both lengths, so the copy stays inside either array: 10 bytes for 12 cells copies
    // 10.
    const size_t count = std::min(mask.maskArray.size(), cells);
    // Bytes past the last row are ignored; cells past a short array stay 0.
    for (size_t i = 0; i < count; ++i) graph->Mask[i] = mask.maskArray[i];
    // Whatever can throw is done by now. The old path goes because it belongs to the former mask,
    // and the three moves then replace the members together.
    pathList.clear();
    m_graphNeighbors = std::move(neighbors);
    m_PathFind = std::move(search);
    m_Graph = std::move(graph);
}

void WorldMapPathFind::SetUpBakedMap() {
    // Filled before it is stored: if Init throws, jPSPlus keeps what it held.
    auto searcher = std::make_unique<PathFindingJPS::JPSPlus>();
    searcher->Init(jpsBakedMapData);
    jPSPlus = std::move(searcher);
}

void WorldMapPathFind::OnDestroy() {
    if (m_Graph) m_Graph->Release();
}

int32_t WorldMapPathFind::Search(Query query, int32_t value, GridCell start, GridCell end) {
    // Needed for jump-point queries too, since their paths are simplified on the mask.
    if (!m_Graph) return 0;
    const uint8_t threshold = Threshold(value);
    if (query == Query::JumpPoint) {
        if (!jPSPlus) return 0;
        // This searcher reports failure through an empty list, the mask searchers below through
        // their return value.
        jPSPlus->FindPath(start.x, start.y, end.x, end.y, pathList);
        if (pathList.empty()) return 0;
    } else {
        const bool found =
            query == Query::Equal
                ? m_PathFind->FindMaskPath(m_Graph.get(), start, end, &pathList, threshold)
                : m_PathFind->Find(m_Graph.get(), start, end, &pathList, threshold);
        if (!found) return 0;
    }
    // Jump-point paths are thinned under the at-least rule, the one place where the threshold
    // affects them. The count is taken afterwards: five points thinned to two answer 4.
    SimplifyPath(pathList, query == Query::Equal, threshold);
    return static_cast<int32_t>(2 * pathList.size());
}

void WorldMapPathFind::SimplifyPath(std::vector<GridCell>& path, bool equalRule,
                                    uint8_t maskValue) const {
    // The linear pass goes first, leaving fewer points for the pairwise line tests of the second.
    DropStraightRuns(path);
    TakeShortcuts(path, equalRule, maskValue);
}

// Keeps both end points and the corners. For (0,0), (1,0), (2,0), (2,1) the last step is (0,1);
// the step into (2,0) differs, so that point stays, while the step into (1,0) matches the new
// direction and that point goes.
void WorldMapPathFind::DropStraightRuns(std::vector<GridCell>& p) {
    const size_t n = p.size();
    if (n < 3) return;
    auto delta = [&p](size_t k) {
        // Widened before subtracting, so that far-apart coordinates cannot overflow 32 bits.
        return std::pair<int64_t, int64_t>{int64_t{p[k].x} - p[k - 1].x,
                                           int64_t{p[k].y} - p[k - 1].y};
    };
    // Walking down from the end, point k goes when the step into it runs
    // along the kept direction. Dropping point k never changes points k - 1
    // and k - 2, so the kept points are gathered at the top of the list as
    // the walk goes (below w, which stays above k) and moved down at the end.
    auto [bx, by] = delta(n - 1);
    size_t w = n - 1;
    for (size_t k = n - 2; k >= 1; --k) {
        const auto [ex, ey] = delta(k);
        // Cross-multiplying compares directions without a division, so vertical steps need no
        // special case and lengths do not matter: (1,1) matches (3,3).
        if (by * ex == bx * ey) continue;
        bx = ex;
        by = ey;
        p[--w] = p[k];
    }
    p[--w] = p[0];
    p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(w));
}

// Joins each far point to the earliest point it can reach in a clear line and erases what lies
// between. With six points, if 5 reaches 2 but neither 0 nor 1, points 3 and 4 go and the walk
// resumes at 1. The index is signed because a winner of 0 sets it to -1, which ends the loop.
void WorldMapPathFind::TakeShortcuts(std::vector<GridCell>& p, bool equalRule,
                                     uint8_t maskValue) const {
    // i runs down from the last point; j up from the first, short of i's neighbour.
    for (int64_t i = static_cast<int64_t>(p.size()) - 1; i >= 0;) {
        int64_t winner = -1;
        // Trying the earliest point first makes the first clear line the one that removes the most
        // points.
        for (int64_t j = 0; j <= i - 2; ++j) {
            const GridCell far = p[static_cast<size_t>(i)];
            const GridCell near = p[static_cast<size_t>(j)];
            const bool clear = equalRule ? CheckCrossNoteWalkableEqualValue(far, near, maskValue)
                                         : CheckCrossNoteWalkable(far, near, maskValue);
            if (clear) {
                winner = j;
                break;
            }
        }
        if (winner < 0) {
            --i;
            continue;
        }
        // The range is half-open, so both ends of the shortcut survive, and indexes up to the
        // winner stay valid.
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(winner + 1),
                p.begin() + static_cast<std::ptrdiff_t>(i));
        // Point j itself is not tried as a far end again.
        i = winner - 1;
    }
}

// The graph is tested first because the public line checks can be called before Awake has built
// one.
bool WorldMapPathFind::GetMoveable(int32_t cellX, int32_t cellY, uint8_t maskValue) const {
    return m_Graph && m_Graph->IsMovable({cellX, cellY}, maskValue);
}

bool WorldMapPathFind::GetMoveableEqual(int32_t cellX, int32_t cellY, uint8_t maskValue) const {
    return m_Graph && m_Graph->IsMovableByValue({cellX, cellY}, maskValue);
}

bool WorldMapPathFind::CheckCrossNoteWalkable(GridCell p1, GridCell p2, uint8_t maskValue) const {
    return GridLine::IsClear(p1, p2,
                             [&](GridCell cell) { return GetMoveable(cell.x, cell.y, maskValue); });
}

bool WorldMapPathFind::CheckCrossNoteWalkableEqualValue(GridCell p1, GridCell p2,
                                                        uint8_t maskValue) const {
    return GridLine::IsClear(
        p1, p2, [&](GridCell cell) { return GetMoveableEqual(cell.x, cell.y, maskValue); });
}

int32_t WorldMapPathFind::WriteResult(int32_t count, const Lua::Table& result) const {
    // Indexed afresh at every point: a metamethod of the table could run
    // another query, which refills the working list under this loop.
    const size_t points = static_cast<size_t>(count) / 2;
    for (size_t k = 0; k < points && k < pathList.size(); ++k) {
        // Copied, so that x and y come from the same point even if the first Set changes the list.
        const GridCell cell = pathList[k];
        // Table indexes start at 1: point 0 fills entries 1 and 2, point 1 fills 3 and 4.
        result.Set(static_cast<int64_t>(2 * k + 1), cell.x);
        result.Set(static_cast<int64_t>(2 * k + 2), cell.y);
    }
    return count;
}

int32_t WorldMapPathFind::FindPath(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                                   int32_t endY, const Lua::Table& result) {
    // Search runs as an argument, so pathList is complete before WriteResult starts reading it.
    return WriteResult(Search(Query::AtLeast, value, {startX, startY}, {endX, endY}), result);
}

int32_t WorldMapPathFind::FindMaskPath(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                                       int32_t endY, const Lua::Table& result) {
    return WriteResult(Search(Query::Equal, value, {startX, startY}, {endX, endY}), result);
}

int32_t WorldMapPathFind::FindPathByJPS(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                                        int32_t endY, const Lua::Table& result) {
    return WriteResult(Search(Query::JumpPoint, value, {startX, startY}, {endX, endY}), result);
}

int32_t WorldMapPathFind::FindPathList(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                                       int32_t endY, std::vector<GridCell>& result) {
    // Without this test, a query made with no baked map would append the points an earlier mask
    // query left in the list. A caller can tell that a path was found only by result having grown.
    if (Search(Query::JumpPoint, value, {startX, startY}, {endX, endY}) == 0) return 0;
    result.insert(result.end(), pathList.begin(), pathList.end());
    return 0;
}

int32_t WorldMapPathFind::GetMaskValue(int32_t x, int32_t y) const {
    return m_Graph ? m_Graph->GetMaskValue(x, y) : -1;
}

int32_t WorldMapPathFind::GetAreaValue(float worldX, float worldZ) const {
    if (!tileAreaData) return 1;
    const WorldMapTileMaskData& area = *tileAreaData;
    const int64_t column = CellOf(worldX, area.cellSize, area.width);
    const int64_t row = CellOf(worldZ, area.cellSize, area.height);
    if (column < 0 || row < 0) return 1;
    // Row-major and computed in 64 bits: with a cell size of 2 and a width of 100, the point (7,
    // 5) is column 3, row 2, index 203.
    const int64_t index = column + row * area.width;
    // A cell inside the stated size can still lie past a short array; that throws, unlike a point
    // off the map, which answers 1.
    if (static_cast<uint64_t>(index) >= area.maskArray.size())
        throw std::out_of_range("WorldMapTileMaskData '" + area.name + "': cell (" +
                                std::to_string(column) + ", " + std::to_string(row) +
                                ") lies beyond the " + std::to_string(area.maskArray.size()) +
                                " bytes of maskArray");
    return area.maskArray[static_cast<size_t>(index)];
}
