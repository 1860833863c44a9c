#pragma once

#include <memory>

#include "engine/rendering/ScriptableRenderer.h"
#include "engine/rendering/ScriptableRendererFeature.h"

// The lake hook of the world map's renderer: enqueued like the others, it
// draws nothing.
class DrawLake_RenderFeature : public Orvel::ScriptableRendererFeature {
public:
    class CustomBeforeOpaquesRenderPass1 : public Orvel::ScriptableRenderPass {
    public:
        void Execute(Orvel::ScriptableRenderContext& context,
                     Orvel::RenderingData& renderingData) override;
    };

    void Create() override;
    void AddRenderPasses(Orvel::ScriptableRenderer& renderer,
                         Orvel::RenderingData& renderingData) override;

private:
    std::unique_ptr<CustomBeforeOpaquesRenderPass1> m_ScriptablePass;
};
