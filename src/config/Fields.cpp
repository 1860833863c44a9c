/*
 * Finds table fields by position or by name in a vector kept in insertion order; a returned
 * reference or pointer may dangle once Add or Clear changes that vector.
 */
#include "config/Fields.h"

#include <stdexcept>
#include <string>

#include "engine/TextCompare.h"

namespace Framework {

const Fields::Field& Fields::operator[](int32_t index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("field index " + std::to_string(index) + " out of range");
    }
    return m_Fields[static_cast<size_t>(index)];
}

const Fields::Field* Fields::FieldByName(std::string_view name) const {
    for (const Field& field : m_Fields) {
        if (Orvel::SameName(field.Name, name)) return &field;
    }
    return nullptr;
}

}  // namespace Framework
