#pragma once
// Writes configuration-table files from a plain JSON description (told in
// TableDescription.h), for the demo, the tests and the benchmarks
// (`hosttool table SRC OUT`).
//
// The writer refuses, with a TableError naming the place, anything the
// reader could not serve: more than 32,767 rows in a table with a primary
// key or an index (key blocks hold 16-bit row numbers), arrays of 32,768 or
// more items, duplicate primary keys, unknown types, integers that do not
// fit their field's size, rows that would start beyond 65,535 bytes into
// their page, key blocks beyond 65,535 bytes, and files beyond 2 GiB.
#include <cstdint>
#include <string_view>
#include <vector>

#include "TableDescription.h"

namespace Tools {

class TableWriter {
public:
    // The JSON description; TableError for anything malformed.
    static TableDescription Parse(std::string_view json) { return TableDescription::Parse(json); }
    // The table file's bytes; TableError for anything the reader could not
    // serve.
    static std::vector<uint8_t> Write(const TableDescription& description);
    static std::vector<uint8_t> WriteJson(std::string_view json) { return Write(Parse(json)); }
};

}  // namespace Tools
