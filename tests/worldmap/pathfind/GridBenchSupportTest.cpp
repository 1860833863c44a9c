// The benchmark-format reader and writer, the map generator and the baker
// that the path-finding tests and benchmarks stand on.
#include <algorithm>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "worldmap/pathfind/support/GridMapFormat.h"
#include "worldmap/pathfind/support/JpsBaker.h"
#include "worldmap/pathfind/support/MapGenerator.h"
#include "worldmap/pathfind/support/Oracles.h"

namespace {

using namespace GridBench;

TEST(GridBenchFormatTest, ReadsAndWritesMapsAndScenarios) {
    // Row 0 has the passable letters '.', 'G' and 'S' and then a blocked '@'. Row 1 has the
    // blocked 'O', 'T' and 'W' and a final '.'.
    const std::string text = "type octile\nheight 2\nwidth 4\nmap\n.GS@\nOTW.\n";
    std::istringstream in(text);
    const GridMap map = ReadMap(in);
    EXPECT_EQ(map.width, 4);
    EXPECT_EQ(map.height, 2);
    EXPECT_TRUE(map.Passable(1, 0));
    EXPECT_TRUE(map.Passable(2, 0));
    for (const GridCell c : {GridCell{3, 0}, GridCell{0, 1}, GridCell{1, 1}, GridCell{2, 1}})
        EXPECT_FALSE(map.Passable(c.x, c.y));
    EXPECT_FALSE(map.Passable(4, 0)) << "outside";
    std::ostringstream out;
    WriteMap(out, map);
    // The text must come back exactly, so the map has to keep its terrain letters and not just
    // whether a cell is passable.
    EXPECT_EQ(out.str(), text);
    // In order: a wrong type, one row where the height says two, an unknown letter, and a height
    // of zero.
    for (const char* bad :
         {"type grid\nheight 1\nwidth 1\nmap\n.\n", "type octile\nheight 2\nwidth 2\nmap\n..\n",
          "type octile\nheight 1\nwidth 2\nmap\n.x\n", "type octile\nheight 0\nwidth 2\nmap\n"}) {
        std::istringstream broken(bad);
        EXPECT_THROW(ReadMap(broken), std::runtime_error) << bad;
    }
    const std::vector<Scenario> queries = {{0, "a.map", 4, 2, {0, 0}, {2, 0}, 2},
                                           {3, "a.map", 4, 2, {3, 1}, {1, 0}, 2.41421356}};
    std::ostringstream scen;
    WriteScen(scen, queries);
    std::istringstream back(scen.str());
    const std::vector<Scenario> read = ReadScen(back);
    // Stops the test here if the count is wrong, since the lines below index the second entry.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].bucket, 3);
    EXPECT_EQ(read[1].map, "a.map");
    EXPECT_EQ(read[1].start, (GridCell{3, 1}));
    EXPECT_EQ(read[1].goal, (GridCell{1, 0}));
    EXPECT_NEAR(read[1].optimal, 2.41421356, 1e-8);
    // The row has the usual tab-separated fields, so it is the absent version header that makes it
    // fail.
    std::istringstream noVersion("0\ta.map\t4\t2\t0\t0\t2\t0\t2\n");
    EXPECT_THROW(ReadScen(noVersion), std::runtime_error);
}

TEST(GridBenchGeneratorTest, MakesSeededMapsOfEveryKind) {
    for (const MapKind kind :
         {MapKind::RandomObstacles, MapKind::Rooms, MapKind::Maze, MapKind::OpenField}) {
        const GridMap a = Generate(kind, 256, 256, 5);
        // The same kind, size and seed must give identical cells, and the next line needs another
        // seed to change them.
        EXPECT_EQ(a.cells, Generate(kind, 256, 256, 5).cells) << KindName(kind) << ": seeded";
        EXPECT_NE(a.cells, Generate(kind, 256, 256, 6).cells) << KindName(kind);
        // The share of cells other than '.', which would count the passable 'G' and 'S' as blocked
        // too.
        const double blocked = static_cast<double>(std::count_if(a.cells.begin(), a.cells.end(),
                                                                 [](char c) { return c != '.'; })) /
                               static_cast<double>(a.cells.size());
        if (kind == MapKind::RandomObstacles) {
            EXPECT_GE(blocked, 0.09);
            EXPECT_LE(blocked, 0.41);
        }
        EXPECT_GT(blocked, 0.0) << KindName(kind);
        EXPECT_LT(blocked, 0.8) << KindName(kind);
        std::ostringstream out;
        WriteMap(out, a);
        std::istringstream in(out.str());
        EXPECT_EQ(ReadMap(in).cells, a.cells);
    }
    EXPECT_EQ(Generate(MapKind::Rooms, 1400, 1000, 1).cells.size(), 1400u * 1000u);
    // A maze is one connected corridor system.
    const GridMap maze = Generate(MapKind::Maze, 256, 256, 1);
    // Costs are taken from a single cell of a generated query. A negative cost marks a cell that
    // was not reached, so one passable cell with a negative cost means the maze is split.
    const std::vector<int64_t> costs = BakerRuleCosts(maze, Queries(maze, 1, 2)[0].first);
    for (size_t i = 0; i < costs.size(); ++i)
        if (maze.Passable(static_cast<int32_t>(i % 256), static_cast<int32_t>(i / 256))) {
            ASSERT_GE(costs[i], 0) << "cell " << i;
        }
}

TEST(GridBenchBakerTest, BakesJumpDistancesUnderTheNoCornerCuttingRule) {
    // 0123456
    // .......   row 0
    // ...@...   row 1
    // .......   row 2
    std::istringstream in("type octile\nheight 3\nwidth 7\nmap\n.......\n...@...\n.......\n");
    const JpsBaker baker(ReadMap(in));
    const int kW = 3, kE = 4, kNE = 2, kSE = 7;
    // A positive distance counts the steps to a jump point. Zero or a negative one counts the free
    // steps before a wall or the edge: from (6, 1) going west, (5, 1) and (4, 1) are free, giving
    // -2.
    EXPECT_EQ(baker.Distance(0, 0, kE), 4) << "(4, 0) opens south past the wall's end";
    EXPECT_EQ(baker.Distance(4, 0, kE), -2) << "two cells to the edge";
    EXPECT_EQ(baker.Distance(6, 0, kE), 0);
    EXPECT_EQ(baker.Distance(6, 1, kW), -2) << "wall after two cells";
    // This diagonal and the one from (2, 2) both lead straight into the wall cell (3, 1), so
    // neither allows a step.
    EXPECT_EQ(baker.Distance(2, 0, kSE), 0) << "no diagonal beside the wall";
    EXPECT_EQ(baker.Distance(2, 2, kNE), 0);
    // Two diagonal steps go through (1, 1) to (2, 0), from where the jump point lies two cells
    // east.
    EXPECT_EQ(baker.Distance(0, 2, kNE), 2) << "(2, 0) sees the jump point (4, 0) to the east";
    const auto baked = baker.Bake();
    // The map has 7 x 3 = 21 cells and one is wall, which leaves 20. The distances above were
    // already available before Bake was called.
    EXPECT_EQ(baked->Blocks().size(), 20u) << "a block for every passable cell";
}

}  // namespace
