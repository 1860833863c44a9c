#include "engine/SortingLayer.h"

#include <array>

namespace Orvel {

namespace {

struct Layer {
    std::string_view name;
    int32_t id;
};

// Ids are stable names for the layers; the list order is the drawing order.
constexpr std::array<Layer, 2> kLayers{{{"Default", SortingLayer::kDefaultId}, {"Map2D", 1}}};

}  // namespace

std::optional<int32_t> SortingLayer::NameToID(std::string_view name) {
    for (const Layer& layer : kLayers)
        if (layer.name == name) return layer.id;
    return std::nullopt;
}

std::string SortingLayer::IDToName(int32_t id) {
    for (const Layer& layer : kLayers)
        if (layer.id == id) return std::string(layer.name);
    return {};
}

int32_t SortingLayer::GetLayerValueFromID(int32_t id) {
    for (size_t i = 0; i < kLayers.size(); ++i)
        if (kLayers[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace Orvel
