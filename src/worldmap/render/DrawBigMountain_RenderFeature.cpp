/*
 * Lets the big mountain manager record its own draws into a pooled command buffer before opaques.
 * The feature keeps the pass and enqueues a borrowed pointer, so Create comes before
 * AddRenderPasses.
 */
#include "worldmap/render/DrawBigMountain_RenderFeature.h"

#include "worldmap/SceneViewManager.h"
#include "worldmap/TerrainBigMountainManager.h"
#include "worldmap/render/WorldMapDrawing.h"

void DrawBigMountain_RenderFeature::Create() {
    m_ScriptablePass = std::make_unique<CustomRenderPass>();
    m_ScriptablePass->renderPassEvent = Orvel::RenderPassEvent::BeforeRenderingOpaques;
}

void DrawBigMountain_RenderFeature::AddRenderPasses(Orvel::ScriptableRenderer& renderer,
                                                    Orvel::RenderingData& /*renderingData*/) {
    renderer.EnqueuePass(m_ScriptablePass.get());
}

void DrawBigMountain_RenderFeature::CustomRenderPass::Execute(
    Orvel::ScriptableRenderContext& context, Orvel::RenderingData& /*renderingData*/) {
    SceneViewManager* view = WorldMapRender::DrawingViewManager();
    if (!view) return;
    TerrainBigMountainManager* mountains = view->GetTerrainBigMountainManager();
    // The manager is checked apart from the view, before RunPooled, so no buffer is taken when
    // there is nothing to record.
    if (!mountains) return;
    WorldMapRender::RunPooled(context, "DrawBigMountain",
                              [&](Orvel::CommandBuffer& cmd) { mountains->OnRender(cmd); });
}
