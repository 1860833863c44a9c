/*
 * Hands out materials for one texture and shader, reusing them where possible. They are kept in
 * lists by keyword flags; within a list, GetMaterial prefers an entry of the same group and blend
 * mode, then one that has fallen idle, and creates a new one last. Flags for additional keywords
 * come from GetFlagsByKeywords and have meaning only within the same manager, whose keyword list
 * CreateMaterial uses to turn bits back into names.
 */
#include "mapui/MaterialManager.h"

#include <stdexcept>

#include "engine/Time.h"
#include "engine/render/Shader.h"
#include "mapui/BlendModeUtils.h"
#include "mapui/NTexture.h"

namespace MapUI {

MaterialManager::MaterialManager(NTexture* texture, Orvel::Shader* shader)
    : _texture(texture), _shader(shader) {
    if (!texture || !shader)
        throw std::invalid_argument("MaterialManager: a texture and a shader are required");
    _combineTexture = texture->alphaTexture() != nullptr;
}

MaterialManager::~MaterialManager() = default;

void MaterialManager::DestroyMaterials() {
    for (auto& [flags, entries] : _materials)
        for (MaterialRef& entry : entries) Orvel::Object::Destroy(entry.material.Get());
    _materials.clear();
}

// The new frame stamp keeps the entry from being taken as idle in this frame and the next.
Orvel::Material* MaterialManager::Refreshed(MaterialRef& entry, int32_t frame) const {
    entry.frame = frame;
    Orvel::Material* material = entry.material.Get();
    if (_combineTexture && material) material->SetTexture("_AlphaTex", _texture->alphaTexture());
    return material;
}

Orvel::Material* MaterialManager::GetMaterial(int32_t flags, BlendMode blendMode, uint32_t group) {
    // The flag selects a different list, so premultiplied modes other than Normal do not share
    // materials with the rest.
    if (blendMode != BlendMode::Normal && BlendModeUtils::Get(blendMode).pma)
        flags |= kPremultipliedFlag;
    const int32_t frame = Orvel::Time::frameCount();
    std::vector<MaterialRef>& entries = _materials[flags];
    MaterialRef* idle = nullptr;
    for (MaterialRef& entry : entries) {
        // A material destroyed from outside is no longer one to hand out.
        if (entry.material.IsNull()) {
            if (!idle) idle = &entry;
            continue;
        }
        if (entry.group == group && entry.blendMode == blendMode) return Refreshed(entry, frame);
        // Idle means not handed out in this frame or the one before: in frame 10, an entry last
        // used in frame 8 qualifies and one from frame 9 does not. The loop goes on after finding
        // one, since an exact match further on still wins.
        if (!idle && entry.frame != frame && entry.frame != frame - 1) idle = &entry;
    }
    if (!idle) {
        // A new entry is recorded as Normal, so the comparison below applies any other blend mode
        // to it.
        entries.push_back(MaterialRef{CreateMaterial(flags), frame, BlendMode::Normal, group});
        idle = &entries.back();
    } else if (idle->material.IsNull()) {
        *idle = MaterialRef{CreateMaterial(flags), frame, BlendMode::Normal, group};
    } else if (_combineTexture) {
        idle->material->SetTexture("_AlphaTex", _texture->alphaTexture());
    }
    if (idle->blendMode != blendMode) {
        BlendModeUtils::Apply(idle->material.Get(), blendMode);
        idle->blendMode = blendMode;
    }
    idle->group = group;
    idle->frame = frame;
    return idle->material.Get();
}

Orvel::Material* MaterialManager::CreateMaterial(int32_t flags) {
    Orvel::Material* material = Orvel::Material::Create(_shader->name(), _shader->name());
    material->SetMainTexture(_texture->nativeTexture());
    if (Orvel::Texture2D* alpha = _texture->alphaTexture()) {
        material->EnableKeyword("COMBINED");
        material->SetTexture("_AlphaTex", alpha);
    }
    for (size_t bit = 0; bit < internalKeywords.size(); ++bit)
        if ((flags & (1 << bit)) != 0 && internalKeywords[bit])
            material->EnableKeyword(internalKeywords[bit]);
    if (_addKeywords) {
        // Additional keywords start at bit 6, so index 0 is value 64 and index 24 is bit 30, the
        // last one used.
        for (size_t i = 0; i < _addKeywords->size() && 6 + i < 31; ++i)
            if ((flags & (1 << (6 + i))) != 0) material->EnableKeyword((*_addKeywords)[i]);
    }
    return material;
}

// A keyword gets its index when first seen and keeps it, as the list only grows here. On an empty
// list, "A" and "B" give 64 | 128 = 192, and a later call with "B" alone gives 128. Repeats set
// the same bit again.
int32_t MaterialManager::GetFlagsByKeywords(const std::vector<std::string>& keywords) {
    if (!_addKeywords) _addKeywords = std::make_unique<std::vector<std::string>>();
    int32_t flags = 0;
    for (const std::string& keyword : keywords) {
        if (keyword.empty()) continue;
        size_t index = 0;
        while (index < _addKeywords->size() && (*_addKeywords)[index] != keyword) ++index;
        if (index == _addKeywords->size()) _addKeywords->push_back(keyword);
        // Bits above 30 would leave the flags' range; such keywords stay off.
        if (6 + index < 31) flags |= 1 << (6 + index);
    }
    return flags;
}

}  // namespace MapUI
