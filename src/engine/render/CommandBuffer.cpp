#include "engine/render/CommandBuffer.h"

#include <stdexcept>
#include <string>

namespace Orvel {

namespace {

[[noreturn]] void Refuse(const std::string& buffer, const std::string& problem) {
    throw std::invalid_argument("CommandBuffer '" + buffer + "': DrawMeshInstanced " + problem);
}

}  // namespace

void CommandBuffer::DrawMeshInstanced(Mesh* mesh, int32_t submeshIndex, Material* material,
                                      int32_t shaderPass, std::span<const Matrix4x4> matrices,
                                      int32_t count, const MaterialPropertyBlock* properties) {
    if (IsNull(mesh)) Refuse(name_, "without a mesh");
    if (IsNull(material)) Refuse(name_, "without a material");
    if (submeshIndex < 0 || submeshIndex >= mesh->subMeshCount())
        Refuse(name_, "of sub-mesh " + std::to_string(submeshIndex) + " of a mesh with " +
                          std::to_string(mesh->subMeshCount()));
    if (shaderPass < 0) Refuse(name_, "of shader pass " + std::to_string(shaderPass));
    if (count < 0 || count > kMaxInstances)
        Refuse(name_, "of " + std::to_string(count) + " instances (at most " +
                          std::to_string(kMaxInstances) + ")");
    if (static_cast<size_t>(count) > matrices.size())
        Refuse(name_, "of " + std::to_string(count) + " instances with " +
                          std::to_string(matrices.size()) + " matrices");
    DrawInstancedRecord record;
    record.mesh = mesh;
    record.submeshIndex = submeshIndex;
    record.material = material;
    record.shaderPass = shaderPass;
    record.matrices.assign(matrices.begin(), matrices.begin() + count);
    record.count = count;
    if (properties) record.properties = *properties;
    draws_.push_back(std::move(record));
}

}  // namespace Orvel
