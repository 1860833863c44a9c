#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/rendering/ScriptableRenderer.h"
#include "engine/rendering/ScriptableRendererFeature.h"

// The world map's instanced scenery, after opaques unless set otherwise.
class DrawInstancing_RenderFeature : public Orvel::ScriptableRendererFeature {
public:
    class CustomRenderPass : public Orvel::ScriptableRenderPass {
    public:
        explicit CustomRenderPass(std::string name) : m_ProfilerTag(std::move(name)) {}
        void Execute(Orvel::ScriptableRenderContext& context,
                     Orvel::RenderingData& renderingData) override;

    private:
        std::string m_ProfilerTag;
    };

    // The injection event the pass is built with (a renderer-asset setting).
    int32_t PassEvent = Orvel::RenderPassEvent::AfterRenderingOpaques;

    void Create() override;
    void AddRenderPasses(Orvel::ScriptableRenderer& renderer,
                         Orvel::RenderingData& renderingData) override;

private:
    std::unique_ptr<CustomRenderPass> m_ScriptablePass;
};
