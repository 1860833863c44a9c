/*
 * Works out glyph quad padding and keeps one derived material for each pair of source material and
 * target material or atlas page. A request looks the pair up and copies the source only on a miss;
 * holders then count their references, and the release that leaves none destroys the copy. Both
 * maps of the cache describe the same materials, so an entry is added to or removed from them
 * together.
 */
#include "engine/text/SdfMaterials.h"

#include <map>
#include <string>
#include <utility>

#include "engine/text/SdfFontAsset.h"

namespace Orvel {
namespace {

// A derived material is known by the two objects it came from: the source
// material and the target material or atlas page. Instance ids are never
// reused, so a key never names a different pair later.
using Key = std::pair<int32_t, int32_t>;

struct Cached {
    Ref<Material> material;
    // Starts at 0: making or fetching a material does not count as holding it.
    int32_t references = 0;
};

// byPair serves requests for a material; byMaterial leads from a material back to its pair for
// reference counting.
struct Cache {
    std::map<Key, Cached> byPair;
    std::map<int32_t, Key> byMaterial;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// The id of a destroyed material can no longer be asked for, so its byMaterial entry is found by
// scanning for the pair.
Material* Find(Cache& cache, const Key& key) {
    auto it = cache.byPair.find(key);
    if (it == cache.byPair.end()) return nullptr;
    if (Material* material = it->second.material.Get()) return material;
    // Destroyed from outside (an engine reset): forget it and make it anew.
    for (auto m = cache.byMaterial.begin(); m != cache.byMaterial.end(); ++m)
        if (m->second == key) {
            cache.byMaterial.erase(m);
            break;
        }
    cache.byPair.erase(it);
    return nullptr;
}

Material* Remember(Cache& cache, const Key& key, Material* material) {
    cache.byPair[key] = Cached{material, 0};
    cache.byMaterial[material->GetInstanceID()] = key;
    return material;
}

// A property the target lacks is not written, so the copy keeps the source's value for it.
void CopyAtlas(Material& to, const Material& from) {
    to.SetMainTexture(from.mainTexture());
    for (const char* property :
         {SdfMaterials::kGradientScaleProperty, SdfMaterials::kTextureWidthProperty,
          SdfMaterials::kTextureHeightProperty})
        if (from.HasProperty(property)) to.SetFloat(property, from.GetFloat(property));
}

// Null for a material that is not in the cache, which is how the reference functions ignore
// foreign ones. The pointer holds until the entry is erased.
Cached* Entry(const Material* material) {
    if (IsNull(material)) return nullptr;
    Cache& cache = TheCache();
    auto key = cache.byMaterial.find(material->GetInstanceID());
    if (key == cache.byMaterial.end()) return nullptr;
    auto it = cache.byPair.find(key->second);
    return it == cache.byPair.end() ? nullptr : &it->second;
}

}  // namespace

float SdfMaterials::GetPadding(const Material* material, bool enableExtraPadding, bool isBold) {
    if (IsNull(material)) return 0;
    float padding = material->GetFloat(kGradientScaleProperty);
    // Bold scales the spread before the extra texel is added: a spread of 8 gives 10 for bold and
    // 11 with both.
    if (isBold) padding *= 1.25f;
    if (enableExtraPadding) padding += 1;
    return padding;
}

Material* SdfMaterials::GetFallbackMaterial(Material* sourceMaterial, Material* targetMaterial) {
    if (IsNull(sourceMaterial) || IsNull(targetMaterial)) return nullptr;
    // No copy is needed here. The target itself is returned and not cached, so references to it
    // are not counted.
    if (sourceMaterial == targetMaterial) return targetMaterial;
    Cache& cache = TheCache();
    const Key key{sourceMaterial->GetInstanceID(), targetMaterial->GetInstanceID()};
    if (Material* found = Find(cache, key)) return found;
    Material* made = Material::Create(*sourceMaterial);
    made->SetName(targetMaterial->GetName() + " (" + sourceMaterial->GetName() + ")");
    CopyAtlas(*made, *targetMaterial);
    return Remember(cache, key, made);
}

Material* SdfMaterials::GetFallbackMaterial(SdfFontAsset* fontAsset, Material* sourceMaterial,
                                            int32_t atlasIndex) {
    // The negative check must come before the cast, which would turn -1 into a huge index.
    if (IsNull(fontAsset) || IsNull(sourceMaterial) || atlasIndex < 0 ||
        static_cast<size_t>(atlasIndex) >= fontAsset->atlasTextures.size())
        return nullptr;
    Texture2D* page = fontAsset->atlasTextures[static_cast<size_t>(atlasIndex)];
    if (IsNull(page)) return nullptr;
    Cache& cache = TheCache();
    const Key key{sourceMaterial->GetInstanceID(), page->GetInstanceID()};
    if (Material* found = Find(cache, key)) return found;
    Material* made = Material::Create(*sourceMaterial);
    made->SetName(sourceMaterial->GetName() + " Atlas " + std::to_string(atlasIndex));
    // Only the texture changes; atlas size and spread stay those of the source material.
    made->SetMainTexture(page);
    return Remember(cache, key, made);
}

void SdfMaterials::AddFallbackMaterialReference(Material* material) {
    if (Cached* entry = Entry(material)) ++entry->references;
}

void SdfMaterials::ReleaseFallbackMaterial(Material* material) {
    Cached* entry = Entry(material);
    if (!entry) return;
    // A release at count 1 destroys the material, and so does one at count 0, where no reference
    // was ever taken.
    if (--entry->references > 0) return;
    Cache& cache = TheCache();
    auto key = cache.byMaterial.find(material->GetInstanceID());
    // The pair is read from the byMaterial entry, so that entry goes second. From here on the
    // pointer from Entry is dangling.
    cache.byPair.erase(key->second);
    cache.byMaterial.erase(key);
    Object::Destroy(material);
}

int32_t SdfMaterials::FallbackMaterialReferenceCount(const Material* material) {
    const Cached* entry = Entry(material);
    return entry ? entry->references : -1;
}

}  // namespace Orvel
