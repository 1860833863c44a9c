/*
 * Checks a jump point search on small hand-written maps and on generated ones. The helpers build a
 * baked map from just the blocks a case needs, so that a test can set the jump distances itself
 * and foresee nodes, costs and errors. Direction flags, goal geometry and the queue are pinned
 * down first. The search tests then hand a map to Init before they call FindPath or step the
 * search by hand, and read costs from mGoal and its Parent links. The last test compares found
 * paths with a table of cheapest costs.
 */
#include "worldmap/pathfind/JPSPlus.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "worldmap/pathfind/DirFlags.h"
#include "worldmap/pathfind/StablePriorityQueue.h"
#include "worldmap/pathfind/support/JpsBaker.h"
#include "worldmap/pathfind/support/MapGenerator.h"
#include "worldmap/pathfind/support/Oracles.h"

namespace {

using namespace PathFindingJPS;
using Path = std::vector<GridCell>;
using Distances = std::array<int16_t, 8>;

// Packs the cell into one key, x * 10000 + y, so (2, 1) becomes 20001. Distances left out are all
// 0, which makes the cell a dead end.
JPSPlusBakedMapBlock Block(GridCell cell, Distances distances = {}) {
    return {distances, cell.x * 10000 + cell.y};
}

// Distances with one direction set.
Distances With(std::map<int32_t, int16_t> byDirection) {
    // Keys must be single directions: ToArrayIndex answers -1 for a combination such as NORTH |
    // EAST, and the cast to size_t would turn that into an index far outside the eight slots.
    Distances d{};
    for (const auto& [dir, value] : byDirection)
        d[static_cast<size_t>(DirFlags::ToArrayIndex(dir))] = value;
    return d;
}

// The blocks need not cover the whole width and height; some tests rely on the gaps. The name
// "test" is what the error tests look for in the messages.
std::shared_ptr<JPSPlusBakedMap> MapOf(std::vector<JPSPlusBakedMapBlock> blocks, int32_t width,
                                       int32_t height) {
    return std::make_shared<JPSPlusBakedMap>(std::move(blocks), width, height, "test");
}

// Every block of the map open in every direction by one cell.
std::vector<JPSPlusBakedMapBlock> Filled(int32_t width, int32_t height) {
    std::vector<JPSPlusBakedMapBlock> blocks;
    // Block gets no distances here, so all eight stay 0 until a test fills some of them in.
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y) blocks.push_back(Block({x, y}));
    return blocks;
}

// Turns the missing-block error into its text so that a test can search it for the cell. Other
// exceptions pass through and fail the test.
std::string ErrorOf(JPSPlus& search, GridCell from, GridCell to) {
    Path path;
    try {
        search.FindPath(from.x, from.y, to.x, to.y, path);
    } catch (const MissingBlockError& e) {
        return e.what();
    }
    return "no error";
}

TEST(JPSDirFlagsTest, MapsDirectionsToOffsetsAndSlots) {
    struct Case {
        int32_t dir;
        GridCell offset;
        int32_t slot;
        bool diagonal;
    };
    // Rows grow southward, so NORTH is y - 1. The slots number the 3 x 3 neighbourhood row by row
    // without its centre: NW 0, N 1, NE 2, W 3, E 4, SW 5, S 6, SE 7. The baked distances are
    // stored in this order, so a changed slot would misread existing maps.
    for (const Case& c : {Case{NORTH, {0, -1}, 1, false}, Case{SOUTH, {0, 1}, 6, false},
                          Case{EAST, {1, 0}, 4, false}, Case{WEST, {-1, 0}, 3, false},
                          Case{NORTHEAST, {1, -1}, 2, true}, Case{NORTHWEST, {-1, -1}, 0, true},
                          Case{SOUTHEAST, {1, 1}, 7, true}, Case{SOUTHWEST, {-1, 1}, 5, true}}) {
        EXPECT_EQ(DirFlags::ToPos(c.dir), c.offset) << c.dir;
        EXPECT_EQ(DirFlags::ToArrayIndex(c.dir), c.slot) << c.dir;
        EXPECT_EQ(DirFlags::IsDiagonal(c.dir), c.diagonal) << c.dir;
    }
    // Only a single direction has a slot; combinations, ALL included, answer -1.
    EXPECT_EQ(DirFlags::ToArrayIndex(ALL), -1);
    EXPECT_EQ(DirFlags::ToArrayIndex(NORTH | EAST), -1);
    EXPECT_EQ(DirFlags::DirToPos().size(), 8u);
}

TEST(JPSTablesTest, LooksUpDirectionsAndGoals) {
    // Each arrival direction maps to a bit set of directions. ALL yields 255, all eight bits, and
    // NONE yields 0.
    for (const auto& [arrival, set] : std::map<int32_t, int32_t>{{NORTH, 61},
                                                                 {SOUTH, 206},
                                                                 {EAST, 87},
                                                                 {WEST, 171},
                                                                 {NORTHEAST, 21},
                                                                 {NORTHWEST, 41},
                                                                 {SOUTHEAST, 70},
                                                                 {SOUTHWEST, 138},
                                                                 {ALL, 255},
                                                                 {NONE, 0}})
        EXPECT_EQ(JPSPlus::ValidLookUPTable(arrival), set) << arrival;
    const GridCell c{5, 5};
    // The exact test wants the goal on the ray itself. From (5, 5) toward the north east, (7, 3)
    // lies 2 across and 2 up and passes, while (8, 3) lies 3 across and 2 up and fails.
    EXPECT_TRUE(JPSPlus::IsGoalInExactDirection(c, NORTH, {5, 1}));
    EXPECT_FALSE(JPSPlus::IsGoalInExactDirection(c, NORTH, {6, 1}));
    EXPECT_TRUE(JPSPlus::IsGoalInExactDirection(c, WEST, {0, 5}));
    EXPECT_TRUE(JPSPlus::IsGoalInExactDirection(c, NORTHEAST, {7, 3}));
    EXPECT_FALSE(JPSPlus::IsGoalInExactDirection(c, NORTHEAST, {8, 3}));
    EXPECT_TRUE(JPSPlus::IsGoalInExactDirection(c, SOUTHWEST, {3, 7}));
    EXPECT_FALSE(JPSPlus::IsGoalInExactDirection(c, ALL, {5, 1}));
    // The general test takes the whole open quadrant for a diagonal, so (8, 3) passes now, but (5,
    // 3) fails because it shares the column. For a straight direction it still wants the same
    // line.
    EXPECT_TRUE(JPSPlus::IsGoalInGeneralDirection(c, NORTHEAST, {8, 3}));
    EXPECT_FALSE(JPSPlus::IsGoalInGeneralDirection(c, NORTHEAST, {5, 3}));
    EXPECT_TRUE(JPSPlus::IsGoalInGeneralDirection(c, SOUTHWEST, {0, 9}));
    EXPECT_TRUE(JPSPlus::IsGoalInGeneralDirection(c, SOUTH, {5, 9}));
    EXPECT_FALSE(JPSPlus::IsGoalInGeneralDirection(c, SOUTH, {4, 9}));
    const JPSPlusNode a({0, 0}, nullptr), b({3, 7}, nullptr);
    // The spans are 3 columns and 7 rows: 3 diagonal steps at 14 cover the shorter one and 4
    // straight steps at 10 the rest, 82 in all.
    EXPECT_EQ(JPSPlus::H(a, b), 14 * 3 + 10 * 4);
    EXPECT_EQ(JPSPlus::RowDiff(a, b), 7);
    EXPECT_EQ(JPSPlus::ColDiff(a, b), 3);
}

TEST(JPSQueueTest, DequeuesByPriorityThenEnqueueOrder) {
    struct Id {
        size_t operator()(int v) const { return static_cast<size_t>(v); }
    };
    PathFindingJPS::PriorityQueue<int, Id> queue;
    // Ties are frequent here on purpose of the order check: 0, 2 and 5 share priority 5, and 1 and
    // 3 share 3. The priority 1 << 40 would become 0 if cut to 32 bits, and item 4 would then
    // leave first instead of last.
    for (const auto& [item, priority] : std::vector<std::pair<int, int64_t>>{
             {0, 5}, {1, 3}, {2, 5}, {3, 3}, {4, 1LL << 40}, {5, 5}})
        queue.Enqueue(item, priority);
    EXPECT_TRUE(queue.Contains(2));
    queue.UpdatePriority(5, 3);  // keeps its enqueue number: after 1 and 3
    queue.UpdatePriority(0, 7);
    queue.UpdatePriority(9, 0);  // not queued: nothing
    std::vector<int> order;
    while (queue.Count()) order.push_back(queue.Dequeue());
    // The final priorities are 3 for items 1, 3 and 5, then 5 for item 2, 7 for item 0 and 1 << 40
    // for item 4.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 5, 2, 0, 4}));
    EXPECT_FALSE(queue.Contains(2));
    EXPECT_THROW(queue.Dequeue(), std::out_of_range);
}

TEST(JPSPlusTest, ReachesAGoalStraightAheadWithinANegativeDistance) {
    JPSPlus search;
    // A negative distance tells how far the way is free without a jump point at its end. The goal
    // is 5 cells east, within the 7, so the search goes straight to it. Cells 1 to 4 have no
    // blocks, which shows that the run is not looked up cell by cell.
    search.Init(MapOf({Block({0, 0}, With({{EAST, -7}})), Block({5, 0})}, 8, 1));
    Path path;
    search.FindPath(0, 0, 5, 0, path);
    EXPECT_EQ(path, (Path{{0, 0}, {5, 0}}));
    EXPECT_EQ(search.mGoal->G, 50);
}

TEST(JPSPlusTest, TurnsOnTheDiagonalWhereTheGoalLiesStraightAhead) {
    JPSPlus search;
    // The goal is 3 columns and 5 rows away. The smaller span, 3, fits in the 4 free diagonal
    // cells, so the search makes a node at (3, 3), which is no baked jump point, and goes south
    // from there. That costs 3 * 14 = 42, then 2 * 10 more, 62.
    search.Init(MapOf(
        {Block({0, 0}, With({{SOUTHEAST, -4}})), Block({3, 3}, With({{SOUTH, -2}})), Block({3, 5})},
        6, 6));
    Path path;
    search.FindPath(0, 0, 3, 5, path);
    EXPECT_EQ(path, (Path{{0, 0}, {3, 3}, {3, 5}}));
    EXPECT_EQ(search.mGoal->Parent->G, 42);
    EXPECT_EQ(search.mGoal->G, 62);
}

TEST(JPSPlusTest, ExpandsTheStartInAllEightDirectionsSouthwestFirst) {
    // Every direction of the start leads to a jump point next to it; the
    // other cells are dead ends. Toward the goal straight south, south west
    // and south east tie on G + H behind south itself.
    auto blocks = Filled(5, 5);
    // 2 * 10000 + 1 is the key of the start, (2, 1).
    for (auto& block : blocks)
        if (block.positionIndex == 2 * 10000 + 1) block.JumpDistances.fill(1);
    JPSPlus search;
    search.Init(MapOf(blocks, 5, 5));
    ASSERT_TRUE(search.SetStart({2, 1}));
    ASSERT_TRUE(search.SetGoal({2, 4}));
    EXPECT_FALSE(search.StepAll(1)) << "one expansion: the start";
    EXPECT_EQ(search.CachedNodeCount(), 2u + 8) << "start, goal and eight successors";
    // The south west and south east cells both have G 14 and H 24, so 38 against the 30 of the
    // south cell. The south cell has no open direction and adds nothing to the queue, which leaves
    // the tie for the next step.
    search.Step(1);
    EXPECT_TRUE(search.GetOrCreatedNode({2, 2})->closed) << "S: G 10 + H 20";
    search.Step(1);
    EXPECT_TRUE(search.GetOrCreatedNode({1, 2})->closed) << "SW was queued before SE";
    EXPECT_FALSE(search.GetOrCreatedNode({3, 2})->closed);
}

TEST(JPSPlusTest, AnswersEmptyOutsideTheMapAndWithoutAPath) {
    JPSPlus search;
    // The leftover point shows that FindPath empties the caller's path even when it finds nothing.
    Path path = {{7, 7}};
    search.FindPath(0, 0, 0, 0, path);
    EXPECT_TRUE(path.empty()) << "no baked map";
    search.Init(MapOf({Block({0, 0}), Block({2, 0})}, 3, 1));
    // In turn: a start left of the map, a goal at x = 3 with a width of 3, and two cells on the
    // map with no jump between them. None of these is an error.
    for (const auto& [from, to] : std::vector<std::pair<GridCell, GridCell>>{
             {{-1, 0}, {0, 0}}, {{0, 0}, {3, 0}}, {{0, 0}, {2, 0}}}) {
        path = {{7, 7}};
        search.FindPath(from.x, from.y, to.x, to.y, path);
        EXPECT_TRUE(path.empty());
    }
    // The block of (2, 0) has no open direction, yet the path holds that one point, as no jump is
    // needed.
    search.FindPath(2, 0, 2, 0, path);
    EXPECT_EQ(path, (Path{{2, 0}})) << "start equal to goal";
}

TEST(JPSPlusTest, ACellWithoutABlockIsAnErrorNamingIt) {
    JPSPlus search;
    // (0, 0) jumps east by 3 onto a cell without a block, and south off the map.
    search.Init(
        MapOf({Block({0, 0}, With({{EAST, 3}})), Block({4, 1}, With({{SOUTH, 5}})), Block({4, 0})},
              5, 2));
    // Start and goal must have blocks of their own, and so must each cell a jump lands on. The
    // last two checks reach the error in mid-search: 0 + 3 gives (3, 0), and 1 + 5 gives row 6 of
    // a map with 2 rows.
    EXPECT_NE(ErrorOf(search, {1, 0}, {0, 0}).find("has no block for cell (1, 0)"),
              std::string::npos);
    EXPECT_NE(ErrorOf(search, {0, 0}, {1, 1}).find("cell (1, 1)"), std::string::npos) << "the goal";
    EXPECT_NE(ErrorOf(search, {0, 0}, {4, 0}).find("'test' has no block for cell (3, 0)"),
              std::string::npos)
        << "a successor";
    EXPECT_NE(ErrorOf(search, {4, 1}, {0, 0}).find("cell (4, 6)"), std::string::npos)
        << "a jump that leaves the map";
}

TEST(JPSPlusTest, RefusesMapsWhoseKeysWouldCollide) {
    struct Case {
        int32_t width, height;
        std::vector<JPSPlusBakedMapBlock> blocks;
        const char* error;  // null: accepted
    };
    // Rows must stay below 10000, or (0, 10000) and (1, 0) would share the key 10000. The width is
    // bounded by int32_t: x = 214747 gives at most 2147479998 with 9999 rows, which fits, while x
    // = 214748 gives 2147489998, which does not. The two blocks with key -5 are reported for the
    // negative key, not for sharing it.
    const std::vector<Case> cases = {
        {10, 9999, {}, nullptr},
        {10, 10000, {}, "10000 rows are too many"},
        {214748, 9999, {}, nullptr},
        {214749, 9999, {}, "a width of 214749"},
        {3, 3, {Block({1, 1}), Block({0, 0}), Block({1, 1})}, "blocks 0 and 2 share"},
        {3, 3, {{{}, -5}, {{}, -5}}, "position index -5"},
        {0, -4, {Block({1, 1})}, nullptr},
    };
    for (const Case& c : cases) {
        auto map = MapOf(c.blocks, c.width, c.height);
        JPSPlus search;
        if (!c.error) {
            EXPECT_NO_THROW(search.Init(map)) << c.width << " x " << c.height;
            continue;
        }
        try {
            search.Init(map);
            ADD_FAILURE() << "accepted " << c.width << " x " << c.height;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("JPSPlusBakedMap 'test'"), std::string::npos);
        }
    }
}

// A path is a chain of straight or diagonal runs through free cells under
// the baker's rule; answers its cost (10 and 14 a step).
int64_t CheckRuns(const GridBench::GridMap& map, const Path& path) {
    // Stays 0 for an empty path and for a single point, since runs are measured between
    // neighbouring points.
    int64_t cost = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const int32_t dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
        EXPECT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))
            << "run " << i << " is neither straight nor diagonal";
        const int32_t steps = std::max(std::abs(dx), std::abs(dy));
        EXPECT_GT(steps, 0) << "a repeated point";
        // The signs turn a run into its unit step: dx = -3, dy = 3 becomes (-1, 1), taken 3 times
        // for a cost of 42. Each step is tested from the cell it leaves.
        const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        GridCell at = path[i - 1];
        for (int32_t k = 0; k < steps; ++k) {
            EXPECT_TRUE(GridBench::CanStep(map, at.x, at.y, sx, sy))
                << "blocked step at (" << at.x << ", " << at.y << ")";
            at = {at.x + sx, at.y + sy};
        }
        cost += int64_t{steps} * (sx && sy ? 14 : 10);
    }
    return cost;
}

TEST(JPSPlusTest, PathsAreRunsThroughFreeCellsOnSeededMaps) {
    using namespace GridBench;
    int found = 0, longer = 0;
    int64_t worstExcess = 0, totalExcess = 0;
    for (const MapKind kind :
         {MapKind::RandomObstacles, MapKind::Rooms, MapKind::Maze, MapKind::OpenField}) {
        for (uint32_t seed = 1; seed <= 2; ++seed) {
            const GridMap map = Generate(kind, 192, 160, seed * 104729u);
            JPSPlus search;
            search.Init(JpsBaker(map).Bake());
            for (const auto& [goal, starts] : QueryGroups(map, 4, 6, seed + 100)) {
                // One table per goal serves all its starts. It is stored row by row, and a
                // negative entry marks a start that cannot reach the goal.
                const std::vector<int64_t> costs = BakerRuleCosts(map, goal);
                for (const GridCell start : starts) {
                    SCOPED_TRACE(std::string(KindName(kind)) + " from (" + std::to_string(start.x) +
                                 ", " + std::to_string(start.y) + ") to (" +
                                 std::to_string(goal.x) + ", " + std::to_string(goal.y) + ")");
                    const int64_t optimal =
                        costs[static_cast<size_t>(start.y) * map.width + start.x];
                    Path path;
                    search.FindPath(start.x, start.y, goal.x, goal.y, path);
                    ASSERT_EQ(!path.empty(), optimal >= 0);
                    if (path.empty()) continue;
                    ++found;
                    EXPECT_EQ(path.front(), start);
                    EXPECT_EQ(path.back(), goal);
                    // No parent cycle: the parents lead from the goal to the start.
                    size_t links = 0;
                    // A cycle would visit more links than there are nodes, so the count is bounded
                    // by the node cache and the loop ends with a failure instead of running on.
                    for (const JPSPlusNode* n = search.mGoal; n; n = n->Parent)
                        ASSERT_LE(++links, search.CachedNodeCount());
                    EXPECT_EQ(links, path.size());
                    const int64_t cost = CheckRuns(map, path);
                    // Nothing may be cheaper than the optimum, but a dearer path is allowed: it is
                    // counted and reported below, not failed.
                    EXPECT_GE(cost, optimal);
                    if (cost > optimal) ++longer;
                    worstExcess = std::max(worstExcess, cost - optimal);
                    totalExcess += cost - optimal;
                }
            }
        }
    }
    // Keeps the test from passing on maps where hardly a query has a path, since the checks above
    // are skipped for empty ones.
    EXPECT_GT(found, 100);
    std::printf(
        "JPS+ paths: %d found, %d longer than the optimum (worst by %lld, %lld in all, "
        "in tenths of a cell)\n",
        found, longer, static_cast<long long>(worstExcess), static_cast<long long>(totalExcess));
}

}  // namespace
