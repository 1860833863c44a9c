#pragma once

#include <memory>
#include <vector>

#include "engine/rendering/ScriptableRendererFeature.h"
#include "graphics/passes/LuaScriptableRenderPass.h"

// A renderer feature whose pass the scripts set: each camera of its
// renderer enqueues that pass after handing it the renderer and a copy of
// the camera's data. Without a pass it adds nothing.
class LuaScriptableRenderFeature : public Orvel::ScriptableRendererFeature {
public:
    void Create() override {}
    // The pipeline's call, at the start of each camera.
    void AddRenderPasses(Orvel::ScriptableRenderer& renderer,
                         Orvel::RenderingData& renderingData) override {
        m_enqueued.clear();
        Enqueue(renderer, renderingData);
    }
    // A script's call: what it enqueues stays alive with the passes of the
    // camera being drawn.
    void AddRenderPassesFromScript(Orvel::ScriptableRenderer& renderer,
                                   Orvel::RenderingData& renderingData) {
        Enqueue(renderer, renderingData);
    }

    void SetScriptablePass(std::shared_ptr<LuaScriptableRenderPass> pass) {
        m_scriptablePass = std::move(pass);
    }

private:
    void Enqueue(Orvel::ScriptableRenderer& renderer, Orvel::RenderingData& renderingData) {
        if (!m_scriptablePass) return;
        // Kept until the next camera: the renderer holds the pass by pointer
        // while the camera draws, even when a script sets another one meanwhile.
        m_enqueued.push_back(m_scriptablePass);
        m_scriptablePass->Setup(renderer, renderingData);
        renderer.EnqueuePass(m_scriptablePass.get());
    }

    std::shared_ptr<LuaScriptableRenderPass> m_scriptablePass;
    std::vector<std::shared_ptr<LuaScriptableRenderPass>> m_enqueued;
};
