#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace MapUI {

class MaterialManager;

// The region of one sprite in its texture, in pixels and in UV space. All
// wrappers of sprites on one texture share a root wrapper (the first such
// sprite's), which owns that texture's materials, so every image on one
// atlas draws with one material. Held by shared pointer: the widget layer's
// caches own them, images keep the ones they show.
class NTexture {
public:
    // A wrapper of the sprite that is its own root. Throws
    // std::invalid_argument for a null or destroyed sprite or texture.
    explicit NTexture(Orvel::Sprite* sprite);
    // A wrapper of the sprite under the root (null: its own root).
    NTexture(std::shared_ptr<NTexture> root, Orvel::Sprite* sprite);
    ~NTexture();
    NTexture(const NTexture&) = delete;
    NTexture& operator=(const NTexture&) = delete;

    // The region in UV space (0..1, y up).
    Orvel::Rect uvRect;

    // The region's pixel size, truncated to whole numbers.
    int32_t width() const { return static_cast<int32_t>(_region.width); }
    int32_t height() const { return static_cast<int32_t>(_region.height); }
    // The root's texture; null once it was destroyed.
    Orvel::Texture2D* nativeTexture() const { return root()->_nativeTexture.Get(); }
    // A separate alpha texture; the map's textures carry alpha in place.
    Orvel::Texture2D* alphaTexture() const { return nullptr; }
    NTexture* root() const { return _root ? _root.get() : const_cast<NTexture*>(this); }
    // The region in texture pixels, y measured from the texture's top.
    Orvel::Rect region() const { return _region; }
    Orvel::Vector2 originalSize() const { return _originalSize; }

    // The root's material manager for the shader name, made on first use.
    MaterialManager* GetMaterialManager(std::string_view shaderName);
    // The root's materials are destroyed (see MaterialManager).
    void DestroyMaterials();
    // A wrapper's region keeps the size recorded at construction.
    Orvel::Rect GetDrawRect(Orvel::Rect drawRect) const { return drawRect; }

private:
    void Build(Orvel::Sprite* sprite);

    Orvel::Ref<Orvel::Texture2D> _nativeTexture;
    Orvel::Rect _region;
    Orvel::Vector2 _originalSize;
    // Null for a root (the root is the wrapper itself).
    std::shared_ptr<NTexture> _root;
    std::unique_ptr<std::map<std::string, std::unique_ptr<MaterialManager>, std::less<>>>
        _materialManagers;
};

}  // namespace MapUI
