/*
 * Turns the JSON text of a sprite list into SpriteListEntry values, or throws at the first fault,
 * so a caller never gets part of a list. ParseSpriteList checks the outer shape and hands each
 * element to Entry, which reads the name and rect, then the optional polygon. The faults detected
 * here leave through Bad as std::invalid_argument.
 */
#include "engine/addressables/SpriteList.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "engine/Sprite.h"

namespace Orvel::AddressableAssets {
namespace {

using nlohmann::json;

[[noreturn]] void Bad(const std::string& what) {
    throw std::invalid_argument(what);
}

float Number(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number())
        Bad(std::string("sprite rect needs a number \"") + key + "\"");
    return it->get<float>();
}

std::vector<Vector2> Points(const std::string& name, const json& list) {
    if (!list.is_array()) Bad("the sprite '" + name + "' has \"vertices\" that are not a list");
    std::vector<Vector2> points;
    // The loop stops once it holds kMaxVertices + 1 points, so a huge list reserves no more than
    // that. The surplus point keeps the list visibly over the limit for CheckGeometry.
    points.reserve(std::min<size_t>(list.size(), Sprite::kMaxVertices + 1));
    for (const json& p : list) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
            Bad("the sprite '" + name + "' has a vertex that is not two numbers");
        points.push_back({p[0].get<float>(), p[1].get<float>()});
        if (points.size() > Sprite::kMaxVertices) break;  // refused below, read no further
    }
    return points;
}

std::vector<uint16_t> Indices(const std::string& name, const json& list) {
    if (!list.is_array()) Bad("the sprite '" + name + "' has \"triangles\" that are not a list");
    std::vector<uint16_t> indices;
    indices.reserve(list.size());
    for (const json& i : list) {
        // The range is tested on the 64-bit value, before the cast: 65535 passes, while 65536
        // would wrap to 0. Negative and fractional numbers are not unsigned in the parsed JSON and
        // fail first.
        if (!i.is_number_unsigned() || i.get<uint64_t>() > UINT16_MAX)
            Bad("the sprite '" + name + "' has a triangle index that is not a whole number 0.." +
                std::to_string(UINT16_MAX));
        indices.push_back(static_cast<uint16_t>(i.get<uint64_t>()));
    }
    return indices;
}

SpriteListEntry Entry(const json& s) {
    // The name comes first because later messages quote it.
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
        Bad("a sprite has no name");
    SpriteListEntry entry;
    entry.name = s["name"].get<std::string>();
    entry.rect = {Number(s, "x"), Number(s, "y"), Number(s, "width"), Number(s, "height")};
    const bool hasVertices = s.contains("vertices");
    if (hasVertices != s.contains("triangles"))
        Bad("the sprite '" + entry.name + "' needs both \"vertices\" and \"triangles\" or neither");
    if (!hasVertices) return entry;
    entry.vertices = Points(entry.name, s["vertices"]);
    entry.triangles = Indices(entry.name, s["triangles"]);
    // Rethrown only to put the sprite's name before the reason.
    try {
        Sprite::CheckGeometry(entry.rect.size(), entry.vertices, entry.triangles);
    } catch (const std::invalid_argument& e) {
        Bad("the sprite '" + entry.name + "': " + e.what());
    }
    return entry;
}

}  // namespace

std::vector<SpriteListEntry> ParseSpriteList(std::string_view text) {
    // With exceptions off, bad syntax yields a discarded value, which the next check refuses.
    const json list = json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_object() || !list.contains("sprites") ||
        !list["sprites"].is_array())
        Bad("the atlas's sprite list is malformed");
    std::vector<SpriteListEntry> entries;
    entries.reserve(list["sprites"].size());
    for (const json& s : list["sprites"]) entries.push_back(Entry(s));
    return entries;
}

}  // namespace Orvel::AddressableAssets
