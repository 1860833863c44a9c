#include "engine/render/MaterialPropertyBlock.h"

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
    Store(floatArrays_, name, std::vector<float>(values.begin(), values.end()));
}

std::span<const float> MaterialPropertyBlock::GetFloatArray(std::string_view name) const {
    auto it = floatArrays_.find(name);
    if (it == floatArrays_.end()) return {};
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

}  // namespace Orvel
