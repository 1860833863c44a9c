/*
 * Holds one process-wide table of layer names and turns names into layer numbers and bit masks.
 * SetLayerName keeps non-empty names unique, so NameToLayer has at most one match, and both
 * GetMask overloads build on that lookup through MaskOf.
 */
#include "engine/physics/LayerMask.h"

#include <array>
#include <stdexcept>

namespace Orvel {

namespace {

std::array<std::string, LayerMask::kLayerCount>& Names() {
    static std::array<std::string, LayerMask::kLayerCount> names;
    return names;
}

bool InRange(int32_t layer) {
    return layer >= 0 && layer < LayerMask::kLayerCount;
}

template <class Names>
int32_t MaskOf(const Names& names) {
    uint32_t mask = 0;
    for (const auto& name : names) {
        const int32_t layer = LayerMask::NameToLayer(name);
        // Layers 3 and 5 give 8 + 32 = 40. The unsigned 1 keeps the shift to bit 31 well defined;
        // a mask with layer 31 is negative once returned.
        if (layer >= 0) mask |= 1u << layer;
    }
    return static_cast<int32_t>(mask);
}

}  // namespace

void LayerMask::SetLayerName(int32_t layer, std::string name) {
    if (!InRange(layer))
        throw std::out_of_range("A layer must be in 0..31, got " + std::to_string(layer));
    // An empty name finds no holder, so several layers can be unnamed, and a layer may be given
    // its own name again.
    const int32_t holder = NameToLayer(name);
    if (holder >= 0 && holder != layer)
        throw std::invalid_argument("The layer name '" + name + "' is taken by layer " +
                                    std::to_string(holder));
    Names()[layer] = std::move(name);
}

std::string LayerMask::LayerToName(int32_t layer) {
    return InRange(layer) ? Names()[layer] : std::string();
}

int32_t LayerMask::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    for (int32_t i = 0; i < kLayerCount; ++i)
        if (Names()[i] == name) return i;
    return -1;
}

int32_t LayerMask::GetMask(const std::vector<std::string>& names) {
    return MaskOf(names);
}

int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    return MaskOf(names);
}

void LayerMask::ResetNames() {
    for (auto& name : Names()) name.clear();
}

}  // namespace Orvel
