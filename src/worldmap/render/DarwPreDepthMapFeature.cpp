/*
 * Records the pre-depth draws of the instanced scenery into one pooled command buffer. Create
 * builds the pass, AddRenderPasses lends the renderer a raw pointer to it, and Execute later walks
 * the view manager's instance data, so Create has to run first.
 */
#include "worldmap/render/DarwPreDepthMapFeature.h"

#include "worldmap/SceneTrimItemInfo.h"
#include "worldmap/SceneViewManager.h"
#include "worldmap/render/WorldMapDrawing.h"

void DarwPreDepthMapFeature::Create() {
    m_ScriptablePass = std::make_unique<CustomRenderPass>("DrawInstancing_preDepth");
    m_ScriptablePass->renderPassEvent = Orvel::RenderPassEvent::BeforeRenderingOpaques;
}

void DarwPreDepthMapFeature::AddRenderPasses(Orvel::ScriptableRenderer& renderer,
                                             Orvel::RenderingData& /*renderingData*/) {
    renderer.EnqueuePass(m_ScriptablePass.get());
}

void DarwPreDepthMapFeature::CustomRenderPass::Execute(Orvel::ScriptableRenderContext& context,
                                                       Orvel::RenderingData& /*renderingData*/) {
    SceneViewManager* view = WorldMapRender::DrawingViewManager();
    if (!view) return;
    WorldMapRender::RunPooled(context, m_ProfilerTag.c_str(), [&](Orvel::CommandBuffer& cmd) {
        // Entries may hold a null kind and are then passed over.
        for (const auto& [name, kind] : view->GetInstanceData())
            if (kind) kind->RenderPreDepth(cmd);
    });
}
