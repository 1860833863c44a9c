/*
 * Declares a renderer feature whose single pass is owned by the feature and enqueued by raw
 * pointer.
 */
#pragma once

#include <memory>

#include "engine/rendering/ScriptableRenderer.h"
#include "engine/rendering/ScriptableRendererFeature.h"

// The world map's terrain shadows, after opaques.
class DrawMapShadowFeature : public Orvel::ScriptableRendererFeature {
public:
    class CustomRenderPass : public Orvel::ScriptableRenderPass {
    public:
        void Execute(Orvel::ScriptableRenderContext& context,
                     Orvel::RenderingData& renderingData) override;
    };

    void Create() override;
    void AddRenderPasses(Orvel::ScriptableRenderer& renderer,
                         Orvel::RenderingData& renderingData) override;

private:
    // Create fills it and replaces any earlier pass, which destroys the one enqueued before.
    std::unique_ptr<CustomRenderPass> m_ScriptablePass;
};
