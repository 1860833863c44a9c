#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/render/CommandBuffer.h"
#include "worldmap/SceneCFGData.h"
#include "worldmap/TerrainShadowSingle.h"

// The world map's terrain shadows: one set per entry of the scene data,
// culled together at most every 1/6 s after the camera moved, and switchable
// off by the scripts (then camera moves are not recorded and nothing culls or
// draws). Main thread only.
class TerrainShadowManager {
public:
    static constexpr float cullingFrameIntervalTime = 0.16666667f;

    void Init(const SceneExportShadowData& data, Orvel::Rect worldSize,
              Orvel::Vector2 quadTreeInfo);
    void OnCameraMove(Orvel::Rect viewRect, float cameraHeight);
    void OnUpdate(float dt);
    // Every set's draws, in order, while shadows are switched on.
    void OnRender(Orvel::CommandBuffer& cmd);
    void SetRenderEnable(bool enable) { renderEnable_ = enable; }
    bool renderEnable() const { return renderEnable_; }
    // Gives back every set's template load.
    void Destroy();

    int32_t shadowSingleCount() const { return static_cast<int32_t>(terrainShadowSingles_.size()); }
    const TerrainShadowSingle& single(int32_t index) const {
        return *terrainShadowSingles_.at(static_cast<size_t>(index));
    }

private:
    bool renderEnable_ = true;
    std::vector<std::unique_ptr<TerrainShadowSingle>> terrainShadowSingles_;
    float currentCullingFrameTime_ = 0;
    bool m_needCullingDirty = false;
    Orvel::Rect m_mainCameraViewRect;
    float cameraHeight_ = 0;
};
