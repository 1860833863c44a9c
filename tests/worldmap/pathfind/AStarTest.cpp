/*
 * Checks grid path finding from its parts up to whole searches: the priority queue, the graph, the
 * neighbour rule and then the search that is built on a neighbour rule. Small maps written as
 * digit rows go through GraphOf into a graph, and expected cells, values and errors are written
 * out by hand. The last test runs generated maps instead and compares path lengths with costs
 * computed separately by an oracle. Tests that use the fixture search repeatedly with one object,
 * so results must not depend on an earlier query.
 */
#include "worldmap/pathfind/AStarPathFind.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "worldmap/pathfind/ArgumentError.h"
#include "worldmap/pathfind/Graph.h"
#include "worldmap/pathfind/GraphGridNeighbors.h"
#include "worldmap/pathfind/PriorityQueue.h"
#include "worldmap/pathfind/support/MapGenerator.h"
#include "worldmap/pathfind/support/Oracles.h"

namespace {

using AStar::Graph;
using Path = std::vector<GridCell>;

// A graph from rows of digits (the cell bytes), row 0 first.
std::unique_ptr<Graph> GraphOf(const std::vector<std::string>& rows) {
    // The graph takes height before width. The width comes from row 0 alone, so there must be at
    // least one row and no later row may be shorter.
    auto graph = std::make_unique<Graph>(static_cast<int32_t>(rows.size()),
                                         static_cast<int32_t>(rows[0].size()));
    // Text is indexed row first, rows[y][x], while a cell is {x, y}. Taking '0' away turns the
    // digit into its byte, so "123" puts 2 at (1, 0).
    for (int32_t y = 0; y < graph->Height(); ++y)
        for (int32_t x = 0; x < graph->Width(); ++x)
            graph->SetMovable({x, y}, static_cast<uint8_t>(rows[y][x] - '0'));
    return graph;
}

// Adds 1 for a straight step and the square root of two for a diagonal, so (0, 0), (1, 1), (2, 2)
// costs about 2.83. Paths of no cell or one cell cost 0. A jump over a cell is reported as a
// failure, but the sum goes on.
double CostOf(const Path& path) {
    double cost = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const int32_t dx = std::abs(path[i].x - path[i - 1].x);
        const int32_t dy = std::abs(path[i].y - path[i - 1].y);
        EXPECT_LE(std::max(dx, dy), 1) << "a step between neighbours";
        cost += dx && dy ? std::numbers::sqrt2 : 1.0;
    }
    return cost;
}

// The framework builds a new fixture for each test, so the search object is shared by the queries
// inside one test but not between tests.
class AStarTest : public ::testing::Test {
protected:
    AStar::AStarPathFind search{std::make_shared<AStar::GraphGridNeighbors>()};
};

TEST(AStarQueueTest, TakesTheTenPrioritiesOffInAscendingOrder) {
    AStar::PriorityQueue<int> queue;
    // Each value equals its priority, so the order of the removed values shows the order of the
    // priorities.
    for (const float p : {1, 2, 10, 3, 9, 8, 4, 7, 6, 5}) queue.Add(p, static_cast<int>(p));
    std::vector<int> order;
    while (queue.Count()) order.push_back(queue.RemoveMin());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // An empty queue answers with a default value, here 0 for int, where the heap inside it
    // throws.
    EXPECT_EQ(queue.Peek(), 0) << "the default when empty";
}

TEST(AStarQueueTest, EqualPrioritiesFollowTheHeapNotTheInsertion) {
    // Three equal roots: removing the first moves the last into the root,
    // which does not sink below an equal child.
    AStar::PriorityQueue<int> queue;
    // The heap holds 10, 20, 30 after these calls. Removing 10 puts 30 at the root above 20, so 30
    // leaves before 20 although it was added later.
    queue.Add(1, 10);
    queue.Add(1, 20);
    queue.Add(1, 30);
    EXPECT_EQ(queue.RemoveMin(), 10);
    EXPECT_EQ(queue.RemoveMin(), 30);
    EXPECT_EQ(queue.RemoveMin(), 20);
    AStar::PriorityQueue<int>::MinHeap<AStar::PriorityQueue<int>::Node> heap;
    EXPECT_THROW(heap.RemoveMin(), std::out_of_range);
    EXPECT_THROW(heap.Peek(), std::out_of_range);
}

TEST(AStarGraphTest, RefusesSizesBelowOneWithItsTexts) {
    struct Case {
        int32_t height, width;
        const char* message;
        const char* param;
    };
    // The second case has both sizes bad and expects the height error, which fixes the order of
    // the two checks. The width error says "value" in its text and "width" only as its parameter
    // name.
    for (const Case& c : {Case{0, 5, "height should be more than zero", "height"},
                          Case{-3, 0, "height should be more than zero", "height"},
                          Case{5, 0, "value should be more than zero", "width"}}) {
        try {
            Graph graph(c.height, c.width);
            ADD_FAILURE() << "no error for " << c.height << " x " << c.width;
        } catch (const AStar::ArgumentError& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.ParamName(), c.param);
        }
    }
    // 46341 squared is 2147488281, just over the signed 32-bit limit of 2147483647, while 46340
    // squared still fits.
    EXPECT_THROW(Graph(46341, 46341), std::length_error) << "more cells than 32 bits index";
}

TEST(AStarGraphTest, AnswersCellsMasksAndPenalties) {
    auto graph = GraphOf({"123", "456"});
    // IsMovable passes a cell whose byte is at least the threshold: (2, 1) holds 6, so 6 passes
    // and 7 does not. IsMovableByValue needs the exact byte.
    EXPECT_TRUE(graph->IsMovable({2, 1}, 6));
    EXPECT_FALSE(graph->IsMovable({2, 1}, 7));
    EXPECT_TRUE(graph->IsMovableByValue({0, 1}, 4));
    EXPECT_FALSE(graph->IsMovableByValue({0, 1}, 3));
    // Threshold 0 would pass any byte, so only the bounds check can make these two fail.
    EXPECT_FALSE(graph->IsMovable({3, 0}, 0)) << "outside the grid";
    EXPECT_FALSE(graph->IsMovable({-1, 0}, 0));
    graph->SetMovable({5, 5}, 9);  // outside: nothing changes
    // The index is y * width + x, so (3, 0) gives 3, the cell (0, 1) that holds 4. The next line
    // gives 6, one past the last cell, and gets -1.
    EXPECT_EQ(graph->GetMaskValue(3, 0), 4) << "x is not bounded: the next row";
    EXPECT_EQ(graph->GetMaskValue(0, 2), -1);
    EXPECT_EQ(graph->GetMaskValue(-1, 0), -1);
    EXPECT_EQ(graph->GetMaskValue(2147483647, 2147483647), -1) << "64-bit index";
    EXPECT_EQ(graph->GetPenalties({1, 1}), 0);
    EXPECT_EQ(graph->GetPenalties({9, 9}), 0);
    EXPECT_TRUE(graph->GetMaskArray().empty());
    // One penalty is kept for each of the 2 x 3 cells until Release empties the array.
    EXPECT_EQ(graph->GetPenaltiesArray().size(), 6u);
    graph->Release();
    EXPECT_TRUE(graph->GetPenaltiesArray().empty());
}

TEST(AStarNeighborsTest, TriesTheEightOffsetsInOrderWithoutACornerRule) {
    auto graph = GraphOf({"111", "111", "111"});
    AStar::GraphGridNeighbors rule;
    Path neighbours;
    rule.GetNeighbors(graph.get(), {1, 1}, &neighbours, 1);
    // The order starts at the right, goes up and round by the left, and ends at the lower right,
    // with y growing downwards. The comparison is exact, so reordering the offsets breaks it.
    EXPECT_EQ(neighbours, (Path{{2, 1}, {2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}));
    auto diagonal = GraphOf({"10", "01"});
    // The vector still holds the eight cells from before. Getting exactly one cell back shows that
    // the call replaces old contents.
    rule.GetNeighbors(diagonal.get(), {0, 0}, &neighbours, 1);
    EXPECT_EQ(neighbours, (Path{{1, 1}})) << "a diagonal between two blocked cells";
    // The origin holds 1 and is not tested itself. Only neighbours equal to 2 are returned, so (1,
    // 1), which holds 1, is left out.
    rule.GetNeighborsEqualValue(GraphOf({"12", "21"}).get(), {0, 0}, &neighbours, 2);
    EXPECT_EQ(neighbours, (Path{{1, 0}, {0, 1}}));
    try {
        // x = 3 is one past the last column. An origin outside the grid is an error, not an empty
        // result.
        rule.GetNeighbors(graph.get(), {3, 0}, &neighbours, 1);
        ADD_FAILURE();
    } catch (const AStar::ArgumentError& e) {
        EXPECT_STREQ(e.what(), "node not in graph bounds");
        EXPECT_EQ(e.ParamName(), "node");
    }
    EXPECT_THROW(rule.GetNeighbors(nullptr, {0, 0}, &neighbours, 1), AStar::ArgumentNullError);
    try {
        rule.GetNeighbors(graph.get(), {0, 0}, nullptr, 1);
        ADD_FAILURE();
    } catch (const AStar::ArgumentNullError& e) {
        EXPECT_EQ(e.ParamName(), "neighbors");
    }
}

// Runs one table through both rules: equal selects FindMaskPath, which needs the exact byte, and
// otherwise Find accepts bytes from the threshold up. A row with an empty path checks only the
// result and, when found, the two ends.
TEST_F(AStarTest, AnswersTheCasesOfTheGrid) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        GridCell start, end;
        uint8_t threshold;
        bool equal;
        bool found;
        Path path;  // checked when not empty
    };
    // Start equal to end succeeds even on a failing cell or outside the grid. Otherwise a start
    // that fails the rule or lies outside gives false. The end is exempt from the rule: in "110"
    // the cell (2, 0) holds 0 and is still reached.
    const std::vector<Case> cases = {
        {"3x3 diagonal",
         {"111", "111", "111"},
         {0, 0},
         {2, 2},
         1,
         false,
         true,
         {{0, 0}, {1, 1}, {2, 2}}},
        {"between two blocked cells",
         {"10", "01"},
         {0, 0},
         {1, 1},
         1,
         false,
         true,
         {{0, 0}, {1, 1}}},
        {"start equal to end", {"000", "000"}, {1, 1}, {1, 1}, 1, false, true, {{1, 1}}},
        {"start outside equal to end", {"1"}, {5, 5}, {5, 5}, 1, false, true, {{5, 5}}},
        {"failing start", {"011", "111"}, {0, 0}, {2, 1}, 1, false, false, {}},
        {"failing end still reached",
         {"110", "111"},
         {0, 0},
         {2, 0},
         1,
         false,
         true,
         {{0, 0}, {1, 0}, {2, 0}}},
        {"start outside the grid", {"11", "11"}, {-1, 0}, {1, 1}, 1, false, false, {}},
        {"walled off", {"101", "101"}, {0, 0}, {2, 0}, 1, false, false, {}},
        {"threshold 0 at least passes every cell",
         {"000", "000"},
         {0, 0},
         {2, 1},
         0,
         false,
         true,
         {}},
        {"threshold 0 equal passes only zeros", {"050", "050"}, {0, 0}, {2, 1}, 0, true, false, {}},
        {"equal rule follows its value", {"222", "525"}, {0, 1}, {2, 1}, 5, true, false, {}},
        {"equal rule over the row of twos",
         {"222", "525"},
         {0, 0},
         {2, 0},
         2,
         true,
         true,
         {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto graph = GraphOf(c.rows);
        // The marker cell shows that a failed search leaves the output alone and that a successful
        // one replaces it.
        Path path = {{99, 99}};
        const bool found =
            c.equal ? search.FindMaskPath(graph.get(), c.start, c.end, &path, c.threshold)
                    : search.Find(graph.get(), c.start, c.end, &path, c.threshold);
        ASSERT_EQ(found, c.found);
        if (!found) {
            EXPECT_EQ(path, (Path{{99, 99}})) << "left untouched";
            continue;
        }
        EXPECT_EQ(path.front(), c.start);
        EXPECT_EQ(path.back(), c.end);
        if (!c.path.empty()) {
            EXPECT_EQ(path, c.path);
        }
    }
    auto open = GraphOf({"111", "111", "111"});
    Path path;
    ASSERT_TRUE(search.Find(open.get(), {0, 0}, {2, 2}, &path, 1));
    EXPECT_NEAR(CostOf(path), 2 * std::numbers::sqrt2, 1e-9);
}

TEST_F(AStarTest, AnEndOutsideTheGridFailsAtItsExpansion) {
    auto graph = GraphOf({"11", "11"});
    Path path;
    // On this grid of width 2, the end (2, 0) would have index 2, which is a valid index, so x
    // must be checked by itself. The lowest 32-bit value is written as a subtraction because its
    // positive part does not fit an int.
    for (const GridCell end : {GridCell{2, 0}, GridCell{0, -1}, GridCell{-2147483647 - 1, 0}}) {
        try {
            // Unlike a start outside the grid, which gives false, such an end throws, with the
            // same text that GetNeighbors uses.
            search.Find(graph.get(), {0, 0}, end, &path, 1);
            ADD_FAILURE() << "no error for end (" << end.x << ", " << end.y << ")";
        } catch (const AStar::ArgumentError& e) {
            EXPECT_STREQ(e.what(), "node not in graph bounds");
        }
    }
    EXPECT_FLOAT_EQ(AStar::AStarPathFind::Heuristic({-2147483647 - 1, 0}, {2147483647, 0}),
                    4294967295.0f)
        << "differences in 64 bits";
}

// Every seeded query on every kind of map costs what Dijkstra finds under
// the same rule.
TEST_F(AStarTest, PathCostsEqualTheOracleOnSeededMaps) {
    using namespace GridBench;
    // These counters guard against a run that passes because few queries were made or few ends
    // were reached.
    int compared = 0, reached = 0;
    for (const MapKind kind :
         {MapKind::RandomObstacles, MapKind::Rooms, MapKind::Maze, MapKind::OpenField}) {
        for (uint32_t seed = 1; seed <= 2; ++seed) {
            const GridMap map = Generate(kind, 192, 160, seed * 7919u);
            const std::vector<uint8_t> mask = map.Mask();
            Graph graph(map.height, map.width);
            // The mask is assigned whole, row by row, in the same layout that the cost lookup
            // below uses.
            graph.Mask = mask;
            for (const auto& [end, starts] : QueryGroups(map, 4, 6, seed)) {
                // One cost table is computed for each end and serves all its starts.
                const std::vector<double> costs =
                    MaskRuleCosts(mask, map.width, map.height, 1, end);
                for (const GridCell start : starts) {
                    SCOPED_TRACE(std::string(KindName(kind)) + " seed " + std::to_string(seed) +
                                 " from (" + std::to_string(start.x) + ", " +
                                 std::to_string(start.y) + ") to (" + std::to_string(end.x) + ", " +
                                 std::to_string(end.y) + ")");
                    const double expected =
                        costs[static_cast<size_t>(start.y) * map.width + start.x];
                    Path path;
                    const bool found = search.Find(&graph, start, end, &path, 1);
                    ++compared;
                    // An infinite cost means that the oracle found no way, and the search must
                    // then return false.
                    ASSERT_EQ(found, std::isfinite(expected));
                    if (!found) continue;
                    ++reached;
                    EXPECT_EQ(path.front(), start);
                    EXPECT_EQ(path.back(), end);
                    for (size_t i = 0; i + 1 < path.size(); ++i)
                        EXPECT_TRUE(graph.IsMovable(path[i], 1)) << "every cell but the end passes";
                    // Lengths are compared, not cells, because several different paths can be
                    // equally short.
                    EXPECT_NEAR(CostOf(path), expected, 1e-4);
                }
            }
        }
    }
    // Four kinds, two seeds, four ends and six starts make 192 queries, so a group that comes back
    // short fails here.
    EXPECT_EQ(compared, 4 * 2 * 4 * 6);
    EXPECT_GT(reached, 100);
}

}  // namespace
