/*
 * Maps a sprite's rectangle to a pixel region and a UV rectangle, and hands out material managers
 * by shader name. Both constructors go through Build; manager requests climb to the root, so only
 * a root ever fills the manager map.
 */
#include "mapui/NTexture.h"

#include <stdexcept>
#include <utility>

#include "mapui/MaterialManager.h"
#include "mapui/ShaderConfig.h"

namespace MapUI {

NTexture::NTexture(Orvel::Sprite* sprite) {
    Build(sprite);
}

NTexture::NTexture(std::shared_ptr<NTexture> root, Orvel::Sprite* sprite) : _root(std::move(root)) {
    Build(sprite);
}

// Defined here, where MaterialManager is a complete type, as the map's unique_ptr needs to delete
// it.
NTexture::~NTexture() = default;

void NTexture::Build(Orvel::Sprite* sprite) {
    if (Orvel::IsNull(sprite)) throw std::invalid_argument("NTexture: the sprite is missing");
    Orvel::Texture2D* texture = sprite->texture().Get();
    if (!texture) throw std::invalid_argument("NTexture: the sprite's texture is missing");
    const Orvel::Rect r = sprite->rect();
    const auto w = static_cast<float>(texture->width());
    const auto h = static_cast<float>(texture->height());
    // Flips y to count from the top: a 64x32 sprite at (64, 32) in a 256x128 texture gets region y
    // 128 - 64 = 64, and uvRect (0.25, 0.25, 0.25, 0.25).
    _region = {r.x, h - (r.y + r.height), r.width, r.height};
    _nativeTexture = texture;
    _originalSize = {r.width, r.height};
    uvRect = {r.x / w, 1 - (_region.y + r.height) / h, r.width / w, r.height / h};
}

MaterialManager* NTexture::GetMaterialManager(std::string_view shaderName) {
    if (_root) return _root->GetMaterialManager(shaderName);
    if (!_materialManagers)
        _materialManagers = std::make_unique<
            std::map<std::string, std::unique_ptr<MaterialManager>, std::less<>>>();
    auto it = _materialManagers->find(shaderName);
    if (it != _materialManagers->end()) return it->second.get();
    auto manager = std::make_unique<MaterialManager>(this, ShaderConfig::GetShader(shaderName));
    MaterialManager* made = manager.get();
    _materialManagers->emplace(std::string(shaderName), std::move(manager));
    return made;
}

void NTexture::DestroyMaterials() {
    if (_root || !_materialManagers) return;
    // The managers themselves stay in the map, so pointers to them that images hold remain valid.
    for (auto& [name, manager] : *_materialManagers) manager->DestroyMaterials();
}

}  // namespace MapUI
