#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Orvel {

// The project's layer names, for the layer numbers 0 to 31. The names are
// filled in by the content (SetLayerName); a layer without a name has "".
struct LayerMask {
    int32_t value = 0;

    static constexpr int32_t kLayerCount = 32;

    // Names a layer ("" removes its name). Throws std::out_of_range for a
    // number outside 0..31 and std::invalid_argument for a name another layer
    // has already.
    static void SetLayerName(int32_t layer, std::string name);
    // "" for an unnamed layer or a number outside 0..31.
    static std::string LayerToName(int32_t layer);
    // The layer with that name, or -1 (also for "").
    static int32_t NameToLayer(std::string_view name);
    // The mask of the named layers; names no layer has add nothing.
    static int32_t GetMask(const std::vector<std::string>& names);
    static int32_t GetMask(std::initializer_list<std::string_view> names);

    // Every name removed (Engine::Reset).
    static void ResetNames();
};

}  // namespace Orvel
