#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Matrix4x4.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"
#include "worldmap/BetterList.h"
#include "worldmap/InstanceBatchPool.h"
#include "worldmap/QuadTree.h"
#include "worldmap/SceneCFGData.h"
#include "worldmap/SceneTemplateLoad.h"
#include "worldmap/SceneTrimQuadTreeBody.h"
#include "worldmap/WorldLodConfig.h"

// One instanced scenery kind of the world map: every placement of one
// template, held in a quadtree, culled against the view rectangle at most
// every 1/6 s after the camera moved, cut into batches of at most 1023
// instances and recorded as instanced draws by the render passes. The level
// of detail follows the camera height; at a hidden level (status 2, or below
// the first entry of the table) the kind neither culls nor draws and keeps its
// old batches. Main thread only.
class SceneTrimItemInfo {
public:
    static constexpr float cullingFrameIntervalTime = 0.16666667f;
    // The float array the texture-array indices of one draw travel in.
    static constexpr const char* kTexIndexProperty = "_BaseMapArrayID";
    static constexpr int32_t kColorPass = 0;
    static constexpr int32_t kDepthPrePass = 1;

    using MatrixPool = InstanceBatchPool<Orvel::Matrix4x4, SceneTrimItemInfo>;
    using IndexPool = InstanceBatchPool<float, SceneTrimItemInfo>;

    SceneTrimItemInfo();
    ~SceneTrimItemInfo();
    SceneTrimItemInfo(const SceneTrimItemInfo&) = delete;
    SceneTrimItemInfo& operator=(const SceneTrimItemInfo&) = delete;

    // Builds the kind's quadtree (leaf limit: the integer part of
    // quadTreeInfo.x, depth 7) and starts loading its template. Throws
    // std::invalid_argument when texIndexArray and SceneDataTRS differ in length.
    void Init(const SceneExportData& sdData, Orvel::Rect worldSize, Orvel::Vector2 quadTreeInfo);
    // Marks the kind for culling over viewRect and selects its level.
    void OnCameraMove(Orvel::Rect viewRect, float cameraHeight);
    // Culls when more than 1/6 s has gathered since the last culling and the
    // camera moved since.
    void OnUpdate(float dt);
    // Record the batches, with shader pass 0, respectively pass 1 (only when
    // the material had an enabled "DepthPre" pass).
    void Render(Orvel::CommandBuffer& cmd);
    void RenderPreDepth(Orvel::CommandBuffer& cmd);
    // Gives back the template load.
    void OnDestroy();

    const std::string& resName() const { return resName_; }
    int32_t lodIndex() const { return lodIndex_; }
    bool isPreDepth() const { return load_ ? load_->hasDepthPrePass() : true; }
    Orvel::Mesh* DrawMesh() const { return load_ ? load_->mesh() : nullptr; }
    Orvel::Material* DrawMat() const { return load_ ? load_->material() : nullptr; }
    // Instance counts of the batches of the last culling.
    const std::vector<int32_t>& instancingBufferSize() const { return m_instancingBufferSize; }
    const std::shared_ptr<SceneTemplateLoad>& templateLoad() const { return load_; }

private:
    bool IsHidden() const { return IsHiddenWorldLod(lodConfig_, lodIndex_); }
    void RequestCulling();
    void ReleaseInstancingBuffer();
    void RecordBatches(Orvel::CommandBuffer& cmd, int32_t shaderPass);
    void UpdateTexArrayIndexMaterialPropertyBlock(const IndexPool::Array& indices);

    std::string resName_;
    std::unique_ptr<QuadTree> quadTree_;
    std::vector<SceneTrimQuadTreeBody> bodies_;  // fixed once built: the tree points into it
    std::shared_ptr<SceneTemplateLoad> load_;    // the template load ("operation")
    BetterList<Orvel::Matrix4x4> m_noNeedCullingList;
    BetterList<float> m_noNeedCullingTexIndexList;
    std::vector<std::unique_ptr<MatrixPool::Array>> m_instancingBuffer;
    std::vector<int32_t> m_instancingBufferSize;
    std::vector<std::unique_ptr<IndexPool::Array>> m_instancingTexIndexBuffer;
    int32_t lodIndex_ = -1;
    std::vector<WorldLodConfig> lodConfig_;
    Orvel::MaterialPropertyBlock materialBlock_;
    float currentCullingFrameTime_ = 0;
    bool m_needCullingDirty = false;
    Orvel::Rect m_mainCameraViewRect;
};
