#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace Orvel {

// Per-draw values that override a material's properties: floats, vectors
// and float arrays by name. A plain value; copies are independent.
// Reading a name never set answers 0, a zero vector or an empty array.
class MaterialPropertyBlock {
public:
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 value);
    Vector4 GetVector(std::string_view name) const;
    // A colour is kept as the vector (r, g, b, a) under its name.
    void SetColor(std::string_view name, Color value) {
        SetVector(name, {value.r, value.g, value.b, value.a});
    }
    Color GetColor(std::string_view name) const {
        const Vector4 v = GetVector(name);
        return {v.x, v.y, v.z, v.w};
    }
    // Copies the values.
    void SetFloatArray(std::string_view name, std::span<const float> values);
    // Valid until the array is set again, the block is cleared or destroyed.
    std::span<const float> GetFloatArray(std::string_view name) const;

    // Makes this block equal to `other`, keeping its storage where the names
    // are the same (what a kept copy of a per-draw block wants).
    void AssignFrom(const MaterialPropertyBlock& other);

    bool HasProperty(std::string_view name) const;
    void Clear();
    bool isEmpty() const { return floats_.empty() && vectors_.empty() && floatArrays_.empty(); }

    friend bool operator==(const MaterialPropertyBlock&, const MaterialPropertyBlock&) = default;

private:
    template <class V>
    using Table = std::map<std::string, V, std::less<>>;

    Table<float> floats_;
    Table<Vector4> vectors_;
    Table<std::vector<float>> floatArrays_;
};

}  // namespace Orvel
