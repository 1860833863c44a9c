#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/render/CommandBuffer.h"
#include "worldmap/BetterList.h"
#include "worldmap/IQuadTreeBody.h"
#include "worldmap/QuadTree.h"
#include "worldmap/QuadTreeBodyWithIdAndType.h"
#include "worldmap/SceneCFGData.h"
#include "worldmap/TerrainBigMountainSingle.h"

// The world map's big mountains: one kind per entry of the scene data and
// one completely pre-split quadtree of all kinds' bodies. Each camera move
// selects every kind's level and, below the highest hidden level of all
// tables, the placements whose bodies lie in the leaves a circle around the
// view centre reaches. Main thread only.
class TerrainBigMountainManager {
public:
    static constexpr int32_t kMaxBodiesPerNode = 60;

    // Bodies whose placement id lies outside the kind's TRS or idList are
    // skipped, with one error log for the whole set-up.
    void Init(const SceneExportBigMountainData& pData, Orvel::Rect worldSize);
    void OnCameraMove(Orvel::Rect viewRect, int32_t Range, float cameraHeight);
    // Every kind's draws, in list order.
    void OnRender(Orvel::CommandBuffer& cmd);
    // Gives back every kind's template load.
    void Destroy();

    float maxCameraHeigh() const { return maxCameraHeigh_; }
    int32_t mountainCount() const { return static_cast<int32_t>(mountainList_.size()); }
    const TerrainBigMountainSingle& mountain(int32_t type) const {
        return *mountainList_.at(static_cast<size_t>(type));
    }
    // The result of the last circle query (the quadtree's own list), or null.
    const BetterList<IQuadTreeBody*>* mountainRenderList() const { return mountainRenderList_; }

private:
    std::unique_ptr<QuadTree> m_QuadTree;
    std::vector<QuadTreeBodyWithIdAndType> bodies_;  // fixed once built: the tree points into it
    float maxCameraHeigh_ = 0;
    std::vector<std::unique_ptr<TerrainBigMountainSingle>> mountainList_;
    BetterList<IQuadTreeBody*>* mountainRenderList_ = nullptr;
};
