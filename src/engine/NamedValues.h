#pragma once
// Lookups and stores in maps keyed by name with transparent comparison, so a
// string_view finds an entry without making a string.
#include <string>
#include <string_view>
#include <utility>

namespace Orvel::detail {

// The value under name, or the zero value when there is none.
template <class Table>
auto Lookup(const Table& table, std::string_view name) -> typename Table::mapped_type {
    auto it = table.find(name);
    return it == table.end() ? typename Table::mapped_type{} : it->second;
}

template <class Table, class V>
void Store(Table& table, std::string_view name, V value) {
    auto it = table.find(name);
    if (it == table.end())
        table.emplace(std::string(name), std::move(value));
    else
        it->second = std::move(value);
}

}  // namespace Orvel::detail
