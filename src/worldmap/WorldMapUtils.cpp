/*
 * Forwards world-map switches and queries to the single SceneViewManager, coping with its absence.
 * The switches go through OnView, which drops the call when there is no view. The queries need an
 * answer either way, so they test the instance pointer themselves and return a fixed fallback.
 */
#include "worldmap/WorldMapUtils.h"

#include "worldmap/SceneViewManager.h"

namespace Utils {

namespace {

// Runs the switch on the view when there is one.
template <class Switch>
void OnView(Switch apply) {
    // A dropped setting is not remembered: a switch thrown before the view exists has to be
    // repeated once it does. This test also covers the dereference below, which has no null check
    // of its own.
    if (!SceneViewManager::HasInstance()) return;
    apply(*SceneViewManager::Instance());
}

}  // namespace

void SetWorldMapSceneRenderTag(bool enable) {
    // The lambda runs before OnView returns and is not stored by it.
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

int32_t WorldMapFindPath(int32_t value, int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                         const Lua::Table& result) {
    SceneViewManager* view = SceneViewManager::Instance();
    // Without a view the result table is not touched and may still hold points from an earlier
    // search, so callers must go by the returned count and not by the table's contents.
    return view ? view->FindPath(value, startX, startY, endX, endY, result) : 0;
}

int32_t WorldMapFindPathByJPS(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                              int32_t endY, const Lua::Table& result) {
    SceneViewManager* view = SceneViewManager::Instance();
    return view ? view->FindPathByJPS(value, startX, startY, endX, endY, result) : 0;
}

int32_t WorldMapFindMaskPath(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                             int32_t endY, const Lua::Table& result) {
    SceneViewManager* view = SceneViewManager::Instance();
    return view ? view->FindMaskPath(value, startX, startY, endX, endY, result) : 0;
}

int32_t WorldMapGetMaskValue(int32_t x, int32_t y) {
    SceneViewManager* view = SceneViewManager::Instance();
    // The fallback is -1 here, not the 0 of the searches, so the two must not be tested alike.
    return view ? view->GetMaskValue(x, y) : -1;
}

int32_t WorldMapGetAreaValue(float worldX, float worldZ) {
    SceneViewManager* view = SceneViewManager::Instance();
    return view ? view->GetAreaValue(worldX, worldZ) : 1;
}

}  // namespace Utils
