#include "worldmap/render/DrawLake_RenderFeature.h"

#include "worldmap/SceneViewManager.h"

void DrawLake_RenderFeature::Create() {
    m_ScriptablePass = std::make_unique<CustomBeforeOpaquesRenderPass1>();
    m_ScriptablePass->renderPassEvent = Orvel::RenderPassEvent::AfterRenderingOpaques;
}

void DrawLake_RenderFeature::AddRenderPasses(Orvel::ScriptableRenderer& renderer,
                                             Orvel::RenderingData& /*renderingData*/) {
    renderer.EnqueuePass(m_ScriptablePass.get());
}

void DrawLake_RenderFeature::CustomBeforeOpaquesRenderPass1::Execute(
    Orvel::ScriptableRenderContext& /*context*/, Orvel::RenderingData& /*renderingData*/) {
    // The hook only looks for the world map; the lake is drawn elsewhere.
    (void)SceneViewManager::HasInstance();
}
