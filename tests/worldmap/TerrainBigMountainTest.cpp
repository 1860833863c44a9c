/*
 * Checks how mountain placements are selected through a quadtree, freed of duplicates, filtered by
 * camera height and drawn as instanced batches. Make initialises a manager and waits for its
 * templates; OnCameraMove then selects bodies and levels, and OnRender draws the latest selection
 * into a command buffer. Kind encodes each placement's id in its x position, which lets DrawnIds
 * read the drawn ids back from the matrices. Selection and level are separate decisions: a kind
 * can be selected and still stay undrawn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "worldmap/SceneryFixture.h"
#include "worldmap/TerrainBigMountainManager.h"

namespace {

using Orvel::CommandBuffer;
using Orvel::Matrix4x4;
using Orvel::Rect;
using Orvel::Vector2;

constexpr Rect kWorld{0, 0, 1000, 1000};
constexpr Rect kView{450, 450, 100, 100};
constexpr int32_t kRange = 2000;  // reaches every leaf
// Each entry holds from its height upwards, and status 2 hides: level 0 from 0, level 1 from 300,
// hidden from 800.
const std::vector<WorldLodConfig> kTable{{0, 0, ""}, {300, 0, ""}, {800, 2, ""}};

// A kind of n placements, placement id i standing at x = i; bodies as
// (ground point, id) pairs.
SceneExportBigMountainSingleData Kind(int32_t n,
                                      const std::vector<std::pair<Vector2, int32_t>>& bodies,
                                      std::vector<WorldLodConfig> table = kTable,
                                      const char* templatePath = SceneryTest::kDeep) {
    SceneExportBigMountainSingleData kind;
    kind.ResPath = templatePath;
    // The ids themselves are not used here, only their number: a body whose id is not below the
    // size of idList is skipped.
    kind.idList.assign(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i)
        kind.TRS.push_back(Matrix4x4::Translate({static_cast<float>(i), 0, 0}));
    // A body is where the quadtree finds a mountain, and its id says which placement to draw.
    // Several bodies may share an id, so that a large mountain can be reached from several leaves.
    for (const auto& [position, id] : bodies) {
        kind.quadTreePos.push_back(position);
        kind.idPosList.push_back(id);
    }
    kind.lodInfoArray = std::move(table);
    return kind;
}

class TerrainBigMountainTest : public SceneryTest {
protected:
    std::unique_ptr<TerrainBigMountainManager> Make(
        std::vector<std::optional<SceneExportBigMountainSingleData>> kinds, int32_t level = 3) {
        SceneExportBigMountainData data;
        data.quadTreeMaxLevel = level;
        data.mountainDataList = std::move(kinds);
        auto manager = std::make_unique<TerrainBigMountainManager>();
        manager->Init(data, kWorld);
        // Waits for every template so that missing draws in a test come from selection or level,
        // not from a pending load. PumpLoad accepts a null load and gives up after 30 frames.
        for (int32_t i = 0; i < manager->mountainCount(); ++i)
            PumpLoad(manager->mountain(i).templateLoad());
        return manager;
    }
    // The placement ids drawn, in draw order (a placement's matrix is at x = id).
    static std::vector<int32_t> DrawnIds(TerrainBigMountainManager& manager) {
        CommandBuffer cmd("DrawBigMountain");
        manager.OnRender(cmd);
        std::vector<int32_t> ids;
        for (const auto& r : cmd.drawInstancedRecords()) {
            // Mountains use shader pass 0 and no per-draw properties, checked for every record of
            // every test that reads ids.
            EXPECT_EQ(r.shaderPass, 0);
            EXPECT_FALSE(r.properties.has_value());
            for (int32_t i = 0; i < r.count; ++i)
                ids.push_back(static_cast<int32_t>(r.matrices[static_cast<size_t>(i)].m03));
        }
        return ids;
    }
};

TEST_F(TerrainBigMountainTest, APlacementReachedThroughThreeBodiesIsDrawnOnce) {
    // One count on each side of 500, so both ways of removing duplicates are covered.
    for (int32_t n : {10, 600}) {
        SCOPED_TRACE(n);
        auto manager =
            Make({Kind(n, {{{100, 100}, 3}, {{500, 500}, 3}, {{900, 900}, 3}, {{10, 990}, 4}})});
        manager->OnCameraMove(kView, kRange, 100);
        // The render list counts bodies, duplicates included: three for placement 3 and one for
        // placement 4. Duplicates drop out only afterwards, on the way to the draw.
        EXPECT_EQ(manager->mountainRenderList()->size, 4);
        EXPECT_EQ(DrawnIds(*manager), (std::vector<int32_t>{3, 4}));
        manager->Destroy();
    }
}

TEST_F(TerrainBigMountainTest, FlagsDrawInIdOrderUnder500PlacementsTheDictionaryInSelectionOrder) {
    struct Case {
        int32_t placements;
        bool dictionary;
        std::vector<int32_t> order;
    };
    // The bodies arrive as 9, 2, 5, 2. Flags are scanned by id and give 2, 5, 9; the dictionary
    // keeps the first occurrence of each and gives 9, 2, 5. The counts 499 and 500 pin the
    // boundary.
    for (const Case& c : {Case{499, false, {2, 5, 9}}, Case{500, true, {9, 2, 5}}}) {
        SCOPED_TRACE(c.placements);
        // Depth 0: one leaf, whose bodies come back in the order they were added.
        auto manager =
            Make({Kind(c.placements, {{{1, 1}, 9}, {{2, 2}, 2}, {{3, 3}, 5}, {{4, 4}, 2}})}, 0);
        EXPECT_EQ(manager->mountain(0).usesDictionary(), c.dictionary);
        manager->OnCameraMove(kView, kRange, 100);
        EXPECT_EQ(DrawnIds(*manager), c.order);
        // A new move starts a new selection.
        manager->OnCameraMove(kView, kRange, 100);
        EXPECT_EQ(DrawnIds(*manager), c.order);
        manager->Destroy();
    }
}

TEST_F(TerrainBigMountainTest, DrawsInBatchesOfAtMost1023) {
    std::vector<std::pair<Vector2, int32_t>> bodies;
    for (int32_t i = 0; i < 1500; ++i)
        bodies.push_back({{static_cast<float>(i % 40) * 25, static_cast<float>(i / 40) * 25}, i});
    // The 1500 bodies stand 25 apart, 40 to a row, all inside the world. With distinct ids nothing
    // is merged, so the batches must add up: 1023 + 477.
    auto manager = Make({Kind(1500, bodies)});
    manager->OnCameraMove(kView, kRange, 100);
    CommandBuffer cmd;
    manager->OnRender(cmd);
    EXPECT_EQ(Counts(cmd), (std::vector<int32_t>{1023, 477}));
}

TEST_F(TerrainBigMountainTest, SelectsOnlyBelowTheHighestHiddenLevelOfAllTables) {
    const std::vector<std::pair<Vector2, int32_t>> bodies{{{500, 500}, 1}};
    struct Case {
        std::vector<WorldLodConfig> table;
        float maxHeight;
        float camera;
        bool drawn;
    };
    const std::vector<WorldLodConfig> shown{{0, 0, ""}, {300, 0, ""}};
    // The limit is the height of the highest hidden entry, and the camera must be strictly below
    // it: 799 selects, 800 does not. Without a hidden entry the limit stays 0, which no camera
    // above the ground is below.
    for (const Case& c : {Case{kTable, 800, 100, true}, Case{kTable, 800, 799, true},
                          Case{kTable, 800, 800, false}, Case{kTable, 800, 900, false},
                          // No hidden entry anywhere: nothing is ever selected.
                          Case{shown, 0, 100, false}, Case{shown, 0, 5000, false}}) {
        SCOPED_TRACE(c.camera);
        auto manager = Make({Kind(5, bodies, c.table)});
        EXPECT_EQ(manager->maxCameraHeigh(), c.maxHeight);
        manager->OnCameraMove(kView, kRange, c.camera);
        EXPECT_EQ(DrawnIds(*manager).size(), c.drawn ? 1u : 0u);
        manager->Destroy();
    }
}

TEST_F(TerrainBigMountainTest, SelectsTheLevelOfEachKind) {
    struct Case {
        std::vector<WorldLodConfig> table;
        float camera;
        int32_t lodIndex;
    };
    // The level is the last entry whose height does not exceed the camera's, so 299 gives 0 and
    // 300 gives 1. At 900 the level is still updated although nothing is selected any more.
    for (const Case& c : std::vector<Case>{{kTable, 299, 0},
                                           {kTable, 300, 1},
                                           {kTable, 900, 2},
                                           // At or below the ground: the last entry.
                                           {kTable, 0, 2},
                                           {kTable, -10, 2},
                                           // Above the ground, below the first entry: none.
                                           {{{100, 0, ""}, {800, 2, ""}}, 50, -1},
                                           {{}, 50, -1}}) {
        SCOPED_TRACE(c.camera);
        auto manager = Make({Kind(5, {{{500, 500}, 1}}, c.table)});
        manager->OnCameraMove(kView, kRange, c.camera);
        EXPECT_EQ(manager->mountain(0).lodIndex(), c.lodIndex);
        // A level of -1 counts as hidden. At height 50 the table ending at 800 still allows
        // selection, so here it is the missing level that prevents the draw.
        if (c.lodIndex < 0) {
            EXPECT_TRUE(manager->mountain(0).IsHidden());
            EXPECT_TRUE(DrawnIds(*manager).empty());
        }
        manager->Destroy();
    }
}

TEST_F(TerrainBigMountainTest, AHiddenLevelKeepsItsSelectionUndrawn) {
    // The limit is shared: the second kind raises it to 1000, so at height 400 selection still
    // runs for both. With the first kind alone it would have ended at 300.
    auto manager = Make({Kind(5, {{{500, 500}, 1}}, {{0, 0, ""}, {300, 2, ""}, {900, 0, ""}}),
                         Kind(5, {{{500, 500}, 2}}, {{0, 0, ""}, {1000, 2, ""}})});
    manager->OnCameraMove(kView, kRange, 100);
    EXPECT_EQ(DrawnIds(*manager), (std::vector<int32_t>{1, 2}));
    manager->OnCameraMove(kView, kRange, 400);  // the first kind hides
    EXPECT_EQ(DrawnIds(*manager), (std::vector<int32_t>{2}));
    EXPECT_EQ(manager->mountain(0).curRenderRts().size, 1);
}

TEST_F(TerrainBigMountainTest, SkipsBodiesOfUnknownPlacementsWithOneError) {
    SceneExportBigMountainSingleData kind =
        Kind(6, {{{500, 500}, -1}, {{500, 500}, 1}, {{500, 500}, 6}, {{500, 500}, 2}});
    kind.idList.resize(4);  // ids 4 and 5 are in TRS but not in idList
    kind.quadTreePos.push_back({500, 500});
    kind.idPosList.push_back(5);
    auto manager = Make({kind});
    // Only ids 0 to 3 remain valid, so bodies -1, 6 and 5 are skipped. They are summed up in one
    // message rather than reported singly.
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(log.HasError("skipped 3 mountain bodies"));
    manager->OnCameraMove(kView, kRange, 100);
    EXPECT_EQ(DrawnIds(*manager), (std::vector<int32_t>{1, 2}));
}

TEST_F(TerrainBigMountainTest, AnAbsentKindKeepsTheTypeNumbersOfTheOthers) {
    auto manager = Make({std::nullopt, Kind(5, {{{500, 500}, 3}})});
    // The absent kind keeps its slot as a hidden mountain. Were it dropped, the second kind would
    // move to index 0 and its bodies would carry the wrong type number.
    ASSERT_EQ(manager->mountainCount(), 2);
    EXPECT_TRUE(manager->mountain(0).IsHidden());
    manager->OnCameraMove(kView, kRange, 100);
    EXPECT_EQ(DrawnIds(*manager), (std::vector<int32_t>{3}));
}

TEST_F(TerrainBigMountainTest, TakesMeshAndMaterialFromTheTemplatesDescendants) {
    auto manager = Make(
        {Kind(5, {{{500, 500}, 1}}, kTable, kDeep), Kind(5, {{{500, 500}, 2}}, kTable, kBare)});
    // The first template has its mesh on a child, so the search must go below the root. The second
    // has none at all: its load fails with an error and its mesh stays null, without disturbing
    // the other kind.
    EXPECT_NE(manager->mountain(0).DrawMesh(), nullptr);
    EXPECT_EQ(manager->mountain(1).DrawMesh(), nullptr);
    EXPECT_TRUE(log.HasError("Unobserved task exception"));
    manager->OnCameraMove(kView, kRange, 100);
    EXPECT_EQ(DrawnIds(*manager), (std::vector<int32_t>{1}));
    manager->Destroy();
    // Rendering after Destroy is allowed and draws nothing; by then every loaded template must
    // also have been given back.
    EXPECT_TRUE(DrawnIds(*manager).empty());
    ExpectAllReleased();
}

}  // namespace
