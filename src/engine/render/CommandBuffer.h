#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Matrix4x4.h"
#include "engine/Object.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"
#include "engine/rendering/RenderTarget.h"

namespace Orvel {

// The name a pass uses for the camera's own colour target.
inline constexpr const char* kCameraTargetName = "_CameraColorTexture";

enum class CommandKind : int32_t {
    GetTemporaryRT,
    ReleaseTemporaryRT,
    SetRenderTarget,
    ClearRenderTarget,
    Blit,
    SetGlobalFloat,
    SetGlobalInt,
    SetGlobalVector,
    SetGlobalColor,
    SetGlobalTexture,
    EnableKeyword,
    DisableKeyword,
    BeginSample,
    EndSample,
    DrawMesh,
    DrawMeshInstanced,
    DrawRenderers,
};

enum class SortingCriteria : int32_t { None = 0, CommonOpaque = 59, CommonTransparent = 23 };

// Which renderers a draw-renderers request draws: those whose shader has
// one of the tags, in the queue range, on a layer of the mask.
struct DrawRenderersRequest {
    std::vector<std::string> shaderTags;
    SortingCriteria sorting = SortingCriteria::None;
    int32_t renderQueueMin = 0;
    int32_t renderQueueMax = 5000;
    uint32_t layerMask = 0xffffffffu;
};

// A list of draw commands for a render pass to run. This engine records
// them and draws nothing but clears and blits into CPU targets: the records
// are what tests of drawing code read. Clear keeps the storage, so a
// pooled buffer that records the same commands each frame allocates
// nothing after its first frames.
class CommandBuffer {
public:
    // The most instances one instanced draw takes.
    static constexpr int32_t kMaxInstances = 1023;

    struct DrawInstancedRecord {
        Ref<Mesh> mesh;
        int32_t submeshIndex = 0;
        Ref<Material> material;
        int32_t shaderPass = 0;
        std::vector<Matrix4x4> matrices;  // the first `count` of the call's
        int32_t count = 0;
        std::optional<MaterialPropertyBlock> properties;  // a copy taken at the call
    };

    // One command. `kind` says which fields hold something.
    struct Record {
        CommandKind kind = CommandKind::BeginSample;
        // Temporary, target, global, keyword or sample name; a blit's source.
        std::string name;
        std::string destination;             // a blit's
        RenderTextureDescriptor descriptor;  // a temporary's
        Ref<Material> material;              // blit, draw mesh
        int32_t pass = -1;                   // blit (-1: every pass), draw mesh
        float floatValue = 0;
        int32_t intValue = 0;
        Vector4 vectorValue;
        Color color;  // a global colour, a clear's colour
        bool clearDepth = false;
        bool clearColor = false;
        Ref<Mesh> mesh;  // draw mesh
        Matrix4x4 matrix = Matrix4x4::identity();
        int32_t submeshIndex = 0;
        int32_t drawIndex = -1;  // draw mesh instanced: into drawInstancedRecords()
        DrawRenderersRequest renderers;
    };

    explicit CommandBuffer(std::string name = {}) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void SetName(std::string_view name) { name_.assign(name); }

    // Records `count` instances of a sub-mesh drawn with a material pass at
    // the first `count` matrices. Throws std::invalid_argument (and records
    // nothing) for a count outside 0..kMaxInstances or beyond the matrices,
    // a null or destroyed mesh or material, a sub-mesh the mesh lacks or a
    // negative pass.
    void DrawMeshInstanced(Mesh* mesh, int32_t submeshIndex, Material* material, int32_t shaderPass,
                           std::span<const Matrix4x4> matrices, int32_t count,
                           const MaterialPropertyBlock* properties = nullptr);
    // Throws std::invalid_argument for a null mesh or material.
    void DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int32_t submeshIndex = 0,
                  int32_t shaderPass = -1);
    void DrawRenderers(DrawRenderersRequest request);

    // A temporary target under a shader property name, kept by the render
    // context until released. Throws std::invalid_argument for an empty name
    // or a size outside 1..RenderTarget::kMaxSize.
    void GetTemporaryRT(std::string_view name, const RenderTextureDescriptor& descriptor);
    void GetTemporaryRT(std::string_view name, int32_t width, int32_t height, int32_t depth = 0,
                        FilterMode filter = FilterMode::Bilinear,
                        RenderTextureFormat format = RenderTextureFormat::Default);
    void ReleaseTemporaryRT(std::string_view name);
    // Where later clears go (kCameraTargetName: the camera's colour target).
    void SetRenderTarget(std::string_view name);
    void ClearRenderTarget(bool clearDepth, bool clearColor, Color background);
    // Copies source into destination, scaled; with a material, the CPU
    // function registered for its shader does the copy.
    void Blit(std::string_view source, std::string_view destination, Material* material = nullptr,
              int32_t pass = -1);

    void SetGlobalFloat(std::string_view name, float value);
    void SetGlobalInt(std::string_view name, int32_t value);
    void SetGlobalVector(std::string_view name, Vector4 value);
    void SetGlobalColor(std::string_view name, Color value);
    // A global texture naming a target (a temporary or the camera's).
    void SetGlobalTexture(std::string_view name, std::string_view target);
    void EnableShaderKeyword(std::string_view keyword);
    void DisableShaderKeyword(std::string_view keyword);
    void BeginSample(std::string_view name);
    void EndSample(std::string_view name);

    std::span<const Record> records() const { return {records_.data(), recordCount_}; }
    std::span<const DrawInstancedRecord> drawInstancedRecords() const {
        return {draws_.data(), drawCount_};
    }
    // Drops every command (keeping the storage).
    void Clear() {
        recordCount_ = 0;
        drawCount_ = 0;
    }
    // Makes this buffer record what `other` records (keeping the storage).
    void CopyFrom(const CommandBuffer& other);

private:
    Record& Add(CommandKind kind, std::string_view name = {});

    std::string name_;
    std::vector<Record> records_;
    size_t recordCount_ = 0;
    std::vector<DrawInstancedRecord> draws_;
    size_t drawCount_ = 0;
};

}  // namespace Orvel
