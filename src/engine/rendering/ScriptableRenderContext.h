#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/rendering/RenderTarget.h"

namespace Orvel {

// One command buffer as it ran on a camera: a copy of its records and, per
// draw-renderers request in order, the renderers it resolved to.
struct ExecutedBuffer {
    CommandBuffer commands;
    std::vector<std::vector<Ref<Renderer>>> drawnRenderers;
};

// What ran for one camera in one frame.
struct CameraFrameLog {
    Ref<Camera> camera;
    int32_t frameCount = 0;
    std::span<const ExecutedBuffer> buffers() const { return {executed.data(), count}; }
    // The executed buffers of that name, in order.
    std::vector<const ExecutedBuffer*> BuffersNamed(std::string_view name) const;

    std::vector<ExecutedBuffer> executed;  // storage kept between frames
    size_t count = 0;
    // The render target the camera's commands draw into; kept here so that
    // its storage, too, serves every frame.
    std::string currentTarget;
};

// The render context a camera's passes draw through: executing a command
// buffer carries out its target commands on the CPU targets and appends a
// copy of it to the camera's frame log. Main thread only.
class ScriptableRenderContext {
public:
    ScriptableRenderContext(Camera* camera, CameraFrameLog& log) : camera_(camera), log_(log) {
        log_.currentTarget.assign(kCameraTargetName);
    }

    Camera* camera() const { return camera_; }
    void ExecuteCommandBuffer(const CommandBuffer& cmd);

private:
    void Run(const CommandBuffer::Record& record, ExecutedBuffer& executed);

    Camera* camera_;
    CameraFrameLog& log_;
};

// The CPU function that stands for a shader in a blit with a material:
// fills `destination` from `source`.
using BlitFunction = std::function<void(const RenderTarget& source, RenderTarget& destination,
                                        const Material& material, int32_t pass)>;

// The pipeline's targets and shader state, shared by every camera.
class RenderTargets {
public:
    RenderTargets() = delete;

    // The camera's colour target (made at the camera's pixel size, or
    // remade when that changed).
    static RenderTarget& CameraTarget(const Camera& camera);
    // A temporary by its shader property name, or null.
    static RenderTarget* Temporary(std::string_view name);
    // The names of the temporaries not yet released, sorted.
    static std::vector<std::string> UnreleasedTemporaries();
    // The camera's target for kCameraTargetName, else the temporary.
    static RenderTarget* Resolve(const Camera& camera, std::string_view name);

    static void RegisterBlitFunction(std::string shaderName, BlitFunction function);
    static const BlitFunction* FindBlitFunction(std::string_view shaderName);

    // Shader tags of a shader ("UniversalForward", ...): what draw-renderers
    // requests select by.
    static void SetShaderTags(std::string shaderName, std::vector<std::string> tags);
    static bool ShaderHasTag(std::string_view shaderName, std::string_view tag);

    // Global shader values the command buffers set.
    static float GlobalFloat(std::string_view name);
    static int32_t GlobalInt(std::string_view name);
    static Vector4 GlobalVector(std::string_view name);
    static Color GlobalColor(std::string_view name);
    static std::string GlobalTexture(std::string_view name);
    static bool IsGlobalKeywordEnabled(std::string_view keyword);

    // Drops every target, function, tag and global.
    static void Reset();

private:
    friend class ScriptableRenderContext;
    static void Acquire(std::string_view name, const RenderTextureDescriptor& descriptor);
    static void ReleaseTemporary(std::string_view name);
    static void SetGlobal(const CommandBuffer::Record& record);
};

}  // namespace Orvel
