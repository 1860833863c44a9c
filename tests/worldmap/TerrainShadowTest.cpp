/*
 * Drives the terrain shadow manager through loading, culling and drawing, and counts the instances
 * it records into a command buffer. A camera move hands over a view and a height, updates let time
 * pass until a culling takes place, and rendering draws the batches the last culling left. The
 * tests therefore move, update and render in that order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "worldmap/SceneryFixture.h"
#include "worldmap/TerrainShadowManager.h"

namespace {

using Orvel::CommandBuffer;
using Orvel::Rect;

constexpr Rect kWorld{0, 0, 1000, 1000};
constexpr Orvel::Vector2 kQuadTreeInfo{6, 0};
constexpr Rect kAll{-1, -1, 1002, 1002};
constexpr Rect kNowhere{5000, 5000, 10, 10};
constexpr float kDt = 0.05f;  // the fourth update passes 1/6 s

class TerrainShadowTest : public SceneryTest {
protected:
    // One set of `placements` placements below `limit`.
    std::unique_ptr<TerrainShadowManager> Make(int32_t placements, float limit = 400,
                                               const char* templatePath = kRock) {
        SceneExportShadowData data;
        data.shadowSingleDatas.push_back({templatePath, Grid(placements), limit});
        auto manager = std::make_unique<TerrainShadowManager>();
        manager->Init(data, kWorld, kQuadTreeInfo);
        // The template load has to finish here, or the set would have nothing to draw when a test
        // culls.
        PumpLoad(manager->single(0).templateLoad());
        return manager;
    }
    // Four updates add up to 0.2 s, while three reach just 0.15 s, so the new view is culled by
    // the time this returns.
    static void Cull(TerrainShadowManager& manager, Rect view, float height) {
        manager.OnCameraMove(view, height);
        for (int i = 0; i < 4; ++i) manager.OnUpdate(kDt);
    }
    static int32_t Drawn(TerrainShadowManager& manager) {
        CommandBuffer cmd("DrawInstancing_Shadow");
        manager.OnRender(cmd);
        for (const auto& r : cmd.drawInstancedRecords()) {
            EXPECT_EQ(r.shaderPass, 0);
            EXPECT_FALSE(r.properties.has_value());
        }
        return TotalCount(cmd);
    }
};

TEST_F(TerrainShadowTest, DrawsOnlyWhileTheCameraIsBelowTheSetsHeight) {
    struct Case {
        float height;
        int32_t drawn;
    };
    // The limit of 400 is exclusive: a camera at 399 still draws all ten placements, one at
    // exactly 400 draws none.
    for (const Case& c : {Case{0, 10}, Case{399, 10}, Case{400, 0}, Case{2000, 0}}) {
        SCOPED_TRACE(c.height);
        auto manager = Make(10);
        Cull(*manager, kAll, c.height);
        EXPECT_EQ(Drawn(*manager), c.drawn);
        manager->Destroy();
    }
}

TEST_F(TerrainShadowTest, KeepsDrawingAfterClimbingAboveTheLimitUntilTheNextCulling) {
    auto manager = Make(10);
    Cull(*manager, kAll, 399);
    manager->OnCameraMove(kAll, 500);
    // A single update adds 0.05 s, too little for a culling, so the batches from height 399 are
    // still drawn. The three updates below complete the interval.
    manager->OnUpdate(kDt);
    EXPECT_EQ(Drawn(*manager), 10);
    for (int i = 0; i < 3; ++i) manager->OnUpdate(kDt);
    EXPECT_EQ(Drawn(*manager), 0);
    // Back below: drawn again after the next culling.
    Cull(*manager, kAll, 100);
    EXPECT_EQ(Drawn(*manager), 10);
}

TEST_F(TerrainShadowTest, SwitchedOffNothingCullsOrDrawsAndMovesAreNotRecorded) {
    auto manager = Make(10);
    Cull(*manager, kAll, 100);
    manager->SetRenderEnable(false);
    EXPECT_FALSE(manager->renderEnable());
    EXPECT_EQ(Drawn(*manager), 0);
    Cull(*manager, kNowhere, 100);  // not recorded
    manager->SetRenderEnable(true);
    // The camera stands still: nothing culls, the old batches draw.
    for (int i = 0; i < 10; ++i) manager->OnUpdate(kDt);
    EXPECT_EQ(Drawn(*manager), 10);
    // The next move culls.
    manager->OnCameraMove(kNowhere, 100);
    // One update is enough here, because the ten updates before the move already let 0.5 s pass.
    manager->OnUpdate(kDt);
    EXPECT_EQ(Drawn(*manager), 0);
}

TEST_F(TerrainShadowTest, CutsBatchesOfAtMost1023) {
    auto manager = Make(2500);
    Cull(*manager, kAll, 10);
    // 2500 placements fill two batches of 1023, and 2500 - 2046 = 454 remain for the last.
    EXPECT_EQ(manager->single(0).instancingBufferSize(), (std::vector<int32_t>{1023, 1023, 454}));
    CommandBuffer cmd;
    manager->OnRender(cmd);
    EXPECT_EQ(Counts(cmd), (std::vector<int32_t>{1023, 1023, 454}));
}

TEST_F(TerrainShadowTest, SetsWithoutATemplateDrawNothingAndDestroyReleasesEverything) {
    SceneExportShadowData data;
    // The two sets differ in size, 5 and 7, so the total of 7 drawn below shows that the set with
    // the failed load added nothing.
    data.shadowSingleDatas.push_back({kMissing, Grid(5), 400});
    data.shadowSingleDatas.push_back({kRock, Grid(7), 400});
    TerrainShadowManager manager;
    manager.Init(data, kWorld, kQuadTreeInfo);
    PumpLoad(manager.single(0).templateLoad());
    PumpLoad(manager.single(1).templateLoad());
    EXPECT_TRUE(log.HasError("Unobserved task exception"));
    Cull(manager, kAll, 10);
    EXPECT_EQ(Drawn(manager), 7);
    manager.Destroy();
    EXPECT_EQ(Drawn(manager), 0);
    ExpectAllReleased();
}

}  // namespace
