/*
 * Collects a component's field values into one JSON object, keyed by field name. Vectors and
 * colours become plain arrays in component order, and a non-null reference becomes an object
 * holding an instance ID. Such references are also kept in a list beside the JSON, because the ID
 * alone is just a number.
 */
#include "engine/ComponentFieldsWriter.h"

#include "engine/JsonValue.h"
#include "engine/Object.h"

namespace Orvel {

using Json = nlohmann::json;

ComponentFieldsWriter::ComponentFieldsWriter() : json_(std::make_unique<detail::JsonValue>()) {
    // Set explicitly so that a component that writes no fields still yields {}.
    json_->value = Json::object();
}

// Defined here because the header only forward-declares JsonValue, and unique_ptr needs the
// complete type to delete it.
ComponentFieldsWriter::~ComponentFieldsWriter() = default;

void ComponentFieldsWriter::SetString(std::string_view key, std::string_view value) {
    json_->value[std::string(key)] = std::string(value);
}

void ComponentFieldsWriter::SetFloat(std::string_view key, float value) {
    json_->value[std::string(key)] = value;
}

void ComponentFieldsWriter::SetInt(std::string_view key, int32_t value) {
    json_->value[std::string(key)] = value;
}

void ComponentFieldsWriter::SetBool(std::string_view key, bool value) {
    json_->value[std::string(key)] = value;
}

void ComponentFieldsWriter::SetVector2(std::string_view key, Vector2 value) {
    json_->value[std::string(key)] = Json::array({value.x, value.y});
}

void ComponentFieldsWriter::SetVector3(std::string_view key, Vector3 value) {
    json_->value[std::string(key)] = Json::array({value.x, value.y, value.z});
}

void ComponentFieldsWriter::SetColor(std::string_view key, Color value) {
    json_->value[std::string(key)] = Json::array({value.r, value.g, value.b, value.a});
}

void ComponentFieldsWriter::SetReference(std::string_view key, const Object* value) {
    if (IsNull(value)) {
        json_->value[std::string(key)] = nullptr;
        return;
    }
    json_->value[std::string(key)] = Json{{"instance", value->GetInstanceID()}};
    // The list holds Ref<Object>, hence the cast; nothing here modifies the object.
    references_.emplace_back(const_cast<Object*>(value));
}

}  // namespace Orvel
