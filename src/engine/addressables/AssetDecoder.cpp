/*
 * Turns one entry of an open bundle archive into engine objects, or into scene text. Decode
 * chooses a decoder from the catalogue type, the requested type and the sub-name, while Provides
 * answers beforehand whether such a request can be met, so the two have to change together. The
 * decoders read through an EntryReader, which reports bad content by throwing
 * std::invalid_argument with the entry's name. Objects are recorded in DecodedAsset::owned as they
 * are made, and that list is what Decode destroys when a later step throws.
 */
#include "engine/addressables/AssetDecoder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "engine/DataAsset.h"
#include "engine/GameObject.h"
#include "engine/ImageConversion.h"
#include "engine/JsonValue.h"
#include "engine/Material.h"
#include "engine/RenderPipelineAsset.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "engine/addressables/ResourceLocation.h"
#include "engine/addressables/SpriteList.h"
#include "engine/render/Mesh.h"
#include "engine/text/SdfAssetFile.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfSettings.h"

namespace Orvel::AddressableAssets {
namespace {

using nlohmann::json;

// Holds references only, so the bundle and the entry name must outlive it. Decode and ReadTemplate
// build it on the stack around their own arguments.
struct EntryReader {
    const ZipReader& bundle;
    const std::string& entry;

    // Never returns, which is why callers go on to use a value right after checking it, with no
    // else branch.
    [[noreturn]] void Bad(const std::string& what) const {
        throw std::invalid_argument("bundle entry '" + entry + "': " + what);
    }
    // The name may differ from the entry, as with an atlas's ".json" list or a data asset's ".bin"
    // companion; the error still starts with the main entry. A ZipError becomes
    // std::invalid_argument here, so callers see one kind of error for a missing and an unreadable
    // file.
    std::vector<uint8_t> Bytes(const std::string& name) const {
        auto index = bundle.Find(name);
        if (!index) Bad("'" + name + "' is not in the bundle");
        try {
            return bundle.Read(*index, AssetDecoder::kMaxEntrySize);
        } catch (const ZipError& e) {
            Bad(std::string("cannot be read: ") + e.what());
        }
    }
    std::string Text(const std::string& name) const {
        auto bytes = Bytes(name);
        return {bytes.begin(), bytes.end()};
    }
};

// "a/b/hero.prefab.json" -> "hero".
std::string AssetName(const std::string& entry) {
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
    std::string name = entry.substr(entry.rfind('/') + 1);
    // Cuts at the first dot, not the last: "hero.v2.json" also becomes "hero". A name without a
    // dot stays whole.
    return name.substr(0, name.find('.'));
}

// Records a new object in out.owned and hands the same pointer back, so creation and registration
// fit in one expression. Wrap each Create call in it before any step that can throw; otherwise the
// clean-up in Decode can't find the object.
template <class T>
T* Keep(DecodedAsset& out, T* obj) {
    out.owned.emplace_back(obj);
    return obj;
}

Texture2D* DecodeTexture(const EntryReader& in, DecodedAsset& out) {
    auto bytes = in.Bytes(in.entry);
    // The 1 by 1 size is only a start; the picture is loaded into this texture next. The bytes are
    // read first, so a missing entry fails before a texture exists.
    Texture2D* texture = Keep(out, Texture2D::Create(1, 1, AssetName(in.entry)));
    if (!ImageConversion::LoadImage(*texture, bytes)) in.Bad("is not a valid PNG picture");
    return texture;
}

// The rectangle spans the full picture, so a 64 by 32 texture gives {0, 0, 64, 32}. The texture
// must already hold its picture, because its size is read here.
Sprite* WholeSprite(Texture2D* texture, DecodedAsset& out) {
    Sprite* sprite = Keep(out, Sprite::Create(texture,
                                              Rect{0, 0, static_cast<float>(texture->width()),
                                                   static_cast<float>(texture->height())},
                                              Vector2{0.5f, 0.5f}));
    sprite->SetName(texture->GetName());
    return sprite;
}

// Looks the sprite up in the list stored beside the picture, "<entry>.json", and decodes the
// picture only once the name is found. An unknown name therefore fails without creating a texture.
// If the list holds a name twice, the first one wins. Each call makes its own texture, and both
// texture and sprite end up in out.owned.
Sprite* AtlasSprite(const EntryReader& in, const std::string& subName, DecodedAsset& out) {
    const std::string text = in.Text(in.entry + ".json");
    std::vector<SpriteListEntry> list;
    try {
        list = ParseSpriteList(text);
    } catch (const std::invalid_argument& e) {
        in.Bad(e.what());
    }
    for (const SpriteListEntry& s : list) {
        if (s.name != subName) continue;
        Texture2D* texture = DecodeTexture(in, out);
        Sprite* sprite = Keep(out, Sprite::Create(texture, s.rect, Vector2{0.5f, 0.5f}));
        sprite->SetName(subName);
        sprite->SetPacked(true);  // its texture is the atlas page
        // An entry without vertices keeps the geometry that Sprite::Create gave it.
        if (!s.vertices.empty()) sprite->OverrideGeometry(s.vertices, s.triangles);
        return sprite;
    }
    in.Bad("the atlas has no sprite '" + subName + "'");
}

Vector4 Vector(const EntryReader& in, const json& v) {
    if (!v.is_array() || v.size() != 4) in.Bad("a material vector or colour is not 4 numbers");
    float c[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!v[i].is_number()) in.Bad("a material vector or colour is not 4 numbers");
        c[i] = v[i].get<float>();
    }
    return {c[0], c[1], c[2], c[3]};
}

// Null means the key is absent, which callers treat as nothing to set; a key holding JSON null is
// an error instead. The pointer leads into root and is valid only while root lives.
const json* Table(const EntryReader& in, const json& root, const char* key) {
    auto it = root.find(key);
    if (it == root.end()) return nullptr;
    if (!it->is_object()) in.Bad(std::string("material \"") + key + "\" is not an object");
    return &*it;
}

// An absent key and an empty list both give an empty result. Empty strings are refused.
std::vector<std::string> Names(const EntryReader& in, const json& root, const char* key) {
    std::vector<std::string> names;
    auto it = root.find(key);
    if (it == root.end()) return names;
    if (!it->is_array()) in.Bad(std::string("material \"") + key + "\" is not a list of names");
    for (const json& v : *it) {
        if (!v.is_string() || v.get_ref<const std::string&>().empty())
            in.Bad(std::string("material \"") + key + "\" holds something other than a name");
        names.push_back(v.get<std::string>());
    }
    return names;
}

// {"shader": "...", "floats": {name: n}, "vectors": {name: [4]}, "colors": {name: [4]},
//  "passes": [name, ...], "disabledPasses": [name, ...]}
Material* DecodeMaterial(const EntryReader& in, DecodedAsset& out) {
    // With exceptions turned off, malformed text comes back as a discarded value, so it fails
    // through Bad with the entry's name like other bad content.
    const json root = json::parse(in.Text(in.entry), nullptr, false);
    if (root.is_discarded() || !root.is_object()) in.Bad("is not a JSON object");
    auto shader = root.find("shader");
    if (shader == root.end() || !shader->is_string()) in.Bad("has no \"shader\" name");
    // Registered before its properties are read, since a bad float, vector or pass name further
    // down throws.
    Material* material =
        Keep(out, Material::Create(shader->get<std::string>(), AssetName(in.entry)));
    if (const json* floats = Table(in, root, "floats"))
        for (const auto& [name, v] : floats->items()) {
            if (!v.is_number()) in.Bad("material float '" + name + "' is not a number");
            material->SetFloat(name, v.get<float>());
        }
    if (const json* vectors = Table(in, root, "vectors"))
        for (const auto& [name, v] : vectors->items()) material->SetVector(name, Vector(in, v));
    if (const json* colors = Table(in, root, "colors"))
        for (const auto& [name, v] : colors->items()) {
            // Colours use the same four-number form as vectors, in the order r, g, b, a, and are
            // not clamped here.
            const Vector4 c = Vector(in, v);
            material->SetColor(name, Color{c.x, c.y, c.z, c.w});
        }
    // Also called when "passes" is absent, then with an empty list.
    material->SetShaderPasses(Names(in, root, "passes"));
    for (const auto& pass : Names(in, root, "disabledPasses"))
        material->SetShaderPassEnabled(pass, false);
    return material;
}

// {"renderScale": n}; the scale defaults to 1.
RenderPipelineAsset* DecodePipeline(const EntryReader& in, DecodedAsset& out) {
    const json root = json::parse(in.Text(in.entry), nullptr, false);
    if (root.is_discarded() || !root.is_object()) in.Bad("is not a JSON object");
    float scale = 1.0f;
    // Only an absent key keeps the default; a null or a string is refused.
    if (auto it = root.find("renderScale"); it != root.end()) {
        if (!it->is_number() || !(it->get<double>() > 0.0) || it->get<double>() > 8.0)
            in.Bad("has a \"renderScale\" that is not a number in (0, 8]");
        scale = it->get<float>();
    }
    return Keep(out, RenderPipelineAsset::Create(AssetName(in.entry), scale));
}

// The JSON entry, and its companion "<entry>.bin" when the bundle has one.
DataAsset* DecodeDataAsset(const EntryReader& in, DecodedAsset& out) {
    // The text is handed on unparsed. This local hides the json type alias inside the function.
    const std::string json = in.Text(in.entry);
    std::vector<uint8_t> companion;
    const std::string bin = in.entry + ".bin";
    // The companion is optional, so it is looked up first; Bytes would throw if it were missing.
    if (in.bundle.Find(bin)) companion = in.Bytes(bin);
    return Keep(out, DataAsset::Create(json, std::move(companion), AssetName(in.entry)));
}

// A flat list of numbers, N per element.
template <class T, size_t N>
std::vector<T> Groups(const EntryReader& in, const json& root, const char* key,
                      T (*make)(const std::array<float, N>&)) {
    // With N = 2, six numbers make three elements and five are refused. An absent key and an empty
    // list both give an empty result.
    std::vector<T> out;
    auto it = root.find(key);
    if (it == root.end()) return out;
    // The array test must come first, as the size and element checks only make sense on a list.
    const bool ok =
        it->is_array() && it->size() % N == 0 &&
        std::all_of(it->begin(), it->end(), [](const json& v) { return detail::IsFloatNumber(v); });
    if (!ok)
        in.Bad(std::string("mesh \"") + key + "\" is not a list of numbers, " + std::to_string(N) +
               " per vertex");
    out.reserve(it->size() / N);
    std::array<float, N> group;
    for (size_t i = 0; i < it->size(); i += N) {
        for (size_t k = 0; k < N; ++k) group[k] = (*it)[i + k].get<float>();
        out.push_back(make(group));
    }
    return out;
}

std::vector<int32_t> Indices(const EntryReader& in, const json& list) {
    std::vector<int32_t> indices;
    if (!list.is_array()) in.Bad("a mesh sub-mesh is not a list of vertex indices");
    indices.reserve(list.size());
    for (const json& v : list) {
        // Integers above the int64 range are caught too: 18446744073709551615 converts to -1 and
        // fails the test for negatives. Fractions such as 1.0 are refused because they are not
        // stored as integers.
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > INT32_MAX)
            in.Bad("a mesh sub-mesh holds something other than a vertex index");
        indices.push_back(static_cast<int32_t>(v.get<int64_t>()));
    }
    return indices;
}

// {"vertices": [x, y, z, ...], "uv": [u, v, ...], "uv2": [...], "colors": [r, g, b, a, ...],
//  "normals": [x, y, z, ...], "tangents": [x, y, z, w, ...], "subMeshes": [[i, ...], ...],
//  "indexFormat": "UInt16" | "UInt32", "dynamic": false}
Mesh* DecodeMesh(const EntryReader& in, DecodedAsset& out) {
    const json root = json::parse(in.Text(in.entry), nullptr, false);
    if (root.is_discarded() || !root.is_object()) in.Bad("is not a JSON object");
    Mesh* mesh = Keep(out, Mesh::Create(AssetName(in.entry)));
    if (auto it = root.find("indexFormat"); it != root.end()) {
        // A value that isn't a string equals neither name, so it is refused as well. The format is
        // set before any indices are handed over.
        if (*it == "UInt32")
            mesh->SetIndexFormat(Mesh::IndexFormat::UInt32);
        else if (*it != "UInt16")
            in.Bad("has an \"indexFormat\" other than \"UInt16\" or \"UInt32\"");
    }
    using A3 = std::array<float, 3>;
    using A2 = std::array<float, 2>;
    using A4 = std::array<float, 4>;
    mesh->SetVertices(Groups<Vector3, 3>(in, root, "vertices", [](const A3& g) {
        return Vector3{g[0], g[1], g[2]};
    }));
    auto v2 = [](const A2& g) { return Vector2{g[0], g[1]}; };
    mesh->SetUV(Groups<Vector2, 2>(in, root, "uv", v2));
    mesh->SetUV2(Groups<Vector2, 2>(in, root, "uv2", v2));
    mesh->SetColors(Groups<Color, 4>(in, root, "colors", [](const A4& g) {
        return Color{g[0], g[1], g[2], g[3]};
    }));
    mesh->SetNormals(Groups<Vector3, 3>(in, root, "normals", [](const A3& g) {
        return Vector3{g[0], g[1], g[2]};
    }));
    mesh->SetTangents(Groups<Vector4, 4>(in, root, "tangents", [](const A4& g) {
        return Vector4{g[0], g[1], g[2], g[3]};
    }));
    if (auto it = root.find("subMeshes"); it != root.end()) {
        if (!it->is_array()) in.Bad("mesh \"subMeshes\" is not a list");
        // The count is set first so that each index i below refers to an existing sub-mesh.
        mesh->SetSubMeshCount(static_cast<int32_t>(it->size()));
        for (size_t i = 0; i < it->size(); ++i)
            mesh->SetTriangles(Indices(in, (*it)[i]), static_cast<int32_t>(i));
    }
    if (auto it = root.find("dynamic"); it != root.end()) {
        if (!it->is_boolean()) in.Bad("mesh \"dynamic\" is not true or false");
        if (it->get<bool>()) mesh->MarkDynamic();
    }
    return mesh;
}

// A font or text settings with the fonts they name from the same bundle.
template <class Read>
Object* DecodeSdfAsset(const EntryReader& in, DecodedAsset& out, Read read) {
    // Collects the objects that read creates, including those made before it throws. They move to
    // out.owned only after read succeeds; until then the catch below is what destroys them.
    std::vector<Object*> made;
    // Lets read fetch other entries of the same bundle by name, such as the fonts a settings entry
    // refers to.
    auto bytes = [&in](const std::string& name) { return in.Bytes(name); };
    try {
        Object* result = read(in.entry, bytes, made);
        for (Object* obj : made) out.owned.emplace_back(obj);
        return result;
    } catch (...) {
        // The message already names the entry at fault (a font may name others).
        for (Object* obj : made) Object::Destroy(obj);
        throw;
    }
}

// Keeps the parsed tree in out.tree next to the object built from it. The object is created under
// the given parent.
GameObject* DecodeTemplate(const EntryReader& in, Transform* parent, DecodedAsset& out) {
    out.tree = ObjectTreeJson::Parse(in.Text(in.entry));
    return Keep(out, ObjectTreeJson::Instantiate(*out.tree, parent, false));
}

}  // namespace

// An empty requested type accepts whatever the entry naturally gives. An atlas yields a Sprite
// with a sub-name and a Texture2D without one, so asking for the atlas type itself is refused.
bool AssetDecoder::Provides(std::string_view type, std::string_view requested, bool hasSubName) {
    if (type == ResourceTypes::SpriteAtlas)
        return hasSubName ? requested.empty() || requested == ResourceTypes::Sprite
                          : requested.empty() || requested == ResourceTypes::Texture2D;
    // Only atlases have named parts.
    if (hasSubName) return false;
    if (type == ResourceTypes::Scene) return false;  // scenes load through LoadSceneAsync
    if (requested.empty() || requested == type) return true;
    const bool picture = type == ResourceTypes::Sprite || type == ResourceTypes::Texture2D;
    // Both kinds are stored as a plain picture, so either can be served as the other; Decode then
    // follows the requested type.
    return picture && (requested == ResourceTypes::Sprite || requested == ResourceTypes::Texture2D);
}

// Parses the tree without creating objects, so it needs no parent and leaves nothing to destroy.
std::shared_ptr<const ObjectTreeJson::Tree> AssetDecoder::ReadTemplate(const ZipReader& bundle,
                                                                       const std::string& entry) {
    const EntryReader in{bundle, entry};
    try {
        return ObjectTreeJson::Parse(in.Text(entry));
    } catch (const std::invalid_argument& e) {
        in.Bad(e.what());
    }
}

// Scenes and atlas sprites are settled by the entry's own type; the rest follow the requested
// type, or the entry's type if none is requested. For a Texture2D entry requested as Sprite,
// DecodeTexture makes the texture and WholeSprite wraps it: owned holds both and result is the
// sprite. For a scene only sceneJson is filled. On success the objects in owned stay alive and
// pass to the caller.
DecodedAsset AssetDecoder::Decode(const ZipReader& bundle, const std::string& entry,
                                  std::string_view type, std::string_view requested,
                                  const std::string& subName, Transform* templateParent) {
    const EntryReader in{bundle, entry};
    DecodedAsset out;
    try {
        const std::string_view want = requested.empty() ? type : requested;
        if (type == ResourceTypes::Scene) {
            out.sceneJson = in.Text(entry);
        } else if (type == ResourceTypes::SpriteAtlas && !subName.empty()) {
            out.result = AtlasSprite(in, subName, out);
        } else if (want == ResourceTypes::SpriteAtlas || want == ResourceTypes::Texture2D) {
            // An atlas asked for without a sub-name or type arrives here and gives its whole page
            // as a texture.
            out.result = DecodeTexture(in, out);
        } else if (want == ResourceTypes::Sprite) {
            out.result = WholeSprite(DecodeTexture(in, out), out);
        } else if (want == ResourceTypes::TextAsset) {
            // The span only borrows these bytes, so they need a name that lives through the Create
            // call.
            auto bytes = in.Bytes(entry);
            out.result =
                Keep(out, TextAsset::Create(std::span<const uint8_t>(bytes), AssetName(entry)));
        } else if (want == ResourceTypes::Material) {
            out.result = DecodeMaterial(in, out);
        } else if (want == ResourceTypes::RenderPipelineAsset) {
            out.result = DecodePipeline(in, out);
        } else if (want == ResourceTypes::DataAsset) {
            out.result = DecodeDataAsset(in, out);
        } else if (want == ResourceTypes::Mesh) {
            out.result = DecodeMesh(in, out);
        } else if (want == ResourceTypes::SdfFontAsset) {
            out.result = DecodeSdfAsset(in, out, SdfAssetFile::ReadFont);
        } else if (want == ResourceTypes::SdfSettings) {
            out.result = DecodeSdfAsset(in, out, SdfAssetFile::ReadSettings);
        } else if (want == ResourceTypes::GameObject) {
            out.result = DecodeTemplate(in, templateParent, out);
        } else {
            in.Bad("has the unsupported type '" + std::string(want) + "'");
        }
    } catch (...) {
        // Nothing half-made outlives a failed decode; the error goes on.
        for (auto& obj : out.owned) Object::Destroy(obj.Get());
        throw;
    }
    return out;
}

}  // namespace Orvel::AddressableAssets
