#include "engine/addressables/AssetDecoder.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/ImageConversion.h"
#include "engine/Material.h"
#include "engine/RenderPipelineAsset.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "engine/addressables/ResourceLocation.h"

namespace Orvel::AddressableAssets {
namespace {

using nlohmann::json;

struct EntryReader {
    const ZipReader& bundle;
    const std::string& entry;

    [[noreturn]] void Bad(const std::string& what) const {
        throw std::invalid_argument("bundle entry '" + entry + "': " + what);
    }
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
    std::string name = entry.substr(entry.rfind('/') + 1);
    return name.substr(0, name.find('.'));
}

template <class T>
T* Keep(DecodedAsset& out, T* obj) {
    out.owned.emplace_back(obj);
    return obj;
}

Texture2D* DecodeTexture(const EntryReader& in, DecodedAsset& out) {
    auto bytes = in.Bytes(in.entry);
    Texture2D* texture = Keep(out, Texture2D::Create(1, 1, AssetName(in.entry)));
    if (!ImageConversion::LoadImage(*texture, bytes)) in.Bad("is not a valid PNG picture");
    return texture;
}

Sprite* WholeSprite(Texture2D* texture, DecodedAsset& out) {
    Sprite* sprite = Keep(out, Sprite::Create(texture,
                                              Rect{0, 0, static_cast<float>(texture->width()),
                                                   static_cast<float>(texture->height())},
                                              Vector2{0.5f, 0.5f}));
    sprite->SetName(texture->GetName());
    return sprite;
}

float Number(const EntryReader& in, const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number())
        in.Bad(std::string("sprite rect needs a number \"") + key + "\"");
    return it->get<float>();
}

Sprite* AtlasSprite(const EntryReader& in, const std::string& subName, DecodedAsset& out) {
    const json rects = json::parse(in.Text(in.entry + ".json"), nullptr, false);
    if (rects.is_discarded() || !rects.is_object() || !rects.contains("sprites") ||
        !rects["sprites"].is_array())
        in.Bad("the atlas's sprite list is malformed");
    for (const json& s : rects["sprites"]) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
            in.Bad("a sprite has no name");
        if (s["name"].get_ref<const std::string&>() != subName) continue;
        const Rect rect{Number(in, s, "x"), Number(in, s, "y"), Number(in, s, "width"),
                        Number(in, s, "height")};
        Texture2D* texture = DecodeTexture(in, out);
        Sprite* sprite = Keep(out, Sprite::Create(texture, rect, Vector2{0.5f, 0.5f}));
        sprite->SetName(subName);
        sprite->SetPacked(true);  // its texture is the atlas page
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

const json* Table(const EntryReader& in, const json& root, const char* key) {
    auto it = root.find(key);
    if (it == root.end()) return nullptr;
    if (!it->is_object()) in.Bad(std::string("material \"") + key + "\" is not an object");
    return &*it;
}

// {"shader": "...", "floats": {name: n}, "vectors": {name: [4]}, "colors": {name: [4]}}
Material* DecodeMaterial(const EntryReader& in, DecodedAsset& out) {
    const json root = json::parse(in.Text(in.entry), nullptr, false);
    if (root.is_discarded() || !root.is_object()) in.Bad("is not a JSON object");
    auto shader = root.find("shader");
    if (shader == root.end() || !shader->is_string()) in.Bad("has no \"shader\" name");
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
            const Vector4 c = Vector(in, v);
            material->SetColor(name, Color{c.x, c.y, c.z, c.w});
        }
    return material;
}

// {"renderScale": n}; the scale defaults to 1.
RenderPipelineAsset* DecodePipeline(const EntryReader& in, DecodedAsset& out) {
    const json root = json::parse(in.Text(in.entry), nullptr, false);
    if (root.is_discarded() || !root.is_object()) in.Bad("is not a JSON object");
    float scale = 1.0f;
    if (auto it = root.find("renderScale"); it != root.end()) {
        if (!it->is_number() || !(it->get<double>() > 0.0) || it->get<double>() > 8.0)
            in.Bad("has a \"renderScale\" that is not a number in (0, 8]");
        scale = it->get<float>();
    }
    return Keep(out, RenderPipelineAsset::Create(AssetName(in.entry), scale));
}

GameObject* DecodeTemplate(const EntryReader& in, Transform* parent, DecodedAsset& out) {
    out.tree = ObjectTreeJson::Parse(in.Text(in.entry));
    return Keep(out, ObjectTreeJson::Instantiate(*out.tree, parent, false));
}

}  // namespace

bool AssetDecoder::Provides(std::string_view type, std::string_view requested, bool hasSubName) {
    if (type == ResourceTypes::SpriteAtlas)
        return hasSubName ? requested.empty() || requested == ResourceTypes::Sprite
                          : requested.empty() || requested == ResourceTypes::Texture2D;
    if (hasSubName) return false;
    if (type == ResourceTypes::Scene) return false;  // scenes load through LoadSceneAsync
    if (requested.empty() || requested == type) return true;
    const bool picture = type == ResourceTypes::Sprite || type == ResourceTypes::Texture2D;
    return picture && (requested == ResourceTypes::Sprite || requested == ResourceTypes::Texture2D);
}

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
            out.result = DecodeTexture(in, out);
        } else if (want == ResourceTypes::Sprite) {
            out.result = WholeSprite(DecodeTexture(in, out), out);
        } else if (want == ResourceTypes::TextAsset) {
            auto bytes = in.Bytes(entry);
            out.result =
                Keep(out, TextAsset::Create(std::span<const uint8_t>(bytes), AssetName(entry)));
        } else if (want == ResourceTypes::Material) {
            out.result = DecodeMaterial(in, out);
        } else if (want == ResourceTypes::RenderPipelineAsset) {
            out.result = DecodePipeline(in, out);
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
