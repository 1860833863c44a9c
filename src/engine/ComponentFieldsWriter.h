#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace Orvel {

namespace detail {
class JsonValue;
}

// Writes the "fields" of a component in the form ComponentFields reads, so
// that a live component can be copied through its type's field table (see
// Object::Instantiate). A reference written here names a live object; it is
// answered only by the copy being built from these fields (the copy of the
// object when it is part of what is copied, else the object itself).
class ComponentFieldsWriter {
public:
    ComponentFieldsWriter();
    ~ComponentFieldsWriter();
    ComponentFieldsWriter(const ComponentFieldsWriter&) = delete;
    ComponentFieldsWriter& operator=(const ComponentFieldsWriter&) = delete;

    void SetString(std::string_view key, std::string_view value);
    void SetFloat(std::string_view key, float value);
    void SetInt(std::string_view key, int32_t value);
    void SetBool(std::string_view key, bool value);
    void SetVector2(std::string_view key, Vector2 value);
    void SetVector3(std::string_view key, Vector3 value);
    void SetColor(std::string_view key, Color value);
    // A scene object, component or asset; null writes no reference.
    void SetReference(std::string_view key, const Object* value);

    // Known to the engine's sources.
    detail::JsonValue& json() { return *json_; }
    // The live objects the references name.
    const std::vector<Ref<Object>>& references() const { return references_; }

private:
    std::unique_ptr<detail::JsonValue> json_;
    std::vector<Ref<Object>> references_;
};

}  // namespace Orvel
