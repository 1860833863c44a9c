#pragma once

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

// Internal to the engine's sources: the JSON library stays out of the
// engine's public headers, which name this type only by declaration.
namespace Orvel::detail {

class JsonValue {
public:
    nlohmann::json value;
};

// A JSON number that a float can hold (JSON allows any magnitude).
inline bool IsFloatNumber(const nlohmann::json& v) {
    return v.is_number() &&
           std::fabs(v.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}

}  // namespace Orvel::detail
