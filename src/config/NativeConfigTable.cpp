#include "config/NativeConfigTable.h"

namespace Framework {

std::string NativeConfigTable::FieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::UNKNOWN:
            return "UNKNOWN";
        case FieldType::INT:
            return "INT";
        case FieldType::FLOAT:
            return "FLOAT";
        case FieldType::STRING:
            return "STRING";
        case FieldType::BOOL:
            return "BOOL";
        case FieldType::TEXT:
            return "TEXT";
        case FieldType::INT_ARRAY:
            return "INT_ARRAY";
        case FieldType::FLOAT_ARRAY:
            return "FLOAT_ARRAY";
        case FieldType::STRING_ARRAY:
            return "STRING_ARRAY";
        case FieldType::BOOL_ARRAY:
            return "BOOL_ARRAY";
        case FieldType::TEXT_ARRAY:
            return "TEXT_ARRAY";
        case FieldType::BIG_INT:
            return "BIG_INT";
    }
    return std::to_string(static_cast<int32_t>(type));
}

bool NativeConfigTable::IsDecodable(FieldType type) {
    const auto code = static_cast<int32_t>(type);
    return (code >= 1 && code <= 5) || (code >= 11 && code <= 16);
}

}  // namespace Framework
