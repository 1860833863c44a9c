/*
 * Draws a frame by collecting the enabled base cameras and drawing each one followed by the
 * overlays of its stack. For each camera the renderer sets up its passes, the passes run phase by
 * phase, and the listeners are called last. One shared state holds the default renderer, the
 * listeners, the frame's logs and the scratch lists, whose storage is reused from frame to frame.
 * Because those lists and the hook buffer are shared, a frame must not start inside another, and
 * the rendering flag enforces this.
 */
#include "engine/rendering/UniversalRenderPipeline.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/rendering/CommandBufferPool.h"
#include "engine/rendering/ShaderCatalog.h"
#include "engine/rendering/UniversalAdditionalCameraData.h"

namespace Orvel {

namespace {

struct PipelineState {
    std::shared_ptr<ScriptableRenderer> defaultRenderer;
    std::vector<std::pair<int32_t, UniversalRenderPipeline::CameraListener>> listeners;
    int32_t lastListenerId = 0;
    std::vector<CameraFrameLog> logs;  // storage kept between frames
    size_t logCount = 0;
    const World* installedIn = nullptr;
    std::vector<Camera*> bases;                 // scratch, kept for its storage
    std::vector<ScriptableRenderPass*> passes;  // the camera's, fixed while it draws
    bool rendering = false;
    // What the hooks other than execute record into: the pipeline's own,
    // apart from the pool the passes use.
    CommandBuffer hookBuffer{"RenderPassHook"};
};

PipelineState& State() {
    static PipelineState state;
    return state;
}

// Hands the pass's hook the pipeline's hook buffer and executes it when the
// hook recorded something. Hooks do not nest: one buffer serves them all.
template <class Hook>
void RunHook(ScriptableRenderContext& context, Hook&& hook) {
    CommandBuffer& cmd = State().hookBuffer;
    // Cleared before the hook as well as after it: a hook that throws skips the last Clear, and
    // its half-recorded commands must not be executed for the next pass.
    cmd.Clear();
    hook(cmd);
    if (!cmd.records().empty()) context.ExecuteCommandBuffer(cmd);
    cmd.Clear();
}

// Hands out the next log of the frame, adding one only when all stored logs are in use. After a
// frame of three cameras, a frame of two refills the first two entries and leaves the third stored
// but uncounted. The reference holds until the next call, which may grow the vector and move its
// elements.
CameraFrameLog& NextLog(Camera& camera) {
    PipelineState& s = State();
    if (s.logCount == s.logs.size()) s.logs.emplace_back();
    CameraFrameLog& log = s.logs[s.logCount++];
    log.camera = &camera;
    log.frameCount = Time::frameCount();
    log.count = 0;
    return log;
}

// A camera without pipeline settings passes null here and is described as a base camera with
// post-processing off.
RenderingData MakeRenderingData(Camera& camera, const UniversalAdditionalCameraData* data,
                                bool lastInStack) {
    RenderingData rd;
    rd.cameraData.camera = &camera;
    rd.cameraData.renderType = data ? data->renderType : CameraRenderType::Base;
    rd.cameraData.postProcessEnabled = data && data->renderPostProcessing;
    rd.cameraData.cameraTargetDescriptor = RenderTargets::CameraTarget(camera).descriptor();
    rd.cameraData.isLastInStack = lastInStack;
    rd.postProcessingEnabled = rd.cameraData.postProcessEnabled;
    return rd;
}

void RenderCamera(Camera& camera, bool lastInStack) {
    auto* data = camera.gameObject()->GetComponent<UniversalAdditionalCameraData>();
    // The copy shares ownership, so the renderer stays alive while its passes run even if a hook
    // replaces the camera's renderer or the default one.
    std::shared_ptr<ScriptableRenderer> renderer =
        data && data->renderer ? data->renderer : State().defaultRenderer;
    CameraFrameLog& log = NextLog(camera);
    ScriptableRenderContext context(&camera, log);
    if (renderer) {
        RenderingData rd = MakeRenderingData(camera, data, lastInStack);
        renderer->SetupPasses(rd);
        // Fixed for the camera: what a hook enqueues waits for the next one.
        std::vector<ScriptableRenderPass*>& passes = State().passes;
        passes.assign(renderer->activePasses().begin(), renderer->activePasses().end());
        const RenderTextureDescriptor descriptor = rd.cameraData.cameraTargetDescriptor;
        // Each phase goes through all the passes before the next phase begins, so every pass has
        // had its setup and configuration turn before the first one executes.
        for (auto* pass : passes)
            World::Guarded(&camera, "a render pass", [&] {
                RunHook(context, [&](CommandBuffer& cmd) { pass->OnCameraSetup(cmd, rd); });
            });
        for (auto* pass : passes)
            World::Guarded(&camera, "a render pass", [&] {
                RunHook(context, [&](CommandBuffer& cmd) { pass->Configure(cmd, descriptor); });
            });
        for (auto* pass : passes)
            World::Guarded(&camera, "a render pass", [&] { pass->Execute(context, rd); });
        for (auto* pass : passes)
            World::Guarded(&camera, "a render pass", [&] {
                // Both cleanup hooks record into one buffer, so their commands are executed
                // together, in this order.
                RunHook(context, [&](CommandBuffer& cmd) {
                    pass->OnCameraCleanup(cmd);
                    pass->FrameCleanup(cmd);
                });
            });
        // Only the passes of the stack's last camera get this call. For a base camera with no
        // overlay to draw, that is the base camera itself.
        if (lastInStack)
            for (auto* pass : passes)
                World::Guarded(&camera, "a render pass", [&] {
                    RunHook(context,
                            [&](CommandBuffer& cmd) { pass->OnFinishCameraStackRendering(cmd); });
                });
    }
    // Walking a copy lets a listener add or remove listeners. The change takes effect from the
    // next camera, so one removed during the walk is still called for this one. Listeners run even
    // when the camera has no renderer.
    const auto listeners = State().listeners;
    for (const auto& entry : listeners)
        World::Guarded(&camera, "an end-of-camera listener",
                       [&] { entry.second(context, camera); });
}

bool Drawable(Camera* camera) {
    return camera && camera->isActiveAndEnabled();
}

// The stack's entry as an overlay camera to draw, or null.
Camera* OverlayAt(const UniversalAdditionalCameraData& data, size_t i) {
    // The stack can shrink while its cameras are drawn, so the index is checked at each call.
    if (i >= data.cameraStack.size()) return nullptr;
    Camera* overlay = data.cameraStack[i].Get();
    if (!Drawable(overlay)) return nullptr;
    auto* overlayData = overlay->gameObject()->GetComponent<UniversalAdditionalCameraData>();
    return overlayData && overlayData->renderType == CameraRenderType::Overlay ? overlay : nullptr;
}

void RenderStack(Camera& base) {
    // Held as a Ref and tested again at each step of the drawing loop, because a hook run while a
    // camera draws may destroy the component.
    Ref<UniversalAdditionalCameraData> data =
        base.gameObject()->GetComponent<UniversalAdditionalCameraData>();
    // The last drawable overlay is found before anything is drawn, since the base camera must
    // already know whether it ends the stack. For a stack of overlay, disabled camera, overlay,
    // last becomes 2: the base is drawn as not last, entry 1 is skipped and entry 2 is drawn as
    // last. With no overlay it keeps SIZE_MAX, which no index reaches.
    size_t last = SIZE_MAX;
    if (data)
        for (size_t i = 0; i < data->cameraStack.size(); ++i)
            if (OverlayAt(*data, i)) last = i;
    RenderCamera(base, last == SIZE_MAX);
    if (last == SIZE_MAX) return;
    // Stopping at last leaves entries that a hook appends behind it for the next frame.
    for (size_t i = 0; i <= last && data; ++i)
        if (Camera* overlay = OverlayAt(*data, i)) RenderCamera(*overlay, i == last);
}

}  // namespace

void UniversalRenderPipeline::Install() {
    PipelineState& s = State();
    if (s.installedIn == &World::Get()) return;
    s.installedIn = &World::Get();
    Engine::AddRenderHook([] { Render(); });
}

void UniversalRenderPipeline::Render() {
    PipelineState& s = State();
    // A frame is not drawn from inside one of its own hooks.
    if (s.rendering) return;
    s.rendering = true;
    // Lowers the flag on every way out, a throw included. Left raised, it would make each later
    // call return without drawing.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{s.rendering};
    // Runs before the cameras are collected, so shaders that finish loading now are ready for this
    // frame's passes.
    ShaderCatalog::CompletePending();
    s.logCount = 0;
    s.bases.clear();
    // Cameras are gathered first and drawn afterwards, so no hook runs during the walk over the
    // world. Overlay cameras are left out because they are drawn only through a base camera's
    // stack.
    World::Get().ForEachAwakeBehaviour([&](Behaviour* behaviour) {
        auto* camera = dynamic_cast<Camera*>(behaviour);
        if (!Drawable(camera)) return;
        auto* data = camera->gameObject()->GetComponent<UniversalAdditionalCameraData>();
        if (!data || data->renderType == CameraRenderType::Base) s.bases.push_back(camera);
    });
    // Indexed: a hook that makes a camera changes nothing of this frame's list.
    const size_t count = s.bases.size();
    for (size_t i = 0; i < count && i < s.bases.size(); ++i)
        if (Drawable(s.bases[i])) RenderStack(*s.bases[i]);
}

void UniversalRenderPipeline::SetDefaultRenderer(std::shared_ptr<ScriptableRenderer> renderer) {
    State().defaultRenderer = std::move(renderer);
}

const std::shared_ptr<ScriptableRenderer>& UniversalRenderPipeline::defaultRenderer() {
    return State().defaultRenderer;
}

int32_t UniversalRenderPipeline::AddEndCameraRendering(CameraListener listener) {
    PipelineState& s = State();
    // Ids count up from 1 until Reset starts the count again, so the first listener never gets 0.
    s.listeners.emplace_back(++s.lastListenerId, std::move(listener));
    return s.lastListenerId;
}

void UniversalRenderPipeline::RemoveEndCameraRendering(int32_t id) {
    std::erase_if(State().listeners, [id](const auto& entry) { return entry.first == id; });
}

std::span<const CameraFrameLog> UniversalRenderPipeline::lastFrame() {
    // A view into the pipeline's own storage: the next frame writes over it, so a caller that
    // needs the logs longer must copy them.
    return {State().logs.data(), State().logCount};
}

void UniversalRenderPipeline::Reset() {
    State() = PipelineState{};
    CommandBufferPool::Reset();
    RenderTargets::Reset();
}

}  // namespace Orvel
