/*
 * Tests the world map's path finder from its line test up to the calls scripts make. Masks and
 * baked maps are drawn as rows of digits, and MakeFinder places them on a scene object beside a
 * view, through which the script entries reach the finder. A search answers how many coordinates
 * it produced, two for each point, and shortens its path by lines of sight. Much of the code pins
 * down edges: cells outside the map, thresholds beyond a byte, absent or unreadable data, and
 * which of these answer quietly and which raise an error.
 */
#include "worldmap/pathfind/WorldMapPathFind.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ScriptBindings.h"
#include "engine/DataAsset.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/ObjectTreeJson.h"
#include "engine/SceneManager.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"
#include "native/LuaTestSupport.h"
#include "worldmap/SceneViewManager.h"
#include "worldmap/ScriptBindings.h"
#include "worldmap/WorldMapComponents.h"
#include "worldmap/WorldMapUtils.h"
#include "worldmap/pathfind/GridLine.h"
#include "worldmap/pathfind/JPSPlusBakedMap.h"
#include "worldmap/pathfind/WorldMapTileMaskData.h"
#include "worldmap/pathfind/support/JpsBaker.h"

namespace {

using Path = std::vector<GridCell>;

// A mask from rows of digits (the cell bytes), row 0 first.
std::shared_ptr<WorldMapTileMaskData> MaskOf(const std::vector<std::string>& rows,
                                             float cellSize = 1) {
    auto mask = std::make_shared<WorldMapTileMaskData>();
    mask->name = "mask";
    mask->cellSize = cellSize;
    mask->height = static_cast<int32_t>(rows.size());
    mask->width = static_cast<int32_t>(rows[0].size());
    for (const std::string& row : rows)
        for (char c : row) mask->maskArray.push_back(static_cast<uint8_t>(c - '0'));
    return mask;
}

// The baked map of the same rows, nonzero cells passable.
std::shared_ptr<PathFindingJPS::JPSPlusBakedMap> BakedOf(const std::vector<std::string>& rows) {
    GridBench::GridMap map{
        static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), {}};
    // The baker's map marks walls with '@' and free cells with '.', so the digits 1 to 9 all
    // become free. Use the rows of the mask here if both searches are to see the same walls.
    for (const std::string& row : rows)
        for (char c : row) map.cells += c == '0' ? '@' : '.';
    return GridBench::JpsBaker(map).Bake("baked");
}

// Runs each test in a fresh engine scene with a Lua environment that has the core and world map
// bindings. Teardown goes in the reverse order of setup, so the scripts are gone before the engine
// is.
class WorldMapPathFindTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        env.Register(RegisterCoreBindings).Register(RegisterWorldMapBindings);
    }
    void TearDown() override {
        env.Dispose();
        EngineTest::TearDown();
    }

    // The view's scene object with its path finder, set up from the data.
    WorldMapPathFind* MakeFinder(std::shared_ptr<const WorldMapTileMaskData> mask,
                                 std::shared_ptr<const WorldMapTileMaskData> area = nullptr,
                                 std::shared_ptr<PathFindingJPS::JPSPlusBakedMap> baked = nullptr) {
        Orvel::GameObject* object = Orvel::GameObject::Create("WorldMap");
        // The object stays inactive until its fields are filled and the view is added, so that
        // activation finds the data in place. Activating it earlier would set the finder up
        // without its mask.
        object->SetActive(false);
        auto* finder = object->AddComponent<WorldMapPathFind>();
        finder->tileMaskData = std::move(mask);
        finder->tileAreaData = std::move(area);
        finder->jpsBakedMapData = std::move(baked);
        object->AddComponent<SceneViewManager>();
        object->SetActive(true);
        return finder;
    }

    // Takes the path by value, so a test can simplify the same points against several masks.
    Path Simplified(const WorldMapPathFind& finder, Path path, uint8_t threshold = 1) {
        finder.SimplifyPath(path, false, threshold);
        return path;
    }

    bool True(const std::string& code) { return LuaTest::Eval<bool>(env, code); }
    int64_t Int(const std::string& code) { return LuaTest::Eval<int64_t>(env, code); }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env, code); }

    Lua::Env env;
};

TEST(GridLineTest, TestsTheStartTwiceAndStopsShortOfTheEnd) {
    struct Case {
        GridCell a, b;
        Path cells;
    };
    // The line steps along its longer span and rounds the other coordinate, halves going to the
    // even number: for (0, 0) to (4, 2) the rows at x = 1, 2, 3 are 0.5, 1 and 1.5, which give 0,
    // 1 and 2. The end is left out, so a caller learns nothing about it from this test. With equal
    // ends there is no step, and the cell is tested once.
    const std::vector<Case> cases = {
        {{0, 0}, {4, 2}, {{0, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 2}}},     // 0.5 -> 0, 1.5 -> 2
        {{0, 0}, {4, -2}, {{0, 0}, {0, 0}, {1, 0}, {2, -1}, {3, -2}}},  // -0.5 -> 0
        {{0, 0}, {2, 4}, {{0, 0}, {0, 0}, {0, 1}, {1, 2}, {2, 3}}},     // steep: (minor, major)
        {{2, 2}, {0, 0}, {{2, 2}, {2, 2}, {1, 1}}},                     // equal spans: x major
        {{3, 1}, {3, 1}, {{3, 1}}},                                     // one cell
        {{5, 0}, {2, 0}, {{5, 0}, {5, 0}, {4, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        Path tested;
        EXPECT_TRUE(GridLine::IsClear(c.a, c.b, [&](GridCell cell) {
            tested.push_back(cell);
            return true;
        }));
        EXPECT_EQ(tested, c.cells)
            << "(" << c.a.x << ", " << c.a.y << ") to (" << c.b.x << ", " << c.b.y << ")";
    }
    int calls = 0;
    // The start takes the first two calls and (1, 1) the third, which fails.
    EXPECT_FALSE(GridLine::IsClear({0, 0}, {9, 9}, [&](GridCell) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3) << "the first failing cell ends the test";
}

TEST_F(WorldMapPathFindTest, TheShortcutAfterNineToThreeTriesTwoNext) {
    // A zig-zag of ten points; (3, 1) and (8, 0) block the lines from point 9
    // to points 0, 1 and 2, point 3 is in sight, and so is point 0 from both
    // point 2 and point 3.
    std::vector<std::string> rows = {std::string(20, '1'), std::string(20, '1')};
    rows[1][3] = '0';
    rows[0][8] = '0';
    WorldMapPathFind* finder = MakeFinder(MaskOf(rows));
    const Path path = {{0, 0},  {2, 1},  {4, 0},  {6, 1},  {8, 1},
                       {10, 1}, {12, 0}, {14, 1}, {16, 0}, {18, 1}};
    // These checks hold the sight lines the result depends on. From (18, 1) to (0, 0) the row at x
    // = 8 is 1 - 10 / 18, about 0.44, which rounds to 0 and hits the wall at (8, 0). The line to
    // (2, 1) stays in row 1 and hits (3, 1).
    ASSERT_FALSE(finder->CheckCrossNoteWalkable({18, 1}, {0, 0}, 1));
    ASSERT_FALSE(finder->CheckCrossNoteWalkable({18, 1}, {2, 1}, 1));
    ASSERT_FALSE(finder->CheckCrossNoteWalkable({18, 1}, {4, 0}, 1));
    ASSERT_TRUE(finder->CheckCrossNoteWalkable({18, 1}, {6, 1}, 1));
    ASSERT_TRUE(finder->CheckCrossNoteWalkable({6, 1}, {0, 0}, 1));
    ASSERT_TRUE(finder->CheckCrossNoteWalkable({4, 0}, {0, 0}, 1));
    // Point 9 takes point 3, the earliest one it sees, and the work goes on from point 2, which
    // then sees point 0. Both 2 and 3 are therefore kept. Going on from point 3 would give the
    // shorter list 0, 3, 9.
    EXPECT_EQ(Simplified(*finder, path), (Path{{0, 0}, {4, 0}, {6, 1}, {18, 1}}))
        << "point 3 is not tried as a far end again";
}

TEST_F(WorldMapPathFindTest, StraightRunsShrinkToTheirEndsAndCornersStayOutOfSight) {
    WorldMapPathFind* open = MakeFinder(MaskOf({"111", "111", "111"}));
    const Path corner = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
    // The diagonal from (2, 2) to (0, 0) crosses (1, 1) alone, so that one cell decides whether
    // the corner at (2, 0) is dropped or kept.
    EXPECT_EQ(Simplified(*open, corner), (Path{{0, 0}, {2, 2}}));
    WorldMapPathFind* walled = MakeFinder(MaskOf({"111", "101", "111"}));
    EXPECT_EQ(Simplified(*walled, corner), (Path{{0, 0}, {2, 0}, {2, 2}}));
    EXPECT_EQ(Simplified(*walled, {{0, 0}, {0, 0}, {1, 0}}), (Path{{0, 0}, {1, 0}}))
        << "a repeated point is on the run";
    WorldMapPathFind* row = MakeFinder(MaskOf({"11111"}));
    // The answer counts coordinates, not points: two points give 4.
    EXPECT_EQ(row->Search(WorldMapPathFind::Query::AtLeast, 1, {0, 0}, {4, 0}), 4);
    EXPECT_EQ(row->PathList(), (Path{{0, 0}, {4, 0}}));
}

TEST_F(WorldMapPathFindTest, LooksUpMaskAndAreaBytesAtTheirEdges) {
    auto area = MaskOf({"1234", "5678", "9090"}, 2);
    WorldMapPathFind* finder = MakeFinder(MaskOf({"123", "456"}), area);
    struct MaskCase {
        int32_t x, y, expected;
    };
    // The mask is indexed by y * width + x, and the bounds are checked on that index, not on x.
    // With a width of 3, (3, 0) is index 3 and reads the 4 that starts the next row, and (-1, 1)
    // is index 2 and reads 3. Index -1 and index 6, one past the end, answer -1.
    for (const MaskCase& c :
         {MaskCase{0, 0, 1}, MaskCase{2, 1, 6}, MaskCase{3, 0, 4}, MaskCase{0, 2, -1},
          MaskCase{-1, 0, -1}, MaskCase{-1, 1, 3}, MaskCase{2147483647, 2147483647, -1}})
        EXPECT_EQ(finder->GetMaskValue(c.x, c.y), c.expected) << c.x << ", " << c.y;
    struct AreaCase {
        float x, z;
        int32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The area map has cells of size 2, so its 4 x 3 cells cover x from 0 up to 8 and z from 0 up
    // to 6, the upper edges excluded. (2, 2) falls in column 1 of row 1 and reads 6. Outside, and
    // for values that are not finite, the answer is 1 and not the -1 of the mask. Here x is
    // checked by itself: 8 does not wrap into the next row.
    for (const AreaCase& c :
         {AreaCase{0, 0, 1}, AreaCase{-0.1f, 0, 1}, AreaCase{8, 0, 1}, AreaCase{7.9f, 0, 4},
          AreaCase{2, 2, 6}, AreaCase{7.9f, 5.9f, 0}, AreaCase{0, 6, 1}, AreaCase{0, -0.1f, 1},
          AreaCase{nan, 0, 1}, AreaCase{inf, 0, 1}, AreaCase{0, -inf, 1}, AreaCase{1e30f, 0, 1}})
        EXPECT_EQ(finder->GetAreaValue(c.x, c.z), c.expected) << c.x << ", " << c.z;
    WorldMapPathFind* bare = MakeFinder(nullptr);
    EXPECT_EQ(bare->GetMaskValue(0, 0), -1) << "without a walk mask";
    EXPECT_EQ(bare->GetAreaValue(1, 1), 1) << "without an area map";
    auto shortArea = MaskOf({"12", "34"});
    // Three bytes for 2 x 2 cells: (0.5, 1.5) is index 2 and can still be read, but (1.5, 1.5) is
    // index 3. Width and height accept it, so it is the array access that throws.
    shortArea->maskArray.resize(3);
    WorldMapPathFind* cut = MakeFinder(nullptr, shortArea);
    EXPECT_EQ(cut->GetAreaValue(0.5f, 1.5f), 3);
    EXPECT_THROW(cut->GetAreaValue(1.5f, 1.5f), std::out_of_range) << "past a short array";
}

TEST_F(WorldMapPathFindTest, RefusesMasksItCannotIndexAndKeepsNoHalfBuiltState) {
    struct Case {
        int32_t width, height;
        const char* error;
    };
    // 50000 * 50000 is 2500000000, more than an int32_t index can hold. The sizes alone decide, as
    // the mask arrays are empty here.
    for (const Case& c : {Case{50000, 50000, "50000 x 50000 cells are more than"},
                          Case{0, 5, "value should be more than zero"},
                          Case{5, -1, "height should be more than zero"}}) {
        auto mask = std::make_shared<WorldMapTileMaskData>();
        mask->name = "huge";
        mask->width = c.width;
        mask->height = c.height;
        WorldMapPathFind* finder = MakeFinder(mask);
        // Setup reports a refused mask in the log and does not throw. The finder is left acting as
        // if it had no mask, so even a search from a cell to itself answers 0, where a good mask
        // gives 2.
        EXPECT_TRUE(log.HasError(c.error)) << c.error;
        EXPECT_EQ(finder->GetMaskValue(0, 0), -1);
        EXPECT_EQ(finder->Search(WorldMapPathFind::Query::AtLeast, 0, {0, 0}, {0, 0}), 0);
    }
    // 10000 rows are one more than the baked map's keys allow. The refusal costs the finder its
    // jump point search alone: the search on the walk mask still answers 2 for the single point.
    auto tall = std::make_shared<PathFindingJPS::JPSPlusBakedMap>(
        std::vector<PathFindingJPS::JPSPlusBakedMapBlock>{}, 4, 10000, "tall");
    WorldMapPathFind* finder = MakeFinder(MaskOf({"1"}), nullptr, tall);
    EXPECT_TRUE(log.HasError("JPSPlusBakedMap 'tall'"));
    EXPECT_EQ(finder->Search(WorldMapPathFind::Query::JumpPoint, 1, {0, 0}, {0, 0}), 0);
    EXPECT_EQ(finder->Search(WorldMapPathFind::Query::AtLeast, 1, {0, 0}, {0, 0}), 2);
}

TEST_F(WorldMapPathFindTest, ReadsMasksAndBakedMapsFromDataAssetsOfASceneFile) {
    RegisterWorldMapComponents();
    // The walk mask's bytes in the companion, the area map inline, the baked
    // map's blocks in the companion after the mask.
    const std::vector<std::string> rows = {"1111", "1001", "1111"};
    auto baked = BakedOf(rows);
    // The same twelve cells as the rows above, one byte each, so the distances start at offset 12.
    std::vector<uint8_t> companion = {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1};
    const size_t distancesAt = companion.size();
    for (const auto& block : baked->Blocks())
        for (int16_t d : block.JumpDistances) {
            // Distances are stored as 16-bit values with the low byte first; the mask on the
            // shifted value keeps the two's complement bits of a negative one.
            companion.push_back(static_cast<uint8_t>(d & 0xFF));
            companion.push_back(static_cast<uint8_t>((d >> 8) & 0xFF));
        }
    const size_t positionsAt = companion.size();
    for (const auto& block : baked->Blocks())
        for (int k = 0; k < 4; ++k)
            companion.push_back(static_cast<uint8_t>((block.positionIndex >> (8 * k)) & 0xFF));
    const std::string count = std::to_string(baked->Blocks().size());
    // "bin" is an offset in bytes, while "count" is a number of elements: eight distances but one
    // key for each block. The first asset holds both the walk mask and the baked map, and the
    // scene below refers to it twice.
    Orvel::DataAsset* assets[] = {
        Orvel::DataAsset::Create(
            R"({"cellSize": 1, "width": 4, "height": 3,
                "maskArray": {"bin": 0, "count": 12},
                "Blocks": {"JumpDistances": {"bin": )" +
                std::to_string(distancesAt) + R"(, "count": )" +
                std::to_string(baked->Blocks().size() * 8) + R"(}, "positionIndex": {"bin": )" +
                std::to_string(positionsAt) + R"(, "count": )" + count + R"(}}})",
            companion, "WorldMask"),
        Orvel::DataAsset::Create(
            R"({"cellSize": 10, "width": 2, "height": 1, "maskArray": [7, 255]})", {}, "WorldArea"),
    };
    const char* scene = R"({"roots": [{"name": "WorldMap", "components": [
        {"type": "WorldMapPathFind", "fields": {
            "tileMaskData": {"asset": "Assets/World/Mask.asset"},
            "tileAreaData": {"asset": "Assets/World/Area.asset"},
            "jpsBakedMapData": {"asset": "Assets/World/Mask.asset"}}},
        {"type": "SceneViewManager"}]}]})";
    Orvel::ObjectTreeJson::BuildScene(*Orvel::ObjectTreeJson::ParseScene(scene),
                                      Orvel::SceneManager::GetActiveScene(),
                                      [&assets](std::string_view address) -> Orvel::Object* {
                                          // The scene names assets by address, and this function
                                          // stands in for the loader. An unknown address gives
                                          // null.
                                          if (address == "Assets/World/Mask.asset")
                                              return assets[0];
                                          if (address == "Assets/World/Area.asset")
                                              return assets[1];
                                          return nullptr;
                                      });
    EXPECT_TRUE(log.errors().empty());
    EXPECT_EQ(Utils::WorldMapGetMaskValue(1, 1), 0);
    EXPECT_EQ(Utils::WorldMapGetMaskValue(3, 1), 1);
    // 15 / 10 falls in column 1. Reading 255 shows that the byte is taken as unsigned.
    EXPECT_EQ(Utils::WorldMapGetAreaValue(15, 5), 255);
    std::vector<GridCell> list = {{9, 9}};
    WorldMapPathFind* finder =
        SceneViewManager::Instance()->gameObject()->GetComponent<WorldMapPathFind>();
    // Row 1 is walled between the two ends, so the path has to go around. The 0 returned here
    // comes with a found path; the points are appended behind those already in the list.
    EXPECT_EQ(finder->FindPathList(1, 0, 1, 3, 1, list), 0);
    ASSERT_GE(list.size(), 3u) << "appended after the caller's point";
    EXPECT_EQ(list.front(), (GridCell{9, 9}));
    EXPECT_EQ(list[1], (GridCell{0, 1}));
    EXPECT_EQ(list.back(), (GridCell{3, 1}));
}

TEST(WorldMapTileMaskDataTest, RefusesMasksItCannotRead) {
    // There is no fixture here, so the engine is reset by hand before and after the assets are
    // made.
    Orvel::Engine::Reset();
    struct Case {
        const char* json;
        std::vector<uint8_t> companion;
        const char* error;
    };
    // Each case breaks one rule: a byte above 255 or below 0, an array given as text, a range that
    // ends past its data (offset 1 plus 2 bytes in a companion of 2), a negative offset, a width
    // given as text, and 2 distances where one block needs 8.
    const std::vector<Case> cases = {
        {R"({"width": 2, "height": 1, "maskArray": [1, 256]})", {}, "holds 256, not a byte"},
        {R"({"width": 2, "height": 1, "maskArray": [1, -1]})", {}, "holds -1"},
        {R"({"width": 2, "height": 1, "maskArray": "x"})", {}, "maskArray"},
        {R"({"width": 2, "height": 1, "maskArray": {"bin": 1, "count": 2}})",
         {1, 2},
         "reaches past the companion"},
        {R"({"width": 2, "height": 1, "maskArray": {"bin": -1, "count": 2}})", {1, 2}, "bin"},
        {R"({"width": "2", "maskArray": []})", {}, "width"},
        {R"({"width": 1, "height": 1, "Blocks": {"JumpDistances": [1, 2], "positionIndex": [0]}})",
         {},
         "not 8 for each of the 1 blocks"},
    };
    for (const Case& c : cases) {
        Orvel::DataAsset* asset = Orvel::DataAsset::Create(c.json, c.companion, "Broken");
        try {
            // Both readers run on the same asset, and the first that refuses ends the attempt. The
            // message must also name the asset, so that broken data can be found.
            WorldMapTileMaskData::FromDataAsset(*asset);
            PathFindingJPS::JPSPlusBakedMap::FromDataAsset(*asset);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Broken"), std::string::npos) << e.what();
        }
    }
    Orvel::Engine::Reset();
}

TEST_F(WorldMapPathFindTest, ScriptsCallTheFivePathEntriesThroughTheView) {
    const std::vector<std::string> rows = {"111", "101", "111"};
    MakeFinder(MaskOf(rows), MaskOf({"37"}, 5), BakedOf(rows));
    // The path bends once around the middle wall: three points, six numbers. They overwrite t[1]
    // to t[6] and leave the rest of a longer table alone, so a script must go by n and not by #t.
    // Coordinates have to arrive as integers, not floats.
    EXPECT_TRUE(True(R"(
        local U = Host.Utils
        local t = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
        local n = U.WorldMapFindPath(1, 0, 0, 2, 2, t)
        local kept = t[7] == 7 and t[8] == 8 and t[9] == 9 and t[10] == 10
        local ends = t[1] == 0 and t[2] == 0 and t[5] == 2 and t[6] == 2
        return n == 6 and kept and ends and math.type(t[3]) == 'integer'
    )"));
    EXPECT_TRUE(True(R"(
        local U = Host.Utils
        local t = {}
        local n = U.WorldMapFindPathByJPS(1, 0, 0, 2, 2, t)
        return n == 6 and #t == 6 and t[1] == 0 and t[6] == 2
    )"));
    // Two points on the free top row: point k is stored at t[2k - 1] and t[2k].
    EXPECT_TRUE(True(R"(
        local U = Host.Utils
        local t = {}
        local n = U.WorldMapFindMaskPath(1, 0, 0, 2, 0, t)
        return n == 4 and t[1] == 0 and t[3] == 2 and t[4] == 0
    )"));
    EXPECT_EQ(Int("return Host.Utils.WorldMapGetMaskValue(1, 1)"), 0);
    EXPECT_EQ(Int("return Host.Utils.WorldMapGetMaskValue(3, 0)"), 1) << "the row wraps";
    EXPECT_EQ(Int("return Host.Utils.WorldMapGetMaskValue(0, 3)"), -1);
    // With cells of size 5, 7.5 falls in the second one. Just below 0, and at 10, the end of the
    // map, the answer is 1 and not the 3 or 7 of the nearest cell.
    EXPECT_EQ(Int("return Host.Utils.WorldMapGetAreaValue(7.5, 2)"), 7);
    EXPECT_EQ(Int("return Host.Utils.WorldMapGetAreaValue(-0.1, 0)"), 1);
    EXPECT_EQ(Int("return Host.Utils.WorldMapGetAreaValue(10, 0)"), 1);
}

TEST_F(WorldMapPathFindTest, ScriptsSeeTheQueriesEdges) {
    MakeFinder(MaskOf({"1110", "0010", "1111"}), nullptr, BakedOf({"1110", "0010", "1111"}));
    struct Case {
        const char* call;
        int64_t answer;
        const char* table;  // the table afterwards, as "a,b,c"
    };
    // The table starts with four sevens, so those left over show how far a call wrote. A start is
    // tested against the threshold but an end is not, hence the path to the 0 cell at (3, 0).
    // Thresholds are cut to a byte: 257 acts as 1 and has to go around the wall, while 256 acts as
    // 0, lets all cells pass and gives the straight line.
    const std::vector<Case> cases = {
        {"Host.Utils.WorldMapFindPath(1, 1, 0, 1, 0, t)", 2, "1,0,7,7"},
        {"Host.Utils.WorldMapFindPath(1, 0, 1, 3, 2, t)", 0, "7,7,7,7"},   // failing start
        {"Host.Utils.WorldMapFindPath(1, 3, 0, 0, 0, t)", 0, "7,7,7,7"},   // failing start
        {"Host.Utils.WorldMapFindPath(1, 0, 0, 3, 0, t)", 4, "0,0,3,0"},   // failing end
        {"Host.Utils.WorldMapFindPath(1, -5, 0, 3, 2, t)", 0, "7,7,7,7"},  // start outside
        {"Host.Utils.WorldMapFindPath(257, 0, 0, 0, 2, t)", 8, "0,0,1,0,2,1,0,2"},
        {"Host.Utils.WorldMapFindPath(256, 0, 0, 0, 2, t)", 4, "0,0,0,2"},  // 256 acts as 0
        {"Host.Utils.WorldMapFindPath(-1, 0, 0, 2, 0, t)", 0, "7,7,7,7"},   // -1 acts as 255
        {"Host.Utils.WorldMapFindMaskPath(0, 3, 0, 3, 1, t)", 4, "3,0,3,1"},
        {"Host.Utils.WorldMapFindMaskPath(256, 0, 1, 3, 1, t)", 0, "7,7,7,7"},
        {"Host.Utils.WorldMapFindPathByJPS(1, 0, 0, 9, 2, t)", 0, "7,7,7,7"},  // end outside
        {"Host.Utils.WorldMapFindPathByJPS(1, -1, 0, 0, 2, t)", 0, "7,7,7,7"},
    };
    for (const Case& c : cases) {
        // The table is joined in the same chunk after the call, so one run gives both the answer
        // and what was written.
        const auto results = env.DoString(std::string("t = {7, 7, 7, 7}; local n = ") + c.call +
                                          "; return n, table.concat(t, ',')");
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].As<int64_t>(), c.answer) << c.call;
        EXPECT_EQ(results[1].As<std::string>(), c.table) << c.call;
    }
    // Around the wall without cutting its corners; the simplified path keeps its ends.
    EXPECT_TRUE(True(R"(
        local t = {}
        local n = Host.Utils.WorldMapFindPathByJPS(1, 0, 0, 0, 2, t)
        return n >= 6 and #t == n and t[1] == 0 and t[2] == 0 and t[n - 1] == 0 and t[n] == 2
    )"));
    // An end outside the mask raises an error here, whereas a start outside answers 0, and the
    // jump point search answers 0 for either.
    EXPECT_NE(
        ErrorOf("Host.Utils.WorldMapFindPath(1, 0, 0, 4, 0, {})").find("node not in graph bounds"),
        std::string::npos)
        << "an end outside the walk mask";
    EXPECT_NE(ErrorOf("Host.Utils.WorldMapFindMaskPath(1, 0, 0, 0, -1, {})")
                  .find("node not in graph bounds"),
              std::string::npos);
    // (0, 1) is a wall, so the baker made no block for it. The jump point search raises an error
    // for such a start, where the mask search quietly answers 0.
    EXPECT_NE(ErrorOf("Host.Utils.WorldMapFindPathByJPS(1, 0, 1, 0, 0, {})")
                  .find("has no block for cell (0, 1)"),
              std::string::npos)
        << "a start on a cell without a block";
}

TEST_F(WorldMapPathFindTest, WithoutAViewOrItsDataTheEntriesAnswerAsWithoutData) {
    struct Case {
        const char* call;
        int64_t answer;
    };
    // The answers expected without data: no coordinates from the searches, -1 from the mask and 1
    // from the area map.
    const std::vector<Case> cases = {
        {"Host.Utils.WorldMapFindPath(1, 0, 0, 1, 1, {})", 0},
        {"Host.Utils.WorldMapFindMaskPath(1, 0, 0, 1, 1, {})", 0},
        {"Host.Utils.WorldMapFindPathByJPS(1, 0, 0, 1, 1, {})", 0},
        {"Host.Utils.WorldMapGetMaskValue(0, 0)", -1},
        {"Host.Utils.WorldMapGetAreaValue(0, 0)", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Int(std::string("return ") + c.call), c.answer) << c.call;
    // A view without a path finder; then a path finder with a mask but no baked map.
    Orvel::GameObject::Create("View")->AddComponent<SceneViewManager>();
    for (const Case& c : cases) EXPECT_EQ(Int(std::string("return ") + c.call), c.answer) << c.call;
    // The new view takes over from the one made above, as the mask search now finds its two
    // points. Without a baked map the jump point search answers 0 and does not fall back on the
    // mask.
    MakeFinder(MaskOf({"11", "11"}));
    EXPECT_EQ(Int("return Host.Utils.WorldMapFindPathByJPS(1, 0, 0, 1, 1, {})"), 0);
    EXPECT_EQ(Int("return Host.Utils.WorldMapFindPath(1, 0, 0, 1, 1, {})"), 4);
    // A number in place of the result table is an error, even though a path exists.
    EXPECT_NE(ErrorOf("Host.Utils.WorldMapFindPath(1, 0, 0, 1, 1, 5)").find("bad argument"),
              std::string::npos);
}

}  // namespace
