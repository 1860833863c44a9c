#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/rendering/ScriptableRenderPass.h"
#include "engine/rendering/ScriptableRenderer.h"
#include "native/LuaRef.h"

// A render pass whose hooks are script functions. Each function lives as
// long as its script environment: after the environment is disposed (a
// restart) the hook does nothing and lets the function go.
class LuaScriptableRenderPass : public Orvel::ScriptableRenderPass,
                                public std::enable_shared_from_this<LuaScriptableRenderPass> {
public:
    explicit LuaScriptableRenderPass(int32_t event) { renderPassEvent = event; }
    ~LuaScriptableRenderPass() override = default;

    // Each drops the function held before and keeps the new one (nil: none).
    void SetExecuteFunction(std::optional<Lua::Function> fn) { Replace(m_executeFun, fn); }
    void SetOnCameraSetupFunction(std::optional<Lua::Function> fn) {
        Replace(m_onCameraSetupFun, fn);
    }
    void SetOnConfigureFunction(std::optional<Lua::Function> fn) { Replace(m_onConfigureFun, fn); }
    void SetOnCameraCleanupFunction(std::optional<Lua::Function> fn) {
        Replace(m_onCameraCleanupFun, fn);
    }
    void SetOnFinishCameraStackRenderingFunction(std::optional<Lua::Function> fn) {
        Replace(m_onFinishCameraStackRenderingFun, fn);
    }

    // Keeps the renderer that enqueues the pass and a copy of the camera's data.
    void Setup(Orvel::ScriptableRenderer& renderer, const Orvel::RenderingData& renderingData);

    void OnCameraSetup(Orvel::CommandBuffer& cmd, Orvel::RenderingData& renderingData) override;
    void Configure(Orvel::CommandBuffer& cmd,
                   const Orvel::RenderTextureDescriptor& cameraTextureDescriptor) override;
    void OnCameraCleanup(Orvel::CommandBuffer& cmd) override;
    void OnFinishCameraStackRendering(Orvel::CommandBuffer& cmd) override;
    // Calls the script with the context, the renderer and the data Setup kept.
    void Execute(Orvel::ScriptableRenderContext& context,
                 Orvel::RenderingData& renderingData) override;

    // Drops every function.
    void Dispose();

    const std::weak_ptr<Orvel::ScriptableRenderer>& renderer() const { return m_renderer; }
    const Orvel::RenderingData& renderingData() const { return m_renderingData; }

private:
    static void Replace(std::optional<Lua::Function>& slot, std::optional<Lua::Function>& fn) {
        slot.reset();  // the old function's reference goes before the new one is kept
        slot = std::move(fn);
    }
    // Calls the function, or drops it when its environment is gone.
    // The pass stays alive through the call even when the script lets go of it.
    template <class... A>
    void Call(std::optional<Lua::Function>& fn, const A&... args);

    std::optional<Lua::Function> m_executeFun;
    std::optional<Lua::Function> m_onCameraSetupFun;
    std::optional<Lua::Function> m_onConfigureFun;
    std::optional<Lua::Function> m_onCameraCleanupFun;
    std::optional<Lua::Function> m_onFinishCameraStackRenderingFun;
    std::weak_ptr<Orvel::ScriptableRenderer> m_renderer;
    Orvel::RenderingData m_renderingData;
};
