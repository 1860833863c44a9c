/*
 * Forwards the pipeline's hooks to script functions, all through Call, which handles a missing
 * function and an ended environment. Engine objects are lent to the script for the length of one
 * hook, while camera data goes over as copies. Setup has to run before Execute, which passes on
 * what Setup stored.
 */
#include "graphics/passes/LuaScriptableRenderPass.h"

#include "graphics/passes/ScriptRenderObjects.h"
#include "native/LuaError.h"

template <class... A>
void LuaScriptableRenderPass::Call(std::optional<Lua::Function>& fn, const A&... args) {
    // A repeat of the check in the hooks, which return early to avoid making loans and copies for
    // nobody.
    if (!fn) return;
    const std::shared_ptr<LuaScriptableRenderPass> keep = weak_from_this().lock();
    try {
        // A copy runs: the hook may replace or dispose the held function.
        const Lua::Function running = *fn;
        // Only a disposed environment is handled here; another error raised by the script goes on
        // to the caller.
        running.Call(args...);
    } catch (const Lua::DisposedError&) {
        fn.reset();  // the environment ended: nothing of it is called again
    }
}

void LuaScriptableRenderPass::Setup(Orvel::ScriptableRenderer& renderer,
                                    const Orvel::RenderingData& renderingData) {
    // Held weakly, so a pass kept by a script does not keep the renderer alive.
    m_renderer = renderer.weak_from_this();
    m_renderingData = renderingData;
}

void LuaScriptableRenderPass::OnCameraSetup(Orvel::CommandBuffer& cmd,
                                            Orvel::RenderingData& renderingData) {
    if (!m_onCameraSetupFun) return;
    // Declared before the call so that the loan lasts until the hook has returned, even by an
    // exception.
    LoanScope buffer(ScriptCommandBuffer::Lend(cmd));
    Call(m_onCameraSetupFun, buffer.get(), std::make_shared<Orvel::RenderingData>(renderingData));
}

void LuaScriptableRenderPass::Configure(
    Orvel::CommandBuffer& cmd, const Orvel::RenderTextureDescriptor& cameraTextureDescriptor) {
    if (!m_onConfigureFun) return;
    LoanScope buffer(ScriptCommandBuffer::Lend(cmd));
    Call(m_onConfigureFun, buffer.get(),
         std::make_shared<Orvel::RenderTextureDescriptor>(cameraTextureDescriptor));
}

void LuaScriptableRenderPass::OnCameraCleanup(Orvel::CommandBuffer& cmd) {
    if (!m_onCameraCleanupFun) return;
    LoanScope buffer(ScriptCommandBuffer::Lend(cmd));
    Call(m_onCameraCleanupFun, buffer.get());
}

void LuaScriptableRenderPass::OnFinishCameraStackRendering(Orvel::CommandBuffer& cmd) {
    if (!m_onFinishCameraStackRenderingFun) return;
    LoanScope buffer(ScriptCommandBuffer::Lend(cmd));
    Call(m_onFinishCameraStackRenderingFun, buffer.get());
}

void LuaScriptableRenderPass::Execute(Orvel::ScriptableRenderContext& context,
                                      Orvel::RenderingData& /*renderingData*/) {
    if (!m_executeFun) return;
    LoanScope scriptContext(std::make_shared<ScriptRenderContext>(context));
    std::shared_ptr<ScriptRenderer> renderer;
    // If the renderer has gone since Setup, the script receives a null renderer and is still
    // called.
    if (!m_renderer.expired()) renderer = std::make_shared<ScriptRenderer>(m_renderer);
    // The data comes from Setup's copy, not from the parameter, and is copied again so the script
    // cannot alter the stored one.
    Call(m_executeFun, scriptContext.get(), renderer,
         std::make_shared<Orvel::RenderingData>(m_renderingData));
}

void LuaScriptableRenderPass::Dispose() {
    m_executeFun.reset();
    m_onCameraSetupFun.reset();
    m_onConfigureFun.reset();
    m_onCameraCleanupFun.reset();
    m_onFinishCameraStackRenderingFun.reset();
}
