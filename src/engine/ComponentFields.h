#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Math.h"

namespace Orvel {

namespace detail {
class JsonValue;
}

// The "fields" of one component in a scene file, read through typed getters.
// A field that is absent answers the fallback; a field of the wrong type
// throws std::invalid_argument naming the component and the field, so a
// broken scene file fails loudly instead of building something else.
// A view: valid only during the ApplyFields call that receives it.
class ComponentFields {
public:
    // No fields at all.
    ComponentFields() = default;
    // Fields held by the engine's JSON reader; `where` names the component in
    // error texts ("component 'Mover' of 'Root/Child'").
    ComponentFields(const detail::JsonValue& fields, std::string where);

    bool empty() const;
    bool Has(std::string_view key) const;

    std::string GetString(std::string_view key, std::string fallback = {}) const;
    // Any JSON number within the range of a float.
    float GetFloat(std::string_view key, float fallback = 0) const;
    // A JSON integer within the range of int32_t.
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    // An array of exactly three numbers.
    Vector3 GetVector3(std::string_view key, Vector3 fallback = {}) const;

    const std::string& where() const { return where_; }

private:
    [[noreturn]] void Fail(std::string_view key, std::string_view expected,
                           std::string_view got) const;

    const detail::JsonValue* fields_ = nullptr;
    std::string where_;
};

}  // namespace Orvel
