/*
 * Appends draw, target, global and sample commands to a list to be read in call order. The
 * recording calls go through Add, which hands out the next record, fresh or left from before the
 * last Clear, for the caller to fill. Instanced draws keep their bulky data in a second list, and
 * their record holds an index into it. Two counters mark how much of each vector is live. Calls
 * that check their arguments do so before touching either list, so a refused call records nothing.
 */
#include "engine/render/CommandBuffer.h"

#include <stdexcept>
#include <string>

namespace Orvel {

namespace {

// Callers rely on this not returning: the code after each check uses the pointer, index or count
// as valid.
[[noreturn]] void Refuse(const std::string& buffer, const char* command,
                         const std::string& problem) {
    throw std::invalid_argument("CommandBuffer '" + buffer + "': " + command + " " + problem);
}

}  // namespace

CommandBuffer::Record& CommandBuffer::Add(CommandKind kind, std::string_view name) {
    // A slot is built only when the live count has reached the end of the vector. A reused slot
    // gets a new kind and name, but its other fields may still hold an earlier command's values,
    // so callers must write each field their kind uses. The returned reference lasts until a later
    // Add, which may move the storage.
    if (recordCount_ == records_.size()) records_.emplace_back();
    Record& record = records_[recordCount_++];
    record.kind = kind;
    record.name.assign(name);
    return record;
}

void CommandBuffer::DrawMeshInstanced(Mesh* mesh, int32_t submeshIndex, Material* material,
                                      int32_t shaderPass, std::span<const Matrix4x4> matrices,
                                      int32_t count, const MaterialPropertyBlock* properties) {
    const char* what = "DrawMeshInstanced";
    if (IsNull(mesh)) Refuse(name_, what, "without a mesh");
    if (IsNull(material)) Refuse(name_, what, "without a material");
    if (submeshIndex < 0 || submeshIndex >= mesh->subMeshCount())
        Refuse(name_, what,
               "of sub-mesh " + std::to_string(submeshIndex) + " of a mesh with " +
                   std::to_string(mesh->subMeshCount()));
    if (shaderPass < 0) Refuse(name_, what, "of shader pass " + std::to_string(shaderPass));
    if (count < 0 || count > kMaxInstances)
        Refuse(name_, what,
               "of " + std::to_string(count) + " instances (at most " +
                   std::to_string(kMaxInstances) + ")");
    // The count is known to be non-negative here, so the cast keeps its value. With 10 instances,
    // 8 matrices are refused, while of 12 the first 10 are kept. A count of 0 passes and records a
    // draw with no matrices.
    if (static_cast<size_t>(count) > matrices.size())
        Refuse(name_, what,
               "of " + std::to_string(count) + " instances with " +
                   std::to_string(matrices.size()) + " matrices");
    if (drawCount_ == draws_.size()) draws_.emplace_back();
    DrawInstancedRecord& record = draws_[drawCount_];
    record.mesh = mesh;
    record.submeshIndex = submeshIndex;
    record.material = material;
    record.shaderPass = shaderPass;
    record.matrices.assign(matrices.begin(), matrices.begin() + count);
    record.count = count;
    // A reused slot may still hold the block of an earlier draw, so a call without properties has
    // to reset it.
    if (!properties)
        record.properties.reset();
    else if (record.properties)
        record.properties->AssignFrom(*properties);  // reuses the kept block's storage
    else
        record.properties = *properties;
    // The index is the draw's position before the counter moves on: the first instanced draw after
    // a Clear gets 0, the next 1.
    Add(CommandKind::DrawMeshInstanced).drawIndex = static_cast<int32_t>(drawCount_++);
}

void CommandBuffer::DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material,
                             int32_t submeshIndex, int32_t shaderPass) {
    if (IsNull(mesh)) Refuse(name_, "DrawMesh", "without a mesh");
    if (IsNull(material)) Refuse(name_, "DrawMesh", "without a material");
    Record& record = Add(CommandKind::DrawMesh);
    record.mesh = mesh;
    record.matrix = matrix;
    record.material = material;
    record.submeshIndex = submeshIndex;
    record.pass = shaderPass;
}

void CommandBuffer::DrawRenderers(DrawRenderersRequest request) {
    Add(CommandKind::DrawRenderers).renderers = std::move(request);
}

void CommandBuffer::GetTemporaryRT(std::string_view name,
                                   const RenderTextureDescriptor& descriptor) {
    if (name.empty()) Refuse(name_, "GetTemporaryRT", "without a name");
    auto fits = [](int32_t n) { return n >= 1 && n <= RenderTarget::kMaxSize; };
    // Both ends are allowed, so 1 and kMaxSize pass, while 0 x 64 is refused because of its width
    // alone.
    if (!fits(descriptor.width) || !fits(descriptor.height))
        Refuse(
            name_, "GetTemporaryRT",
            "of " + std::to_string(descriptor.width) + " x " + std::to_string(descriptor.height));
    Add(CommandKind::GetTemporaryRT, name).descriptor = descriptor;
}

void CommandBuffer::GetTemporaryRT(std::string_view name, int32_t width, int32_t height,
                                   int32_t depth, FilterMode filter, RenderTextureFormat format) {
    // Goes through the descriptor overload, so the same name and size checks apply.
    GetTemporaryRT(name, RenderTextureDescriptor{width, height, depth, format, filter});
}

void CommandBuffer::ReleaseTemporaryRT(std::string_view name) {
    Add(CommandKind::ReleaseTemporaryRT, name);
}

void CommandBuffer::SetRenderTarget(std::string_view name) {
    Add(CommandKind::SetRenderTarget, name);
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, Color background) {
    Record& record = Add(CommandKind::ClearRenderTarget);
    record.clearDepth = clearDepth;
    record.clearColor = clearColor;
    record.color = background;
}

void CommandBuffer::Blit(std::string_view source, std::string_view destination, Material* material,
                         int32_t pass) {
    // The source travels in the record's name. The material is written even when null, since a
    // reused record may still hold one from an earlier command.
    Record& record = Add(CommandKind::Blit, source);
    record.destination.assign(destination);
    record.material = material;
    record.pass = pass;
}

void CommandBuffer::SetGlobalFloat(std::string_view name, float value) {
    Add(CommandKind::SetGlobalFloat, name).floatValue = value;
}

void CommandBuffer::SetGlobalInt(std::string_view name, int32_t value) {
    Add(CommandKind::SetGlobalInt, name).intValue = value;
}

void CommandBuffer::SetGlobalVector(std::string_view name, Vector4 value) {
    Add(CommandKind::SetGlobalVector, name).vectorValue = value;
}

void CommandBuffer::SetGlobalColor(std::string_view name, Color value) {
    Add(CommandKind::SetGlobalColor, name).color = value;
}

void CommandBuffer::SetGlobalTexture(std::string_view name, std::string_view target) {
    Add(CommandKind::SetGlobalTexture, name).destination.assign(target);
}

void CommandBuffer::EnableShaderKeyword(std::string_view keyword) {
    Add(CommandKind::EnableKeyword, keyword);
}

void CommandBuffer::DisableShaderKeyword(std::string_view keyword) {
    Add(CommandKind::DisableKeyword, keyword);
}

void CommandBuffer::BeginSample(std::string_view name) {
    Add(CommandKind::BeginSample, name);
}

void CommandBuffer::EndSample(std::string_view name) {
    Add(CommandKind::EndSample, name);
}

void CommandBuffer::CopyFrom(const CommandBuffer& other) {
    // Copying from itself would lose everything, as Clear below sets the counts that the loops
    // read to zero.
    if (&other == this) return;
    name_.assign(other.name_);
    Clear();
    // Draws are copied in order from slot 0, so each drawIndex in the records copied below points
    // at the matching draw here: index 2 means the third draw in both buffers.
    for (const DrawInstancedRecord& draw : other.drawInstancedRecords()) {
        if (drawCount_ == draws_.size()) draws_.emplace_back();
        DrawInstancedRecord& mine = draws_[drawCount_++];
        mine.mesh = draw.mesh;
        mine.submeshIndex = draw.submeshIndex;
        mine.material = draw.material;
        mine.shaderPass = draw.shaderPass;
        mine.matrices.assign(draw.matrices.begin(), draw.matrices.end());
        mine.count = draw.count;
        if (!draw.properties)
            mine.properties.reset();
        else if (mine.properties)
            mine.properties->AssignFrom(*draw.properties);
        else
            mine.properties = *draw.properties;
    }
    for (const Record& record : other.records()) {
        if (recordCount_ == records_.size()) records_.emplace_back();
        records_[recordCount_++] = record;  // string and vector members keep their storage
    }
}

}  // namespace Orvel
