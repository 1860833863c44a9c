/*
 * Draws the instanced scenery by walking the view manager's kinds into one pooled command buffer.
 * Create fixes the moment of drawing, AddRenderPasses enqueues the pass, and Execute does nothing
 * while the world map is not drawing.
 */
#include "worldmap/render/DrawInstancing_RenderFeature.h"

#include "worldmap/SceneTrimItemInfo.h"
#include "worldmap/SceneViewManager.h"
#include "worldmap/render/WorldMapDrawing.h"

void DrawInstancing_RenderFeature::Create() {
    m_ScriptablePass = std::make_unique<CustomRenderPass>("DrawInstancing_TerrainNode");
    // The setting is copied, so a later change to PassEvent needs another Create.
    m_ScriptablePass->renderPassEvent = PassEvent;
}

void DrawInstancing_RenderFeature::AddRenderPasses(Orvel::ScriptableRenderer& renderer,
                                                   Orvel::RenderingData& /*renderingData*/) {
    renderer.EnqueuePass(m_ScriptablePass.get());
}

void DrawInstancing_RenderFeature::CustomRenderPass::Execute(
    Orvel::ScriptableRenderContext& context, Orvel::RenderingData& /*renderingData*/) {
    SceneViewManager* view = WorldMapRender::DrawingViewManager();
    if (!view) return;
    WorldMapRender::RunPooled(context, m_ProfilerTag.c_str(), [&](Orvel::CommandBuffer& cmd) {
        for (const auto& [name, kind] : view->GetInstanceData())
            if (kind) kind->Render(cmd);
    });
}
