#include "config/Fields.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Framework {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

const Fields::Field& Fields::operator[](int32_t index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("field index " + std::to_string(index) + " out of range");
    }
    return m_Fields[static_cast<size_t>(index)];
}

const Fields::Field* Fields::FieldByName(std::string_view name) const {
    for (const Field& field : m_Fields) {
        if (EqualsIgnoreCase(field.Name, name)) return &field;
    }
    return nullptr;
}

}  // namespace Framework
