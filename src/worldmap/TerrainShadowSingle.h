#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Matrix4x4.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Mesh.h"
#include "worldmap/BetterList.h"
#include "worldmap/InstanceBatchPool.h"
#include "worldmap/QuadTree.h"
#include "worldmap/SceneCFGData.h"
#include "worldmap/SceneTemplateLoad.h"
#include "worldmap/ShadowQuadTreeBody.h"

// One terrain shadow set: the placements of one shadow template, drawn
// instanced while the camera is lower than the set's height limit. Its
// manager decides when it culls. Main thread only.
class TerrainShadowSingle {
public:
    using MatrixPool = InstanceBatchPool<Orvel::Matrix4x4, TerrainShadowSingle>;

    TerrainShadowSingle() = default;
    ~TerrainShadowSingle();
    TerrainShadowSingle(const TerrainShadowSingle&) = delete;
    TerrainShadowSingle& operator=(const TerrainShadowSingle&) = delete;

    // Builds the set's quadtree (leaf limit: integer part of quadTreeInfo.x,
    // depth 7) and starts loading its template.
    void Init(const SceneExportShadowSingleData& data, Orvel::Rect worldSize,
              Orvel::Vector2 quadTreeInfo);
    // Culls over viewRect unless the camera is at or above the height limit
    // (then the old batches stay, undrawn).
    void RequestCulling(Orvel::Rect viewRect, float cameraHeight);
    // Records the batches with shader pass 0, without a property block.
    void Render(Orvel::CommandBuffer& cmd);
    // Gives back the template load.
    void OnDestroy();

    float lodCameraHeight() const { return lodCameraHeight_; }
    Orvel::Mesh* DrawMesh() const { return load_ ? load_->mesh() : nullptr; }
    Orvel::Material* DrawMat() const { return load_ ? load_->material() : nullptr; }
    const std::vector<int32_t>& instancingBufferSize() const { return m_instancingBufferSize; }
    const std::shared_ptr<SceneTemplateLoad>& templateLoad() const { return load_; }

private:
    std::unique_ptr<QuadTree> quadTree_;
    std::vector<ShadowQuadTreeBody> bodies_;  // fixed once built: the tree points into it
    std::shared_ptr<SceneTemplateLoad> load_;
    BetterList<Orvel::Matrix4x4> m_noNeedCullingList;
    std::vector<std::unique_ptr<MatrixPool::Array>> m_instancingBuffer;
    std::vector<int32_t> m_instancingBufferSize;
    float lodCameraHeight_ = 0;
    float cameraHeight_ = 0;
};
