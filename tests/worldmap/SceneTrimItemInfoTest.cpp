/*
 * Drives SceneTrimItemInfo through its life and inspects the instanced draws it records. A kind is
 * initialised with its placements, its template load is pumped to the end, a camera move supplies
 * view and height, and updates let enough time pass for culling to rebuild the batches. Render and
 * RenderPreDepth then write those batches to a CommandBuffer, whose records the tests count and
 * compare. Further tests cover failed loads, destruction before and after a load ends, and
 * mismatched input.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/addressables/Addressables.h"
#include "engine/render/CommandBuffer.h"
#include "worldmap/SceneTrimItemInfo.h"
#include "worldmap/SceneryFixture.h"

namespace {

using Orvel::CommandBuffer;
using Orvel::Matrix4x4;
using Orvel::Rect;
namespace AA = Orvel::AddressableAssets;

constexpr Rect kWorld{0, 0, 1000, 1000};
constexpr Orvel::Vector2 kQuadTreeInfo{6, 0};
// Extends one unit past kWorld on every side, so placements on the border are in view too.
constexpr Rect kAll{-1, -1, 1002, 1002};
// Reaches no leaf of a tree over kWorld.
constexpr Rect kNowhere{5000, 5000, 10, 10};
constexpr float kDt = 0.05f;  // the fourth update passes 1/6 s

SceneExportData Kind(std::vector<Matrix4x4> trs, std::string templatePath,
                     std::vector<WorldLodConfig> lods = {{0, 0, ""}}) {
    SceneExportData data;
    data.ResName = "rock";
    data.templatePath = std::move(templatePath);
    // Gives each placement an index from 0 to 6, repeating. This has to run before trs is moved
    // from below, since it depends on the size.
    for (size_t i = 0; i < trs.size(); ++i)
        data.texIndexArray.push_back(static_cast<int16_t>(i % 7));
    data.SceneDataTRS = std::move(trs);
    data.lodInfoArray = std::move(lods);
    return data;
}

class SceneTrimItemInfoTest : public SceneryTest {
protected:
    // Returns a kind whose load has finished, whether it succeeded or failed. Callers pass
    // temporary data, and the returned kind outlives it.
    std::unique_ptr<SceneTrimItemInfo> Make(const SceneExportData& data) {
        auto kind = std::make_unique<SceneTrimItemInfo>();
        kind->Init(data, kWorld, kQuadTreeInfo);
        PumpLoad(kind->templateLoad());
        return kind;
    }
    // Moves the camera and updates until the kind has culled.
    static void Cull(SceneTrimItemInfo& kind, Rect view, float height = 10) {
        // The move has to come first, because updates under a still camera don't cull. Four steps
        // then add 0.2 s, past the 1/6 s limit, where three would give 0.15 s.
        kind.OnCameraMove(view, height);
        for (int i = 0; i < 4; ++i) kind.OnUpdate(kDt);
    }
};

TEST_F(SceneTrimItemInfoTest, CutsTheVisiblePlacementsIntoBatchesOfAtMost1023) {
    struct Case {
        int32_t visible;
        std::vector<int32_t> batches;
    };
    // The cases sit around the batch limit: 2500 splits into 1023 + 1023 + 454, exactly 1023 must
    // not leave an empty second batch, 1024 spills one placement over, and 0 gives no batch at
    // all.
    for (const Case& c :
         std::vector<Case>{{2500, {1023, 1023, 454}}, {1023, {1023}}, {1024, {1023, 1}}, {0, {}}}) {
        SCOPED_TRACE(c.visible);
        const std::vector<Matrix4x4> trs = Grid(c.visible);
        auto kind = Make(Kind(trs, kRock));
        Cull(*kind, kAll);
        EXPECT_EQ(kind->instancingBufferSize(), c.batches);

        CommandBuffer cmd;
        kind->Render(cmd);
        ASSERT_EQ(Counts(cmd), c.batches);
        // Every placement is drawn once, with its own texture index.
        std::map<std::pair<float, float>, float> texIndexAt;
        // Keyed by x and z, so the check relies on Grid giving each placement its own position.
        for (size_t i = 0; i < trs.size(); ++i)
            texIndexAt[{trs[i].m03, trs[i].m23}] = static_cast<float>(i % 7);
        for (const auto& record : cmd.drawInstancedRecords()) {
            EXPECT_EQ(record.shaderPass, 0);
            EXPECT_EQ(record.submeshIndex, 0);
            EXPECT_EQ(record.mesh.Get(), kind->DrawMesh());
            EXPECT_EQ(record.material.Get(), kind->DrawMat());
            ASSERT_TRUE(record.properties.has_value());
            const auto indices = record.properties->GetFloatArray("_BaseMapArrayID");
            // The index array has full batch length even when the batch is smaller, such as 454;
            // just the first record.count entries are compared.
            ASSERT_EQ(indices.size(), 1023u);
            for (int32_t i = 0; i < record.count; ++i) {
                const Matrix4x4& m = record.matrices[static_cast<size_t>(i)];
                auto it = texIndexAt.find({m.m03, m.m23});
                ASSERT_NE(it, texIndexAt.end());
                EXPECT_EQ(indices[static_cast<size_t>(i)], it->second);
                // Erasing makes a second draw of the same placement fail the lookup, and the empty
                // map at the end shows that none was left out.
                texIndexAt.erase(it);
            }
        }
        EXPECT_TRUE(texIndexAt.empty());
        kind->OnDestroy();
    }
}

TEST_F(SceneTrimItemInfoTest, PlacementsAtOnePointAreAllDrawn) {
    // Splitting by position can't tell forty equal points apart, so the tree has to accept them
    // together. The narrow view from 9 to 11 must still return them all.
    auto kind = Make(Kind(std::vector<Matrix4x4>(40, At(10, 10)), kRock));
    Cull(*kind, {9, 9, 2, 2});
    CommandBuffer cmd;
    kind->Render(cmd);
    EXPECT_EQ(TotalCount(cmd), 40);
}

TEST_F(SceneTrimItemInfoTest, SelectsTheLevelByCameraHeight) {
    // The chosen level is the last entry whose cameraHeight is not above the camera: 299 stays on
    // level 0, and 300 already takes level 1. Level 2 is selected at 5000 but has status 2, which
    // hides it.
    const std::vector<WorldLodConfig> table{{0, 0, ""}, {300, 0, ""}, {800, 2, ""}};
    struct Case {
        std::vector<WorldLodConfig> table;
        float height;
        int32_t lodIndex;
        bool drawn;
    };
    for (const Case& c : std::vector<Case>{{table, 299, 0, true},
                                           {table, 300, 1, true},
                                           {table, 5000, 2, false},
                                           // Below the first entry, or no table: no level at all.
                                           {{{100, 0, ""}}, 50, -1, false},
                                           {{}, 50, -1, false}}) {
        SCOPED_TRACE(c.height);
        auto kind = Make(Kind(Grid(10), kRock, c.table));
        Cull(*kind, kAll, c.height);
        EXPECT_EQ(kind->lodIndex(), c.lodIndex);
        CommandBuffer cmd;
        kind->Render(cmd);
        kind->RenderPreDepth(cmd);
        // Both passes write to the same buffer, so ten placements count twice when drawn.
        EXPECT_EQ(TotalCount(cmd), c.drawn ? 20 : 0);
    }
}

TEST_F(SceneTrimItemInfoTest, AHiddenLevelNeitherCullsNorDrawsAndKeepsTheOldBatches) {
    auto kind = Make(Kind(Grid(10), kRock, {{0, 0, ""}, {800, 2, ""}}));
    Cull(*kind, kAll, 10);
    // Hidden: a move to an empty view and a long time do not cull.
    kind->OnCameraMove(kNowhere, 5000);
    // Twenty steps make a full second, far more than a visible level needs to cull.
    for (int i = 0; i < 20; ++i) kind->OnUpdate(kDt);
    CommandBuffer hidden;
    kind->Render(hidden);
    EXPECT_TRUE(hidden.drawInstancedRecords().empty());
    // Back down, before any culling: the batches from before are drawn.
    kind->OnCameraMove(kNowhere, 10);
    // No update runs after the return, so a count of 10 can come just from the batches culled with
    // kAll. Had the hidden level culled against kNowhere, this would be 0.
    CommandBuffer back;
    kind->Render(back);
    EXPECT_EQ(TotalCount(back), 10);
}

TEST_F(SceneTrimItemInfoTest, CullsOnlyAfterMoreThanASixthOfASecondSinceTheLastCulling) {
    auto kind = Make(Kind(Grid(10), kRock));
    // Uses a fresh buffer per call, so counts from earlier renders don't add up.
    auto visible = [&] {
        CommandBuffer cmd;
        kind->Render(cmd);
        return TotalCount(cmd);
    };
    // Before the first culling nothing is drawn.
    kind->OnCameraMove(kAll, 10);
    for (int i = 0; i < 3; ++i) kind->OnUpdate(kDt);
    EXPECT_EQ(visible(), 0);
    kind->OnUpdate(kDt);
    EXPECT_EQ(visible(), 10);

    // A camera moving every frame: the fourth update culls.
    for (int i = 0; i < 3; ++i) {
        // The view is already empty, yet the old batches stay until the time limit passes.
        // Repeated moves must not restart the clock, or a camera in motion would never cull.
        kind->OnCameraMove(kNowhere, 10);
        kind->OnUpdate(kDt);
        EXPECT_EQ(visible(), 10) << i;
    }
    kind->OnCameraMove(kNowhere, 10);
    kind->OnUpdate(kDt);
    EXPECT_EQ(visible(), 0);

    // A still camera: time passes, nothing culls; its first move culls at once.
    for (int i = 0; i < 10; ++i) kind->OnUpdate(kDt);
    // Half a second has built up since the last culling, so one update after this move is enough.
    kind->OnCameraMove(kAll, 10);
    kind->OnUpdate(kDt);
    EXPECT_EQ(visible(), 10);
}

TEST_F(SceneTrimItemInfoTest, DrawsTheDepthPrePassOnlyWithAnEnabledDepthPrePass) {
    struct Case {
        const char* templatePath;
        bool preDepth;
    };
    for (const Case& c : {Case{kRock, true}, Case{kFlat, false}, Case{kNoDepth, false}}) {
        SCOPED_TRACE(c.templatePath);
        auto kind = Make(Kind(Grid(5), c.templatePath));
        Cull(*kind, kAll);
        EXPECT_EQ(kind->isPreDepth(), c.preDepth);
        CommandBuffer pre;
        kind->RenderPreDepth(pre);
        // Without a usable depth pass there must be no record at all, not one with a zero count.
        ASSERT_EQ(pre.drawInstancedRecords().size(), c.preDepth ? 1u : 0u);
        if (c.preDepth) {
            EXPECT_EQ(pre.drawInstancedRecords()[0].shaderPass, 1);
        }
        CommandBuffer color;
        kind->Render(color);
        ASSERT_EQ(color.drawInstancedRecords().size(), 1u);
        EXPECT_EQ(color.drawInstancedRecords()[0].shaderPass, 0);
        kind->OnDestroy();
    }
}

TEST_F(SceneTrimItemInfoTest, AFailedTemplateIsReportedAndNeverDraws) {
    for (const char* path : {kMissing, kBare}) {
        SCOPED_TRACE(path);
        auto kind = Make(Kind(Grid(5), path));
        // A failed load still counts as done, so waiting on it ends.
        ASSERT_TRUE(kind->templateLoad()->isDone());
        EXPECT_TRUE(log.HasError("Unobserved task exception"));
        // View and elapsed time now allow drawing, which leaves the failed template as the reason
        // for the empty buffer.
        Cull(*kind, kAll);
        CommandBuffer cmd;
        kind->Render(cmd);
        kind->RenderPreDepth(cmd);
        EXPECT_TRUE(cmd.drawInstancedRecords().empty());
        kind->OnDestroy();
    }
    ExpectAllReleased();
}

TEST_F(SceneTrimItemInfoTest, OnDestroyReleasesTheTemplate) {
    auto kind = Make(Kind(Grid(5), kRock));
    ASSERT_NE(kind->DrawMesh(), nullptr);
    // Shows that something is held before the release, which gives the zero below its meaning.
    EXPECT_GT(AA::Addressables::LiveOperationCount(), 0);
    kind->OnDestroy();
    kind->OnDestroy();  // once only
    EXPECT_EQ(AA::Addressables::LiveOperationCount(), 0);
    // Moves, updates and renders stay legal after OnDestroy; they just draw nothing.
    Cull(*kind, kAll);
    CommandBuffer cmd;
    kind->Render(cmd);
    EXPECT_TRUE(cmd.drawInstancedRecords().empty());
    ExpectAllReleased();
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(SceneTrimItemInfoTest, ALoadFinishingAfterItsOwnerIsGoneOnlyReleasesItsHandle) {
    for (bool destroyOnly : {true, false}) {
        SCOPED_TRACE(destroyOnly);
        auto kind = std::make_unique<SceneTrimItemInfo>();
        kind->Init(Kind(Grid(5), kRock), kWorld, kQuadTreeInfo);
        // This shared pointer keeps the load alive after its kind is gone, so the test can finish
        // it and look at the result.
        std::shared_ptr<SceneTemplateLoad> load = kind->templateLoad();
        // The load must still be pending here, otherwise the owner would not disappear first.
        ASSERT_FALSE(load->isDone());
        // One round calls OnDestroy before the kind is dropped; the other leaves the cleanup to
        // the destructor.
        if (destroyOnly) kind->OnDestroy();
        kind.reset();
        PumpLoad(load);
        ASSERT_TRUE(load->isDone());
        // A late result is not kept: the mesh stays null and the operation handle is no longer
        // valid.
        EXPECT_EQ(load->mesh(), nullptr);
        EXPECT_FALSE(load->operation().IsValid());
        ExpectAllReleased();
    }
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(SceneTrimItemInfoTest, RefusesTextureIndicesThatDoNotMatchThePlacements) {
    SceneExportData data = Kind(Grid(3), kRock);
    // Leaves two indices for three placements. Init checks this itself, since data built in code
    // has not passed through the JSON reader.
    data.texIndexArray.pop_back();
    SceneTrimItemInfo kind;
    EXPECT_THROW(kind.Init(data, kWorld, kQuadTreeInfo), std::invalid_argument);
}

}  // namespace
