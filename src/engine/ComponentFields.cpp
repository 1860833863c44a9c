/*
 * Reads one component's JSON fields by key, checking type and range before converting. A plain
 * getter finds the member, answers the fallback when it is absent and throws when it does not fit.
 * A reference getter first tries the {"instance": id} form used for copies, then the file form,
 * and lets the FieldReferences given at construction find the target. The JSON and the
 * FieldReferences are only pointed at, so both must outlive this object.
 */
#include "engine/ComponentFields.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/GameObject.h"
#include "engine/JsonValue.h"

namespace Orvel {

namespace {

using nlohmann::json;

// Null means absent, also when there are no fields or they are not a JSON object. A field holding
// JSON null is found, so the plain getters refuse it while the reference getters take it as no
// reference.
const json* Member(const detail::JsonValue* fields, std::string_view key) {
    if (!fields || !fields->value.is_object()) return nullptr;
    auto it = fields->value.find(key);
    return it == fields->value.end() ? nullptr : &*it;
}

bool IsInt32(const json& v) {
    // Tested before the signed read, because 18446744073709551615 read as int64_t would become -1
    // and pass. 2147483647 is accepted and 2147483648 is not; 2.0 is refused below, since JSON
    // keeps it as a float.
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= uint64_t{INT32_MAX};
    if (!v.is_number_integer()) return false;
    const auto n = v.get<int64_t>();
    return n >= INT32_MIN && n <= INT32_MAX;
}

}  // namespace

ComponentFields::ComponentFields(const detail::JsonValue& fields, std::string where,
                                 const FieldReferences* references)
    : fields_(&fields), where_(std::move(where)), references_(references) {}

bool ComponentFields::empty() const {
    // JSON null and {} both count as empty, so a type that takes no fields accepts either.
    return !fields_ || fields_->value.empty();
}

bool ComponentFields::Has(std::string_view key) const {
    return Member(fields_, key) != nullptr;
}

void ComponentFields::Fail(std::string_view key, std::string_view expected,
                           std::string_view got) const {
    // The getters rely on this never returning, as they go on to use the value unchecked.
    // GetInt("count") on 2.5 ends its text with "the field 'count' must be an integer within the
    // range of int32, not number".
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
    // The size is tested before the elements because indexing a const JSON array does not check
    // bounds; [1, 2] stops at the size and a[2] is never touched.
    const bool ok = a.is_array() && a.size() == 3 && detail::IsFloatNumber(a[0]) &&
                    detail::IsFloatNumber(a[1]) && detail::IsFloatNumber(a[2]);
    if (!ok) Fail(key, "an array of three numbers", a.type_name());
    return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
}

Vector2 ComponentFields::GetVector2(std::string_view key, Vector2 fallback) const {
    const json* v = Member(fields_, key);
    if (!v) return fallback;
    const json& a = *v;
    const bool ok =
        a.is_array() && a.size() == 2 && detail::IsFloatNumber(a[0]) && detail::IsFloatNumber(a[1]);
    if (!ok) Fail(key, "an array of two numbers", a.type_name());
    return {a[0].get<float>(), a[1].get<float>()};
}

Color ComponentFields::GetColor(std::string_view key, Color fallback) const {
    const json* v = Member(fields_, key);
    if (!v) return fallback;
    const json& a = *v;
    // Alpha has no default: [1, 0, 0] is refused for its size. The size test is also what stops an
    // empty array, which all_of alone would accept.
    const bool ok =
        a.is_array() && a.size() == 4 &&
        std::all_of(a.begin(), a.end(), [](const json& n) { return detail::IsFloatNumber(n); });
    if (!ok) Fail(key, "an array of four numbers [r, g, b, a]", a.type_name());
    return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()};
}

void ComponentFields::FailType(std::string_view key, std::string_view kind) const {
    Fail(key, "a reference to a " + std::string(kind) + " of the type the component needs",
         "one of another type");
}

namespace {

bool NonEmptyText(const json& ref, const char* name) {
    auto it = ref.find(name);
    return it != ref.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

}  // namespace

// {"object": path}, {"object": path, "component": type} or {"asset": address};
// null or an absent field is no reference.
const void* ComponentFields::Reference(std::string_view key, const char* kind) const {
    const json* v = Member(fields_, key);
    // Comes before the test of references_, so a null reference is accepted even where no other
    // reference could be answered.
    if (!v || v->is_null()) return nullptr;
    const std::string_view k(kind);
    bool ok = false;
    const char* form = "";
    if (k == "asset") {
        form = "{\"asset\": address}";
        ok = v->is_object() && v->size() == 1 && NonEmptyText(*v, "asset");
    } else if (k == "object") {
        form = "{\"object\": path}";
        // The exact size refuses extra members: {"object": "Root", "component": "Mover"} has two,
        // so GetObject rejects it instead of ignoring the component.
        ok = v->is_object() && v->size() == 1 && NonEmptyText(*v, "object");
    } else {
        form = "{\"object\": path, \"component\": type}";
        ok = v->is_object() && v->size() == 2 && NonEmptyText(*v, "object") &&
             NonEmptyText(*v, "component");
    }
    if (!ok) Fail(key, std::string("a reference ") + form, v->type_name());
    if (!references_) Fail(key, "read from a scene or template file", "a reference outside of one");
    // The void pointer keeps the JSON type out of the header, and callers cast it back to const
    // json*. A non-null result promises that the members of the form are non-empty strings and
    // that references_ is set, so callers use both without a test.
    return v;
}

Object* ComponentFields::Instance(std::string_view key) const {
    const json* v = Member(fields_, key);
    // Any other shape answers null and goes on to Reference, so {"instance": "7"} fails there with
    // the expected form in the text.
    const bool found = v && v->is_object() && v->size() == 1 && v->contains("instance") &&
                       (*v)["instance"].is_number_integer();
    if (!found) return nullptr;
    const auto id = (*v)["instance"].get<int64_t>();
    // The range is tested before narrowing, since 4294967303 cut to 32 bits would become id 7 and
    // could name an unrelated object.
    Object* obj = references_ && id >= INT32_MIN && id <= INT32_MAX
                      ? references_->FindInstance(static_cast<int32_t>(id))
                      : nullptr;
    if (IsNull(obj)) Fail(key, "a reference to a live object", "one that is gone");
    return obj;
}

GameObject* ComponentFields::GetObject(std::string_view key) const {
    if (Object* obj = Instance(key)) {
        // An id may belong to any kind of object, so the type is checked here; a path can only
        // lead to a GameObject.
        auto* typed = dynamic_cast<GameObject*>(obj);
        if (!typed) FailType(key, "object");
        return typed;
    }
    const auto* ref = static_cast<const json*>(Reference(key, "object"));
    if (!ref) return nullptr;
    const auto& path = (*ref)["object"].get_ref<const std::string&>();
    GameObject* obj = references_->FindObject(path);
    if (!obj) Fail(key, "a reference to an object of the file", "'" + path + "', which it lacks");
    return obj;
}

Component* ComponentFields::GetComponent(std::string_view key) const {
    if (Object* obj = Instance(key)) {
        auto* typed = dynamic_cast<Component*>(obj);
        if (!typed) FailType(key, "component");
        return typed;
    }
    const auto* ref = static_cast<const json*>(Reference(key, "component"));
    if (!ref) return nullptr;
    const auto& path = (*ref)["object"].get_ref<const std::string&>();
    const auto& type = (*ref)["component"].get_ref<const std::string&>();
    GameObject* obj = references_->FindObject(path);
    if (!obj) Fail(key, "a reference to an object of the file", "'" + path + "', which it lacks");
    // Looked up only once the object is known to exist, so the error can tell a wrong path from a
    // missing component.
    Component* component = references_->FindComponent(obj, type);
    if (!component)
        Fail(key, "a reference to a component of the file",
             "'" + type + "' of '" + path + "', which it lacks");
    return component;
}

Object* ComponentFields::GetAsset(std::string_view key) const {
    // A live object is handed back whatever its type; the check against the wanted type is left to
    // GetAsset<T>.
    if (Object* obj = Instance(key)) return obj;
    const auto* ref = static_cast<const json*>(Reference(key, "asset"));
    if (!ref) return nullptr;
    const auto& address = (*ref)["asset"].get_ref<const std::string&>();
    Object* asset = references_->FindAsset(address);
    // IsNull rather than a plain null test, so an asset destroyed since it was loaded is refused
    // too.
    if (IsNull(asset))
        Fail(key, "a reference to a loaded asset", "'" + address + "', which did not load");
    return asset;
}

}  // namespace Orvel
