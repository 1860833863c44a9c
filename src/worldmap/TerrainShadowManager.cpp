/*
 * Separates noting a camera move from the costlier culling. OnCameraMove overwrites the stored
 * view and sets a flag, OnUpdate passes the latest view to every set once enough time has passed,
 * and OnRender draws the batches the sets built last.
 */
#include "worldmap/TerrainShadowManager.h"

void TerrainShadowManager::Init(const SceneExportShadowData& data, Orvel::Rect worldSize,
                                Orvel::Vector2 quadTreeInfo) {
    terrainShadowSingles_.clear();
    terrainShadowSingles_.reserve(data.shadowSingleDatas.size());
    for (const SceneExportShadowSingleData& entry : data.shadowSingleDatas) {
        auto single = std::make_unique<TerrainShadowSingle>();
        single->Init(entry, worldSize, quadTreeInfo);
        terrainShadowSingles_.push_back(std::move(single));
    }
}

void TerrainShadowManager::OnCameraMove(Orvel::Rect viewRect, float cameraHeight) {
    if (!renderEnable_) return;
    m_mainCameraViewRect = viewRect;
    cameraHeight_ = cameraHeight;
    m_needCullingDirty = true;
}

void TerrainShadowManager::OnUpdate(float dt) {
    if (!renderEnable_) return;
    currentCullingFrameTime_ += dt;
    // Time also adds up while the camera rests, so the first move after a pause is culled at the
    // next update. During steady movement with steps of 0.05 s, culling runs on every fourth
    // update, at 0.2 s.
    if (currentCullingFrameTime_ <= cullingFrameIntervalTime || !m_needCullingDirty) return;
    currentCullingFrameTime_ = 0;
    for (auto& single : terrainShadowSingles_)
        single->RequestCulling(m_mainCameraViewRect, cameraHeight_);
    m_needCullingDirty = false;
}

void TerrainShadowManager::OnRender(Orvel::CommandBuffer& cmd) {
    if (!renderEnable_) return;
    for (auto& single : terrainShadowSingles_) single->Render(cmd);
}

void TerrainShadowManager::Destroy() {
    for (auto& single : terrainShadowSingles_) single->OnDestroy();
}
