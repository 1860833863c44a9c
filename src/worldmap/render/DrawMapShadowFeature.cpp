/*
 * Hands a pooled command buffer to the terrain shadow manager once opaques are drawn. Create
 * builds the pass that AddRenderPasses enqueues, and Execute reaches the manager through the view
 * manager.
 */
#include "worldmap/render/DrawMapShadowFeature.h"

#include "worldmap/SceneViewManager.h"
#include "worldmap/TerrainShadowManager.h"
#include "worldmap/render/WorldMapDrawing.h"

void DrawMapShadowFeature::Create() {
    m_ScriptablePass = std::make_unique<CustomRenderPass>();
    m_ScriptablePass->renderPassEvent = Orvel::RenderPassEvent::AfterRenderingOpaques;
}

void DrawMapShadowFeature::AddRenderPasses(Orvel::ScriptableRenderer& renderer,
                                           Orvel::RenderingData& /*renderingData*/) {
    renderer.EnqueuePass(m_ScriptablePass.get());
}

void DrawMapShadowFeature::CustomRenderPass::Execute(Orvel::ScriptableRenderContext& context,
                                                     Orvel::RenderingData& /*renderingData*/) {
    SceneViewManager* view = WorldMapRender::DrawingViewManager();
    if (!view) return;
    TerrainShadowManager* shadows = view->GetTerrainShadowManager();
    // A view without a shadow manager ends the pass here, before a buffer is rented or an empty
    // one executed.
    if (!shadows) return;
    WorldMapRender::RunPooled(context, "DrawInstancing_Shadow",
                              [&](Orvel::CommandBuffer& cmd) { shadows->OnRender(cmd); });
}
