#pragma once
// The ordered field list of a table; a field's index is its position.
#include <cstdint>
#include <string_view>
#include <vector>

#include "config/NativeConfigTable.h"

namespace Framework {

class Fields {
public:
    using Field = NativeConfigTable::Field;

    int32_t Count() const { return static_cast<int32_t>(m_Fields.size()); }
    const std::vector<Field>& All() const { return m_Fields; }
    // Raises std::out_of_range outside the list.
    const Field& operator[](int32_t index) const;
    // The first field whose name equals the given one, ignoring ASCII letter
    // case; null when there is none.
    const Field* FieldByName(std::string_view name) const;

    void Add(Field field) { m_Fields.push_back(std::move(field)); }
    void Clear() { m_Fields.clear(); }

private:
    std::vector<Field> m_Fields;
};

}  // namespace Framework
