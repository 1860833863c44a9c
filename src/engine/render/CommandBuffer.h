#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Material.h"
#include "engine/Matrix4x4.h"
#include "engine/Object.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"

namespace Orvel {

// A list of draw commands for a render pass to run. This engine records
// them and draws nothing: the records are what tests of drawing code read.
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

    explicit CommandBuffer(std::string name = {}) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Records `count` instances of a sub-mesh drawn with a material pass at
    // the first `count` matrices. Throws std::invalid_argument (and records
    // nothing) for a count outside 0..kMaxInstances or beyond the matrices,
    // a null or destroyed mesh or material, a sub-mesh the mesh lacks or a
    // negative pass.
    void DrawMeshInstanced(Mesh* mesh, int32_t submeshIndex, Material* material, int32_t shaderPass,
                           std::span<const Matrix4x4> matrices, int32_t count,
                           const MaterialPropertyBlock* properties = nullptr);

    const std::vector<DrawInstancedRecord>& drawInstancedRecords() const { return draws_; }
    // Drops every command.
    void Clear() { draws_.clear(); }

private:
    std::string name_;
    std::vector<DrawInstancedRecord> draws_;
};

}  // namespace Orvel
