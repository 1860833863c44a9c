#include "engine/ComponentFields.h"

#include <limits>
#include <stdexcept>

#include "engine/JsonValue.h"

namespace Orvel {

namespace {

using nlohmann::json;

const json* Member(const detail::JsonValue* fields, std::string_view key) {
    if (!fields || !fields->value.is_object()) return nullptr;
    auto it = fields->value.find(key);
    return it == fields->value.end() ? nullptr : &*it;
}

bool IsInt32(const json& v) {
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t{INT32_MAX};
    if (!v.is_number_integer()) return false;
    const auto n = v.get<int64_t>();
    return n >= INT32_MIN && n <= INT32_MAX;
}

}  // namespace

ComponentFields::ComponentFields(const detail::JsonValue& fields, std::string where)
    : fields_(&fields), where_(std::move(where)) {}

bool ComponentFields::empty() const {
    return !fields_ || fields_->value.empty();
}

bool ComponentFields::Has(std::string_view key) const {
    return Member(fields_, key) != nullptr;
}

void ComponentFields::Fail(std::string_view key, std::string_view expected,
                           std::string_view got) const {
    throw std::invalid_argument(where_ + ": the field '" + std::string(key) + "' must be " +
                                std::string(expected) + ", not " + std::string(got));
}

std::string ComponentFields::GetString(std::string_view key, std::string fallback) const {
    const json* v = Member(fields_, key);
    if (!v) return fallback;
    if (!v->is_string()) Fail(key, "a string", v->type_name());
    return v->get<std::string>();
}

float ComponentFields::GetFloat(std::string_view key, float fallback) const {
    const json* v = Member(fields_, key);
    if (!v) return fallback;
    if (!detail::IsFloatNumber(*v))
        Fail(key, "a number within the range of a float", v->type_name());
    return v->get<float>();
}

int32_t ComponentFields::GetInt(std::string_view key, int32_t fallback) const {
    const json* v = Member(fields_, key);
    if (!v) return fallback;
    if (!IsInt32(*v)) Fail(key, "an integer within the range of int32", v->type_name());
    return static_cast<int32_t>(v->get<int64_t>());
}

bool ComponentFields::GetBool(std::string_view key, bool fallback) const {
    const json* v = Member(fields_, key);
    if (!v) return fallback;
    if (!v->is_boolean()) Fail(key, "true or false", v->type_name());
    return v->get<bool>();
}

Vector3 ComponentFields::GetVector3(std::string_view key, Vector3 fallback) const {
    const json* v = Member(fields_, key);
    if (!v) return fallback;
    const json& a = *v;
    const bool ok = a.is_array() && a.size() == 3 && detail::IsFloatNumber(a[0]) &&
                    detail::IsFloatNumber(a[1]) && detail::IsFloatNumber(a[2]);
    if (!ok) Fail(key, "an array of three numbers", a.type_name());
    return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
}

}  // namespace Orvel
