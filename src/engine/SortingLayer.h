#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Orvel {

// The project's sorting layers, drawn in list order: "Default" (id 0) first,
// then "Map2D" for the world map's widgets. Renderers on a later layer draw
// over those on an earlier one whatever their sorting orders.
class SortingLayer {
public:
    static constexpr int32_t kDefaultId = 0;

    // The layer's id, or none for a name the project has no layer for.
    static std::optional<int32_t> NameToID(std::string_view name);
    // The layer's name, or "" for an unknown id.
    static std::string IDToName(int32_t id);
    // Where the layer draws among the layers (0 first); -1 for an unknown id.
    static int32_t GetLayerValueFromID(int32_t id);
};

}  // namespace Orvel
