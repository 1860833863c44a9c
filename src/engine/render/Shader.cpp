#include "engine/render/Shader.h"

#include <map>
#include <string>

namespace Orvel {

namespace {

std::map<std::string, Ref<Texture2D>, std::less<>>& GlobalTextures() {
    static std::map<std::string, Ref<Texture2D>, std::less<>> textures;
    return textures;
}

}  // namespace

void Shader::SetGlobalTexture(std::string_view name, Texture2D* texture) {
    auto& textures = GlobalTextures();
    auto it = textures.find(name);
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
