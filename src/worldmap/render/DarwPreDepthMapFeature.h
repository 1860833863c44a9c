/*
 * Declares a renderer feature that owns one pass and lends it out by raw pointer for each enqueue.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/rendering/ScriptableRenderer.h"
#include "engine/rendering/ScriptableRendererFeature.h"

// The world map's depth pre-pass of its instanced scenery, before opaques.
class DarwPreDepthMapFeature : public Orvel::ScriptableRendererFeature {
public:
    class CustomRenderPass : public Orvel::ScriptableRenderPass {
    public:
        explicit CustomRenderPass(std::string name) : m_ProfilerTag(std::move(name)) {}
        void Execute(Orvel::ScriptableRenderContext& context,
                     Orvel::RenderingData& renderingData) override;

    private:
        // Owned here because Execute passes its c_str() to the buffer pool on every run.
        std::string m_ProfilerTag;
    };

    void Create() override;
    void AddRenderPasses(Orvel::ScriptableRenderer& renderer,
                         Orvel::RenderingData& renderingData) override;

private:
    // Null until Create; it must outlive the renderer's use of the enqueued pointer.
    std::unique_ptr<CustomRenderPass> m_ScriptablePass;
};
