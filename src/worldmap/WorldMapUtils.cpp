#include "worldmap/WorldMapUtils.h"

#include "worldmap/SceneViewManager.h"

namespace Utils {

namespace {

// Runs the switch on the view when there is one.
template <class Switch>
void OnView(Switch apply) {
    if (!SceneViewManager::HasInstance()) return;
    apply(*SceneViewManager::Instance());
}

}  // namespace

void SetWorldMapSceneRenderTag(bool enable) {
    OnView([enable](SceneViewManager& view) { view.SetScenenRenderTag(enable); });
}

void SetWorldMapGroundBg(bool isActive) {
    OnView([isActive](SceneViewManager& view) { view.SetWorldMapGroundBg(isActive); });
}

void SetWorldMapLodBgAlpha(float alpha) {
    OnView([alpha](SceneViewManager& view) { view.SetWorldMapLodBgAlpha(alpha); });
}

void SetWorldMapLodBgVisible(bool isActive) {
    OnView([isActive](SceneViewManager& view) { view.SetWorldMapLodBgVisible(isActive); });
}

void SetWorldMapShadowRenderTag(bool isEnable) {
    OnView([isEnable](SceneViewManager& view) { view.SetWorldMapShadowRenderTag(isEnable); });
}

void SetSceneViewScale(float scale) {
    OnView([scale](SceneViewManager& view) { view.SetSceneViewScale(scale); });
}

void SetWorldMapVolumeActive(bool isActive) {
    OnView([isActive](SceneViewManager& view) { view.SetWorldMapVolumeActive(isActive); });
}

}  // namespace Utils
