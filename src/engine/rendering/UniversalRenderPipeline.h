#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "engine/render/Camera.h"
#include "engine/rendering/ScriptableRenderContext.h"
#include "engine/rendering/ScriptableRenderer.h"

namespace Orvel {

// The headless scriptable render pipeline. Each frame's render phase draws
// every enabled base camera (in the order the cameras were made) and then
// each overlay camera of its stack: the camera's renderer enqueues its
// features' passes, the passes run their hooks in event order, then the
// end-of-camera listeners run. Main thread only.
class UniversalRenderPipeline {
public:
    UniversalRenderPipeline() = delete;

    // Runs Render in every frame's render phase from now on (once per
    // engine world; installing again does nothing).
    static void Install();
    // Draws one frame now (nothing when called from inside a frame's drawing).
    static void Render();

    static void SetDefaultRenderer(std::shared_ptr<ScriptableRenderer> renderer);
    static const std::shared_ptr<ScriptableRenderer>& defaultRenderer();

    // Called after each camera is drawn. Answers an id for Remove.
    using CameraListener = std::function<void(ScriptableRenderContext&, Camera&)>;
    static int32_t AddEndCameraRendering(CameraListener listener);
    static void RemoveEndCameraRendering(int32_t id);

    // What the last frame drawn ran, per camera in drawing order.
    static std::span<const CameraFrameLog> lastFrame();

    // Forgets renderers, listeners, logs, pooled buffers, targets and
    // globals; the render hook goes with the engine world.
    static void Reset();
};

}  // namespace Orvel
