#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace Orvel::AddressableAssets {

// One sprite of an atlas's sprite list.
struct SpriteListEntry {
    std::string name;
    Rect rect;  // pixels of the atlas page, from its lower-left corner
    // The sprite's polygon, pixels from the rect's lower-left corner; both
    // empty for a plain quad.
    std::vector<Vector2> vertices;
    std::vector<uint16_t> triangles;
};

// The sprite list "<atlas>.json" beside an atlas page:
//   {"sprites": [{"name": "icon", "x": 0, "y": 0, "width": 32, "height": 32,
//                 "vertices": [[0, 0], [32, 0], [16, 32]], "triangles": [0, 2, 1]}]}
// "vertices" and "triangles" are optional and come together; without them
// the sprite is a quad of its rect. Throws std::invalid_argument saying what
// is wrong (the polygon as Sprite::OverrideGeometry checks it).
std::vector<SpriteListEntry> ParseSpriteList(std::string_view text);

}  // namespace Orvel::AddressableAssets
