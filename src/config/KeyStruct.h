#pragma once
// Key values handed to the lookups: an integer key (type INT, `keyInt`) or a
// text key (type STRING, `keyString`). One KeyStruct asks for a primary key;
// one IndexKeyValue per key field, in key order, asks an index.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/NativeConfigTable.h"

namespace Framework {

struct KeyValue {
    NativeConfigTable::FieldType fieldType = NativeConfigTable::FieldType::UNKNOWN;
    int64_t keyInt = 0;
    // None is a text key without text, which the lookups refuse.
    std::optional<std::string> keyString;

    void SetInt(int64_t value) {
        fieldType = NativeConfigTable::FieldType::INT;
        keyInt = value;
    }
    // Assigning into the kept string reuses its storage between lookups.
    void SetString(std::string_view value) {
        fieldType = NativeConfigTable::FieldType::STRING;
        keyInt = 0;
        if (keyString) {
            keyString->assign(value);
        } else {
            keyString.emplace(value);
        }
    }
};

// A primary key.
struct KeyStruct : KeyValue {};
// One key of an index lookup.
struct IndexKeyValue : KeyValue {};

}  // namespace Framework
