/*
 * Keeps process-wide tables that map names to shaders, property numbers and global textures. Each
 * table is a function-local static, built on first use. Registering a shader only records its
 * name; the lookup that follows makes the object, so both routes end in the same instance.
 */
#include "engine/render/Shader.h"

#include <map>
#include <memory>
#include <string>

namespace Orvel {

namespace {

std::map<std::string, Ref<Texture2D>, std::less<>>& GlobalTextures() {
    static std::map<std::string, Ref<Texture2D>, std::less<>> textures;
    return textures;
}

// The shaders the engine's content always carries: the default UI shader and
// the map widgets' sprite shader.
constexpr const char* kBuiltInShaders[] = {Shader::kUIDefault, "ZENDRI/UI/MapUI"};

// Shaders are never removed, so the pointers handed out stay valid.
struct ShaderRegistry {
    // A null value marks a name that is known but whose object has not been asked for yet; Find
    // fills it in.
    std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders;
    std::map<std::string, int32_t, std::less<>> propertyIds;
};

ShaderRegistry& Registry() {
    // The built-in names go in while the static is initialised, so no lookup can run before they
    // are there.
    static ShaderRegistry registry = [] {
        ShaderRegistry made;
        for (const char* name : kBuiltInShaders) made.shaders.emplace(name, nullptr);
        return made;
    }();
    return registry;
}

}  // namespace

Shader* Shader::Find(std::string_view name) {
    auto& shaders = Registry().shaders;
    auto it = shaders.find(name);
    if (it == shaders.end()) return nullptr;
    // Later calls return this same object, so a shader's pointer can stand for its identity.
    if (!it->second) it->second.reset(new Shader(it->first));
    return it->second.get();
}

Shader* Shader::Register(std::string_view name) {
    auto& shaders = Registry().shaders;
    if (shaders.find(name) == shaders.end()) shaders.emplace(std::string(name), nullptr);
    return Find(name);
}

int32_t Shader::PropertyToID(std::string_view name) {
    auto& ids = Registry().propertyIds;
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    // Ids follow the table's size: the first name gets 1, the second 2. They stay unique because
    // entries are not removed.
    const auto id = static_cast<int32_t>(ids.size()) + 1;
    ids.emplace(std::string(name), id);
    return id;
}

void Shader::SetGlobalTexture(std::string_view name, Texture2D* texture) {
    auto& textures = GlobalTextures();
    auto it = textures.find(name);
    // Clearing a name that was never set does nothing.
    if (IsNull(texture)) {
        if (it != textures.end()) textures.erase(it);
        return;
    }
    if (it == textures.end())
        textures.emplace(std::string(name), texture);
    else
        it->second = texture;
}

Texture2D* Shader::GetGlobalTexture(std::string_view name) {
    auto& textures = GlobalTextures();
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second.Get();
}

}  // namespace Orvel
