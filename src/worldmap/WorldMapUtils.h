#pragma once

#include <cstdint>

namespace Lua {
class Table;
}

// The scripts' switches of the world-map view (`SceneViewManager::Instance`).
// While no view exists they do nothing.
namespace Utils {

void SetWorldMapSceneRenderTag(bool enable);
void SetWorldMapGroundBg(bool isActive);
void SetWorldMapLodBgAlpha(float alpha);
void SetWorldMapLodBgVisible(bool isActive);
void SetWorldMapShadowRenderTag(bool isEnable);
// Takes effect at the next view computation, when the camera next moves.
void SetSceneViewScale(float scale);
void SetWorldMapVolumeActive(bool isActive);

// The view's path queries. They fill the script's result table in place
// (x1, y1, x2, y2, ...) and answer 2 × the points, 0 without a path. Without
// a view they answer as the path finder without its data: 0 for the three
// searches, -1 for the mask value, 1 for the area value.
int32_t WorldMapFindPath(int32_t value, int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                         const Lua::Table& result);
int32_t WorldMapFindPathByJPS(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                              int32_t endY, const Lua::Table& result);
int32_t WorldMapFindMaskPath(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                             int32_t endY, const Lua::Table& result);
int32_t WorldMapGetMaskValue(int32_t x, int32_t y);
int32_t WorldMapGetAreaValue(float worldX, float worldZ);

}  // namespace Utils
