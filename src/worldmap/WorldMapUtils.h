#pragma once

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

}  // namespace Utils
