/*
 * Gates the world map's passes: Instance is asked for only after HasInstance, and a cleared
 * ScenenRenderTag yields null.
 */
#include "worldmap/render/WorldMapDrawing.h"

#include "worldmap/SceneViewManager.h"

namespace WorldMapRender {

SceneViewManager* DrawingViewManager() {
    if (!SceneViewManager::HasInstance()) return nullptr;
    SceneViewManager* view = SceneViewManager::Instance();
    return view && view->ScenenRenderTag() ? view : nullptr;
}

}  // namespace WorldMapRender
