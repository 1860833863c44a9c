#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/ComponentFields.h"

namespace Orvel::detail {

// An enum field stored as its integer; values outside 0..last are refused.
template <class E>
E EnumField(const ComponentFields& fields, std::string_view key, E current, E last) {
    const int32_t value = fields.GetInt(key, static_cast<int32_t>(current));
    if (value < 0 || value > static_cast<int32_t>(last))
        throw std::invalid_argument(
            fields.where() + ": the field '" + std::string(key) + "' must be in 0.." +
            std::to_string(static_cast<int32_t>(last)) + ", not " + std::to_string(value));
    return static_cast<E>(value);
}

}  // namespace Orvel::detail
