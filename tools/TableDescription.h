#pragma once
// The plain JSON description a configuration table is written from (by
// TableWriter, for the demo, the tests and the benchmarks):
//
//     {
//       "name": "hero",                       table name stored in the header
//       "version": 3,                         optional, default 0
//       "fields": [
//         {"name": "id",    "type": "INT", "size": 4},
//         {"name": "title", "type": "STRING"},
//         {"name": "tags",  "type": "INT_ARRAY", "size": 2},
//         {"name": "kind",  "type": "INT", "size": 1}
//       ],
//       "primaryKey": "id",                   optional; or {"field": "id", "buckets": 64}
//       "indexes": [                          optional
//         {"name": "by_kind", "fields": ["kind"], "buckets": 8}
//       ],
//       "rows": [
//         [1, "Archer", [1, 2], 0],           one array per row, values in field order
//         [2, "Knight", [],     1]
//       ]
//     }
//
// Types: INT, FLOAT, STRING, BOOL, TEXT, INT_ARRAY, FLOAT_ARRAY, STRING_ARRAY,
// BOOL_ARRAY, TEXT_ARRAY, BIG_INT (a list of 64-bit integers). "size" (1, 2,
// 4 or 8; default 4) belongs to INT and INT_ARRAY only. Values: integers for
// INT, numbers for FLOAT, strings for STRING and TEXT, true/false for BOOL,
// arrays of those for the array types and integers for BIG_INT. Key fields
// are INT or STRING fields; "buckets" (default: one per distinct key) sets
// the bucket count of a key.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/NativeConfigTable.h"

namespace Tools {

class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One cell: int64 for INT, double for FLOAT, string for STRING and TEXT,
// bool for BOOL, and the vectors for the array types (int64 for INT_ARRAY
// and BIG_INT).
using TableValue = std::variant<int64_t, double, std::string, bool, std::vector<int64_t>,
                                std::vector<double>, std::vector<std::string>, std::vector<bool>>;

struct TableField {
    std::string name;
    Framework::NativeConfigTable::FieldType type = Framework::NativeConfigTable::FieldType::INT;
    int32_t size = 0;  // 1, 2, 4 or 8 for INT and INT_ARRAY; 0 otherwise
};

struct TableIndex {
    std::string name;
    std::vector<std::string> fields;
    int32_t buckets = 0;  // 0: one per distinct key
};

struct TableDescription {
    std::string name;
    int32_t version = 0;
    std::vector<TableField> fields;
    std::optional<std::string> primaryKey;
    int32_t primaryKeyBuckets = 0;  // 0: one per row
    std::vector<TableIndex> indexes;
    std::vector<std::vector<TableValue>> rows;

    // The JSON description above; TableError for anything malformed.
    static TableDescription Parse(std::string_view json);
};

// Whether fields of the type carry a "size": INT and INT_ARRAY only.
bool HasIntSize(Framework::NativeConfigTable::FieldType type);
// A name as the refusals quote it.
std::string Quoted(std::string_view text);

}  // namespace Tools
