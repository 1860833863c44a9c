/*
 * Turns the state of one map image into a mesh and a material. Setters store their value and
 * mostly just raise a dirty flag; Update does the marked work later, so several changes cost one
 * rebuild. Geometry runs from a pooled VertexBuffer through the mesh factory, takes the alpha
 * factor and is uploaded to the owned mesh. The material comes from the manager that the texture's
 * root keeps for the current shader, until SetMaterial puts a custom one in its place.
 */
#include "mapui/NGraphics.h"

#include <cmath>
#include <stdexcept>

#include "engine/GameObject.h"
#include "mapui/MaterialManager.h"
#include "mapui/NTexture.h"
#include "mapui/ShaderConfig.h"
#include "mapui/VertexBuffer.h"

namespace MapUI {

using Orvel::Color;
using Orvel::Color32;

namespace {

float Clamp01(float v) {
    // The negated test also catches NaN, since comparisons with NaN are false.
    if (!(v > 0)) return 0;
    return v < 1 ? v : 1;
}

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255));
}

Color ToColor(Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Values of _customMatarial: 0 means the manager supplies the material, 1 is a plain custom
// material, and 3 (1 + 2) one that has a stencil or clip box property.
constexpr int32_t kCustomMaterial = 1;
// Added when the custom material clips or masks.
constexpr int32_t kCustomMaterialClips = 2;

// Runs in the constructor's initializer list, before the mesh is created, so a throw leaves no
// mesh behind that the destructor would have had to destroy.
template <class T>
T* Required(Orvel::Transform* transform, const char* what) {
    Orvel::GameObject* obj = transform ? transform->gameObject() : nullptr;
    T* found = obj ? obj->GetComponent<T>() : nullptr;
    if (!found)
        throw std::invalid_argument(std::string("NGraphics: the image's object has no ") + what);
    return found;
}

}  // namespace

Color32 ToColor32(Color color) {
    return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

// Truncates where ToByte rounds: alpha 255 at factor 0.5 is 127.5 and gives 127, while ToByte(0.5)
// gives 128.
uint8_t ScaleAlpha(uint8_t alpha, float factor) {
    return static_cast<uint8_t>(Clamp01(factor) * static_cast<float>(alpha));
}

NGraphics::NGraphics(Orvel::Transform* transform)
    : objTransform_(transform),
      meshFilter_(Required<Orvel::MeshFilter>(transform, "MeshFilter")),
      meshRenderer_(Required<Orvel::MeshRenderer>(transform, "MeshRenderer")),
      _shader(ShaderConfig::imageShader) {
    Orvel::MeshRenderer* renderer = meshRenderer_.Get();
    renderer->shadowCastingMode = Orvel::ShadowCastingMode::Off;
    renderer->receiveShadows = false;
    renderer->reflectionProbeUsage = Orvel::ReflectionProbeUsage::Off;
    renderer->SetSortingLayerName("Map2D");
    Orvel::Mesh* mesh = Orvel::Mesh::Create(transform->gameObject()->GetName());
    mesh->MarkDynamic();
    mesh_ = mesh;
    meshFilter_->SetSharedMesh(mesh);
}

// The mesh is this holder's alone.
NGraphics::~NGraphics() {
    Orvel::Object::Destroy(mesh_.Get());
}

void NGraphics::SetMeshFactory(IMeshFactory* factory) {
    if (factory == _meshFactory) return;
    _meshFactory = factory;
    _meshDirty = true;
}

void NGraphics::SetContentRect(Orvel::Rect rect) {
    _contentRect = rect;
    _meshDirty = true;
}

void NGraphics::SetTexture(NTexture* texture) {
    if (texture == _texture) return;
    _texture = texture;
    // A custom material does not come from the texture's manager, so the new picture has to be put
    // into it here.
    if (_customMatarial != 0)
        if (Orvel::Material* custom = _material.Get())
            custom->SetMainTexture(texture ? texture->nativeTexture() : nullptr);
    _meshDirty = true;
    _materialDirty = true;
    PickManager();
}

void NGraphics::SetShader(const std::string& name) {
    _shader = name;
    _materialDirty = true;
    PickManager();
}

// Call after _texture or _shader changes: the manager belongs to that pair. The flags are asked
// for again because extra keywords get their bits from each manager.
void NGraphics::PickManager() {
    _manager = _texture ? _texture->root()->GetMaterialManager(_shader) : nullptr;
    RefreshFlags();
}

void NGraphics::RefreshFlags() {
    if (_customMatarial != 0) {
        if (Orvel::Material* custom = _material.Get())
            for (const std::string& keyword : _shaderKeywords) custom->EnableKeyword(keyword);
        return;
    }
    _materialFlags =
        _manager && !_shaderKeywords.empty() ? _manager->GetFlagsByKeywords(_shaderKeywords) : 0;
}

Orvel::Material* NGraphics::material() {
    // Looks up only when nothing is cached, so after a texture or shader change it still returns
    // the earlier material until Update runs.
    if (_customMatarial == 0 && _material.IsNull() && _manager)
        _material = _manager->GetMaterial(_materialFlags, blendMode, 0);
    return _material.Get();
}

void NGraphics::SetMaterial(Orvel::Material* material) {
    if (!material) {
        _customMatarial = 0;
        // Dropping the reference lets material() or the next Update fetch the manager's material
        // again; the renderer keeps the custom one until that Update.
        _material = nullptr;
        _materialDirty = true;
        return;
    }
    _customMatarial = kCustomMaterial;
    if (material->HasProperty("_Stencil") || material->HasProperty("_ClipBox"))
        _customMatarial += kCustomMaterialClips;
    _material = material;
    if (Orvel::MeshRenderer* renderer = meshRenderer_.Get()) renderer->SetSharedMaterial(material);
    if (_texture) material->SetMainTexture(_texture->nativeTexture());
}

void NGraphics::SetSortingOrder(int32_t order) {
    if (Orvel::MeshRenderer* renderer = meshRenderer_.Get()) renderer->SetSortingOrder(order);
}

void NGraphics::ChangeAlpha(float alpha, bool rebuildPending) {
    _alpha = alpha;
    // The pending rebuild applies the stored factor itself in UpdateMeshNow.
    if (rebuildPending) return;
    Orvel::Mesh* mesh = mesh_.Get();
    if (!mesh || mesh->vertexCount() == 0) return;
    // Goes through the same 8-bit steps as a rebuild, so the default quad gets equal alphas either
    // way: colour alpha 1 at factor 0.5 becomes 127 / 255, about 0.498.
    const float a = ScaleAlpha(ToColor32(_color).a, alpha) / 255.0f;
    std::vector<Color> colors = mesh->colors();
    for (Color& c : colors) c.a = a;
    mesh->SetColors(std::move(colors));
}

void NGraphics::Update() {
    if (_meshDirty) UpdateMeshNow();
    if (_materialDirty) UpdateMaterial();
}

void NGraphics::UpdateMaterial() {
    _materialDirty = false;
    if (_customMatarial == 0)
        _material = _manager ? _manager->GetMaterial(_materialFlags, blendMode, 0) : nullptr;
    Orvel::MeshRenderer* renderer = meshRenderer_.Get();
    if (renderer && renderer->sharedMaterial() != _material.Get())
        renderer->SetSharedMaterial(_material.Get());
}

void NGraphics::UpdateMeshNow() {
    // Cleared before the factory runs, so a mark set while it fills the buffer survives for the
    // next Update.
    _meshDirty = false;
    Orvel::Mesh* mesh = mesh_.Get();
    if (!mesh) return;
    if (!_texture || !_meshFactory) {
        if (mesh->vertexCount() > 0) mesh->Clear();
        return;
    }
    std::unique_ptr<VertexBuffer> vb = VertexBuffer::Begin();
    // A pooled buffer still holds the rectangles, size and colour of its last user, so all four
    // are set on each rebuild.
    vb->contentRect = _contentRect;
    vb->uvRect = _texture->uvRect;
    vb->textureSize = {static_cast<float>(_texture->width()),
                       static_cast<float>(_texture->height())};
    vb->vertexColor = ToColor32(_color);
    _meshFactory->OnPopulateMesh(*vb);
    if (vb->vertices.empty()) {
        if (mesh->vertexCount() > 0) mesh->Clear();
    } else {
        // The factor is applied after the factory, which therefore writes its colours without
        // regard to _alpha.
        if (_alpha != 1)
            for (Color32& c : vb->colors) c.a = ScaleAlpha(c.a, _alpha);
        Upload(*vb);
    }
    VertexBuffer::End(std::move(vb));
}

void NGraphics::Upload(const VertexBuffer& vb) {
    Orvel::Mesh* mesh = mesh_.Get();
    std::vector<Color> colors;
    colors.reserve(vb.colors.size());
    for (Color32 c : vb.colors) colors.push_back(ToColor(c));
    // Old geometry goes first, so a smaller mesh keeps no leftovers; triangles come last because
    // they index the new vertices.
    mesh->Clear();
    mesh->SetVertices(vb.vertices);
    mesh->SetUV(vb.uvs);
    mesh->SetColors(std::move(colors));
    mesh->SetTriangles(vb.triangles, 0);
}

void NGraphics::OnPopulateMesh(VertexBuffer& vb) {
    vb.AddQuad(vb.contentRect, vb.vertexColor, vb.uvRect);
    vb.AddTriangles(0);
}

}  // namespace MapUI
