/*
 * Reads a table description from JSON into typed fields, indexes and rows. TableDescription::Parse
 * walks the document from the top and hands each part to a Parse function, which uses the As
 * helpers to check a value's JSON type before converting it. Each helper is given a `where` text
 * naming the place, so that an error points at the faulty entry. Fields are read before rows,
 * because a row's values have no types of their own and are converted by the field at the same
 * position.
 */
#include "TableDescription.h"

#include <cstddef>
#include <limits>

#include <nlohmann/json.hpp>

namespace Tools {

namespace {

using FieldType = Framework::NativeConfigTable::FieldType;
using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& message) {
    throw TableError(message);
}

// Tries the codes 1 to 16 and compares names, so the accepted spellings are those of
// NativeConfigTable itself. A type it cannot decode counts as unknown even if it has a name.
std::optional<FieldType> FieldTypeByName(std::string_view name) {
    for (int32_t code = 1; code <= 16; ++code) {
        const auto type = static_cast<FieldType>(code);
        if (Framework::NativeConfigTable::IsDecodable(type) &&
            Framework::NativeConfigTable::FieldTypeName(type) == name) {
            return type;
        }
    }
    return std::nullopt;
}

// Returns a reference into `object`, which must outlive it. A member that is present but null is
// returned too, and is then refused by the As helper that gets it.
const Json& Member(const Json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) Fail(where + ": \"" + key + "\" is missing");
    return *it;
}

std::string AsString(const Json& value, const std::string& where) {
    if (!value.is_string()) Fail(where + ": a string was expected");
    return value.get<std::string>();
}

// The JSON parser stores numbers without a minus sign as unsigned, so these are checked first:
// 9223372036854775808 is refused here, where the cast would make it negative. 1.0 is a
// floating-point number and is refused as well.
int64_t AsInteger(const Json& value, const std::string& where) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            Fail(where + ": " + value.dump() + " does not fit a 64-bit integer");
        }
        return static_cast<int64_t>(v);
    }
    if (!value.is_number_integer()) Fail(where + ": an integer was expected, not " + value.dump());
    return value.get<int64_t>();
}

int32_t AsInt32(const Json& value, const std::string& where) {
    const int64_t v = AsInteger(value, where);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        Fail(where + ": " + std::to_string(v) + " does not fit a 32-bit integer");
    }
    return static_cast<int32_t>(v);
}

// A bucket count given in the description; leaving it out picks one.
int32_t AsBuckets(const Json& value, const std::string& where) {
    const int32_t buckets = AsInt32(value, where);
    if (buckets < 1) Fail(where + ": 1 or more was expected, not " + std::to_string(buckets));
    return buckets;
}

// Whole numbers are accepted too, so a FLOAT field may be given 3 and stores 3.0.
double AsNumber(const Json& value, const std::string& where) {
    if (!value.is_number()) Fail(where + ": a number was expected, not " + value.dump());
    return value.get<double>();
}

bool AsBool(const Json& value, const std::string& where) {
    if (!value.is_boolean()) Fail(where + ": true or false was expected, not " + value.dump());
    return value.get<bool>();
}

const Json& AsArray(const Json& value, const std::string& where) {
    if (!value.is_array()) Fail(where + ": an array was expected");
    return value;
}

// Converts item by item and adds the item's place, counted from 1, to the error text, as in "row
// 3, field "speed" item 2". AsArray runs before the loop, so `value` is known to be an array
// there; an empty one gives an empty vector.
template <class T, class Convert>
std::vector<T> ArrayOf(const Json& value, const std::string& where, Convert convert) {
    std::vector<T> items;
    items.reserve(AsArray(value, where).size());
    for (size_t i = 0; i < value.size(); ++i) {
        items.push_back(convert(value[i], where + " item " + std::to_string(i + 1)));
    }
    return items;
}

// The field's type, not the JSON value's, decides what is stored. BIG_INT is given as an array of
// integers, just like INT_ARRAY, and not as a single number. Decodable types without a case here
// end in the error below.
TableValue ParseValue(const Json& value, const TableField& field, const std::string& where) {
    switch (field.type) {
        case FieldType::INT:
            return AsInteger(value, where);
        case FieldType::FLOAT:
            return AsNumber(value, where);
        case FieldType::STRING:
        case FieldType::TEXT:
            return AsString(value, where);
        case FieldType::BOOL:
            return AsBool(value, where);
        case FieldType::INT_ARRAY:
        case FieldType::BIG_INT:
            return ArrayOf<int64_t>(value, where, AsInteger);
        case FieldType::FLOAT_ARRAY:
            return ArrayOf<double>(value, where, AsNumber);
        case FieldType::STRING_ARRAY:
        case FieldType::TEXT_ARRAY:
            return ArrayOf<std::string>(value, where, AsString);
        case FieldType::BOOL_ARRAY:
            return ArrayOf<bool>(value, where, AsBool);
        default:
            break;
    }
    Fail(where + ": field type " + Framework::NativeConfigTable::FieldTypeName(field.type) +
         " cannot hold values");
}

// Errors name the field by its position until its name is known, and by name from then on.
TableField ParseField(const Json& value, size_t position) {
    const std::string where = "field " + std::to_string(position + 1);
    if (!value.is_object()) Fail(where + ": an object was expected");
    TableField field;
    field.name = AsString(Member(value, "name", where), where + " name");
    const std::string typeName = AsString(Member(value, "type", where), where + " type");
    const auto type = FieldTypeByName(typeName);
    if (!type) Fail("field " + Quoted(field.name) + ": unknown type " + Quoted(typeName));
    field.type = *type;
    const auto size = value.find("size");
    // "size" is refused for other types instead of being ignored. For the two integer types,
    // leaving it out means 4.
    if (!HasIntSize(field.type)) {
        if (size != value.end()) {
            Fail("field " + Quoted(field.name) + ": \"size\" applies to INT and INT_ARRAY only");
        }
        return field;
    }
    field.size = size == value.end() ? 4 : AsInt32(*size, "field " + Quoted(field.name) + " size");
    return field;
}

// The bucket count keeps its default when it is left out. Field names are taken as they stand and
// not compared with the table's fields here.
TableIndex ParseIndex(const Json& value, size_t position) {
    const std::string where = "index " + std::to_string(position + 1);
    if (!value.is_object()) Fail(where + ": an object was expected");
    TableIndex index;
    index.name = AsString(Member(value, "name", where), where + " name");
    index.fields = ArrayOf<std::string>(Member(value, "fields", where),
                                        "index " + Quoted(index.name) + " fields", AsString);
    if (const auto buckets = value.find("buckets"); buckets != value.end()) {
        index.buckets = AsBuckets(*buckets, "index " + Quoted(index.name) + " buckets");
    }
    return index;
}

// Takes two forms: "id" alone, or {"field": "id", "buckets": 64} to set the bucket count as well.
void ParsePrimaryKey(const Json& value, TableDescription& description) {
    if (value.is_string()) {
        description.primaryKey = value.get<std::string>();
        return;
    }
    if (!value.is_object()) Fail("primaryKey: a field name or an object was expected");
    description.primaryKey = AsString(Member(value, "field", "primaryKey"), "primaryKey field");
    if (const auto buckets = value.find("buckets"); buckets != value.end()) {
        description.primaryKeyBuckets = AsBuckets(*buckets, "primaryKey buckets");
    }
}

std::vector<TableValue> ParseRow(const Json& value, const std::vector<TableField>& fields,
                                 size_t position) {
    const std::string where = "row " + std::to_string(position + 1);
    AsArray(value, where);
    // Values are matched to fields by position alone, so the counts must agree; with a shorter row
    // the loop below would read past the end of the array.
    if (value.size() != fields.size()) {
        Fail(where + ": " + std::to_string(value.size()) + " values for " +
             std::to_string(fields.size()) + " fields");
    }
    std::vector<TableValue> row;
    row.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        row.push_back(ParseValue(value[i], fields[i], where + ", field " + Quoted(fields[i].name)));
    }
    return row;
}

}  // namespace

// BIG_INT is not included although it holds integers, so a "size" given for it is an error.
bool HasIntSize(FieldType type) {
    return type == FieldType::INT || type == FieldType::INT_ARRAY;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

TableDescription TableDescription::Parse(std::string_view json) {
    Json root;
    // Only the parsing itself is inside the try, which turns the library's syntax errors into
    // TableError. The checks after it throw TableError on their own.
    try {
        root = Json::parse(json);
    } catch (const Json::exception& e) {
        Fail(std::string("not a JSON description: ") + e.what());
    }
    if (!root.is_object()) Fail("the description must be a JSON object");
    TableDescription d;
    d.name = AsString(Member(root, "name", "table"), "name");
    if (const auto version = root.find("version"); version != root.end()) {
        d.version = AsInt32(*version, "version");
    }
    const Json& fields = AsArray(Member(root, "fields", "table"), "fields");
    for (size_t i = 0; i < fields.size(); ++i) d.fields.push_back(ParseField(fields[i], i));
    // A primary key and indexes may be left out, while "name", "fields" and "rows" must be there;
    // an empty "rows" array is accepted.
    if (const auto key = root.find("primaryKey"); key != root.end()) ParsePrimaryKey(*key, d);
    if (const auto indexes = root.find("indexes"); indexes != root.end()) {
        AsArray(*indexes, "indexes");
        for (size_t i = 0; i < indexes->size(); ++i)
            d.indexes.push_back(ParseIndex((*indexes)[i], i));
    }
    const Json& rows = AsArray(Member(root, "rows", "table"), "rows");
    d.rows.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) d.rows.push_back(ParseRow(rows[i], d.fields, i));
    return d;
}

}  // namespace Tools
