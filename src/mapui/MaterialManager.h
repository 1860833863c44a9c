#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Material.h"
#include "engine/Object.h"
#include "mapui/BlendMode.h"

namespace Orvel {
class Shader;
}

namespace MapUI {

class NTexture;

// The materials of one root texture and one shader, keyed by keyword flags,
// blend mode and group. An entry not used in the last two frames is reused
// for another group or blend mode instead of making a new material. Owned by
// the root wrapper; the materials it makes are the engine's objects, released
// by DestroyMaterials when the widget layer goes.
class MaterialManager {
public:
    struct MaterialRef {
        Orvel::Ref<Orvel::Material> material;
        int32_t frame = 0;  // frame number of its last use
        BlendMode blendMode = BlendMode::Normal;
        uint32_t group = 0;
    };

    // Keywords of flag bits 0 to 5 (bit 2 has none); extra keywords take bits
    // 6 and up.
    static constexpr std::array<const char*, 6> internalKeywords = {
        "CLIPPED", "SOFT_CLIPPED", nullptr, "ALPHA_MASK", "GRAYED", "COLOR_FILTER"};
    // The flag bit of premultiplied-alpha blend modes.
    static constexpr int32_t kPremultipliedFlag = 32;

    // texture: the root wrapper; shader: never null.
    MaterialManager(NTexture* texture, Orvel::Shader* shader);
    ~MaterialManager();
    MaterialManager(const MaterialManager&) = delete;
    MaterialManager& operator=(const MaterialManager&) = delete;

    Orvel::Material* GetMaterial(int32_t flags, BlendMode blendMode, uint32_t group);
    int32_t GetFlagsByKeywords(const std::vector<std::string>& keywords);
    // Destroys every material made here (at the end of the frame) and forgets
    // them. Not from a destructor: the engine may be tearing down.
    void DestroyMaterials();

    Orvel::Shader* shader() const { return _shader; }

private:
    Orvel::Material* CreateMaterial(int32_t flags);
    Orvel::Material* Refreshed(MaterialRef& entry, int32_t frame) const;

    NTexture* _texture;
    Orvel::Shader* _shader;
    std::unique_ptr<std::vector<std::string>> _addKeywords;
    std::map<int32_t, std::vector<MaterialRef>> _materials;
    bool _combineTexture = false;
};

}  // namespace MapUI
