/*
 * Builds materials, hands them to the World for ownership and keeps their properties in one
 * name-keyed table per value kind. Property reads and writes go through the shared Lookup and
 * Store helpers. Shader passes are held as a list of names plus a separate set of disabled names,
 * and a pass counts as enabled only when both agree.
 */
#include "engine/Material.h"

#include "engine/NamedValues.h"
#include "engine/World.h"

namespace Orvel {

namespace {

using detail::Lookup;
using detail::Store;

// Ownership moves into the World, so the pointer returned to the caller must not be deleted.
Material* Adopted(std::unique_ptr<Material> material) {
    return static_cast<Material*>(World::Get().Adopt(std::move(material)));
}

}  // namespace

Material* Material::Create(std::string shaderName, std::string name) {
    // The constructor is private, so std::make_unique could not reach it.
    return Adopted(std::unique_ptr<Material>(new Material(std::move(shaderName), std::move(name))));
}

Material* Material::Create(const Material& source) {
    return Adopted(std::unique_ptr<Material>(new Material(source)));
}

Material::Material(std::string shaderName, std::string name)
    : Object(std::move(name)), shaderName_(std::move(shaderName)) {}

// Only the name goes to the base, not the source object itself. A member added to the class must
// be listed here too, or copies would silently start with its default.
Material::Material(const Material& source)
    : Object(source.GetName()),
      shaderName_(source.shaderName_),
      floats_(source.floats_),
      vectors_(source.vectors_),
      colors_(source.colors_),
      textures_(source.textures_),
      keywords_(source.keywords_),
      passes_(source.passes_),
      disabledPasses_(source.disabledPasses_) {}

// The tables are independent, so one name may hold, say, a float and a colour at once.
bool Material::HasProperty(std::string_view name) const {
    return floats_.contains(name) || vectors_.contains(name) || colors_.contains(name) ||
           textures_.contains(name);
}

float Material::GetFloat(std::string_view name) const {
    return Lookup(floats_, name);
}

void Material::SetFloat(std::string_view name, float value) {
    Store(floats_, name, value);
}

Vector4 Material::GetVector(std::string_view name) const {
    return Lookup(vectors_, name);
}

void Material::SetVector(std::string_view name, Vector4 value) {
    Store(vectors_, name, value);
}

Color Material::GetColor(std::string_view name) const {
    return Lookup(colors_, name);
}

void Material::SetColor(std::string_view name, Color value) {
    Store(colors_, name, value);
}

Texture2D* Material::GetTexture(std::string_view name) const {
    return Lookup(textures_, name).Get();
}

void Material::SetTexture(std::string_view name, Texture2D* texture) {
    Store(textures_, name, Ref<Texture2D>(texture));
}

void Material::EnableKeyword(std::string_view keyword) {
    if (!keywords_.contains(keyword)) keywords_.emplace(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    // The transparent comparator lets find take the view without building a string; a keyword that
    // is not on is left alone.
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return keywords_.contains(keyword);
}

void Material::SetShaderPasses(std::vector<std::string> passes) {
    passes_ = std::move(passes);
}

int32_t Material::FindPass(std::string_view pass) const {
    // Names match exactly, and the first of any duplicates wins.
    for (size_t i = 0; i < passes_.size(); ++i)
        if (passes_[i] == pass) return static_cast<int32_t>(i);
    return -1;
}

bool Material::GetShaderPassEnabled(std::string_view pass) const {
    return FindPass(pass) >= 0 && !disabledPasses_.contains(pass);
}

void Material::SetShaderPassEnabled(std::string_view pass, bool enabled) {
    // Only disabled names are stored. Disabling "DepthPre" before the shader lists it makes
    // GetShaderPassEnabled answer false both before and after SetShaderPasses adds it, until it is
    // enabled again.
    auto it = disabledPasses_.find(pass);
    if (enabled && it != disabledPasses_.end()) disabledPasses_.erase(it);
    if (!enabled && it == disabledPasses_.end()) disabledPasses_.emplace(pass);
}

}  // namespace Orvel
