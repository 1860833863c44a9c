/*
 * Keeps named floats, vectors and float arrays in three separate ordered maps, one per value type.
 * Setting and reading go to the map of that type, while copying, clearing and the name test cover
 * all three.
 */
#include "engine/render/MaterialPropertyBlock.h"

#include <algorithm>

#include "engine/NamedValues.h"

namespace Orvel {

using detail::Lookup;
using detail::Store;

void MaterialPropertyBlock::SetFloat(std::string_view name, float value) {
    Store(floats_, name, value);
}

float MaterialPropertyBlock::GetFloat(std::string_view name) const {
    return Lookup(floats_, name);
}

void MaterialPropertyBlock::SetVector(std::string_view name, Vector4 value) {
    Store(vectors_, name, value);
}

Vector4 MaterialPropertyBlock::GetVector(std::string_view name) const {
    return Lookup(vectors_, name);
}

void MaterialPropertyBlock::SetFloatArray(std::string_view name, std::span<const float> values) {
    // An array set again keeps its storage: instanced draws set one per batch.
    auto it = floatArrays_.find(name);
    // Assigning into the existing vector allocates only when the new values exceed its capacity.
    if (it != floatArrays_.end()) {
        it->second.assign(values.begin(), values.end());
        return;
    }
    Store(floatArrays_, name, std::vector<float>(values.begin(), values.end()));
}

std::span<const float> MaterialPropertyBlock::GetFloatArray(std::string_view name) const {
    auto it = floatArrays_.find(name);
    if (it == floatArrays_.end()) return {};
    // The span views the stored vector without copying it.
    return it->second;
}

bool MaterialPropertyBlock::HasProperty(std::string_view name) const {
    return floats_.contains(name) || vectors_.contains(name) || floatArrays_.contains(name);
}

void MaterialPropertyBlock::Clear() {
    floats_.clear();
    vectors_.clear();
    floatArrays_.clear();
}

namespace {

// `to` becomes `from`; with the same names the values are assigned in place.
template <class Table>
void AssignTable(Table& to, const Table& from) {
    // Sizes are compared first because std::equal takes its length from `to` alone and would run
    // past the end of a shorter `from`. Both maps are sorted, so equal name sets line up pair by
    // pair.
    const bool sameNames =
        to.size() == from.size() &&
        std::equal(to.begin(), to.end(), from.begin(),
                   [](const auto& a, const auto& b) { return a.first == b.first; });
    if (!sameNames) {
        to = from;
        return;
    }
    auto out = to.begin();
    // Assigning values alone keeps the map nodes, and lets float arrays reuse their capacity.
    for (const auto& entry : from) (out++)->second = entry.second;
}

}  // namespace

void MaterialPropertyBlock::AssignFrom(const MaterialPropertyBlock& other) {
    if (&other == this) return;
    AssignTable(floats_, other.floats_);
    AssignTable(vectors_, other.vectors_);
    AssignTable(floatArrays_, other.floatArrays_);
}

}  // namespace Orvel
