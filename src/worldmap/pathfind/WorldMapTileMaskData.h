#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orvel {
class DataAsset;
}

// A byte per cell over the world map, made by the map tools: the walk mask
// of the path finder, or its area map.
struct WorldMapTileMaskData {
    float cellSize = 0;              // edge of one cell in world units (read by the area lookup)
    int32_t width = 0;               // cells per row (along x)
    int32_t height = 0;              // rows (along y, the world's z)
    std::vector<uint8_t> maskArray;  // cell (x, y) at x + y × width
    std::string name;                // the asset's, for error texts

    // Reads a data asset {"cellSize", "width", "height", "maskArray"}; the
    // mask is either an inline array of numbers 0 to 255 or its bytes in the
    // binary companion, {"bin": offset, "count": bytes}. Throws
    // std::invalid_argument naming the asset for anything else.
    static std::shared_ptr<const WorldMapTileMaskData> FromDataAsset(const Orvel::DataAsset& asset);
};
