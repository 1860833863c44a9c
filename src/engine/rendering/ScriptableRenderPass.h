#pragma once

#include <cstdint>
#include <string>

#include "engine/Math.h"
#include "engine/render/CommandBuffer.h"
#include "engine/rendering/RenderingData.h"

namespace Orvel {

class ScriptableRenderContext;

// Where in a camera's frame a pass runs; passes run in ascending order,
// passes of one event in the order they were enqueued.
namespace RenderPassEvent {
inline constexpr int32_t BeforeRenderingOpaques = 250;
inline constexpr int32_t AfterRenderingOpaques = 300;
inline constexpr int32_t AfterRenderingTransparents = 500;
inline constexpr int32_t BeforeRenderingPostProcessing = 550;
}  // namespace RenderPassEvent

// One drawing step of a camera. The pipeline calls, per camera: camera
// set-up, configure, execute, camera clean-up and frame clean-up; after the
// last camera of a stack, stack-finished. The command buffers handed to the
// hooks are executed after the hook.
class ScriptableRenderPass {
public:
    virtual ~ScriptableRenderPass() = default;

    virtual void FrameCleanup(CommandBuffer& /*cmd*/) {}
    virtual void OnCameraSetup(CommandBuffer& /*cmd*/, RenderingData& /*renderingData*/) {}
    virtual void Configure(CommandBuffer& /*cmd*/,
                           const RenderTextureDescriptor& /*cameraTextureDescriptor*/) {}
    virtual void OnCameraCleanup(CommandBuffer& /*cmd*/) {}
    virtual void OnFinishCameraStackRendering(CommandBuffer& /*cmd*/) {}
    virtual void Execute(ScriptableRenderContext& context, RenderingData& renderingData) = 0;

    int32_t renderPassEvent = RenderPassEvent::AfterRenderingOpaques;
    // The target the pass draws into and its clear, as its configure hook set them.
    void ConfigureTarget(std::string target) { colorTarget_ = std::move(target); }
    void ConfigureClear(bool clear, Color color) {
        clear_ = clear;
        clearColor_ = color;
    }
    const std::string& colorTarget() const { return colorTarget_; }
    bool clearsTarget() const { return clear_; }
    Color clearColor() const { return clearColor_; }

private:
    std::string colorTarget_ = kCameraTargetName;
    bool clear_ = false;
    Color clearColor_;
};

}  // namespace Orvel
