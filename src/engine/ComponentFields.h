#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Math.h"
#include "engine/Object.h"

namespace Orvel {

class Component;
class GameObject;

namespace detail {
class JsonValue;
}

// Answers the references of a file's component fields while the file is
// built (see ComponentFields).
class FieldReferences {
public:
    virtual ~FieldReferences() = default;
    // The object at the path within the file being built, or null.
    virtual GameObject* FindObject(std::string_view path) const = 0;
    // The component of the type (a component factory name, or "Transform")
    // on an object of the file, or null.
    virtual Component* FindComponent(GameObject* obj, std::string_view typeName) const = 0;
    // The asset loaded for the address before the build, or null.
    virtual Object* FindAsset(std::string_view address) const = 0;
    // For a copy of live objects: what a written reference to the live
    // object with the id stands for, or null (files have none).
    virtual Object* FindInstance(int32_t /*instanceId*/) const { return nullptr; }
};

// The "fields" of one component in a scene file, read through typed getters.
// A field that is absent answers the fallback; a field of the wrong type
// throws std::invalid_argument naming the component and the field, so a
// broken scene file fails loudly instead of building something else.
// A view: valid only during the ApplyFields call that receives it.
//
// A field may refer to something else; in a scene or template file:
//   {"object": "Root/Child"}                          another object of the same
//                                                     file, by its path from a
//                                                     root of the file
//   {"object": "Root/Child", "component": "Mover"}    a component on it, by the
//                                                     component factory's type
//                                                     name ("Transform" too)
//   {"asset": "address"}                              an asset of the content
//                                                     catalogue, loaded before
//                                                     the file is built
// null (or an absent field) is no reference. Every object of a file exists,
// and every component of it has been added, before the first fields are
// applied; Awake runs later, when the whole file is built. A reference to
// something that is not there, or of another type than asked, throws
// std::invalid_argument like any broken field.
class ComponentFields {
public:
    // No fields at all.
    ComponentFields() = default;
    // Fields held by the engine's JSON reader; `where` names the component in
    // error texts ("component 'Mover' of 'Root/Child'"); references are
    // answered by `references` (none: every reference is refused).
    ComponentFields(const detail::JsonValue& fields, std::string where,
                    const FieldReferences* references = nullptr);

    bool empty() const;
    bool Has(std::string_view key) const;

    std::string GetString(std::string_view key, std::string fallback = {}) const;
    // Any JSON number within the range of a float.
    float GetFloat(std::string_view key, float fallback = 0) const;
    // A JSON integer within the range of int32_t.
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    // An array of exactly three numbers.
    Vector3 GetVector3(std::string_view key, Vector3 fallback = {}) const;
    // An array of exactly two numbers.
    Vector2 GetVector2(std::string_view key, Vector2 fallback = {}) const;
    // An array of exactly four numbers [r, g, b, a].
    Color GetColor(std::string_view key, Color fallback = {}) const;

    // References; null for an absent or null field.
    GameObject* GetObject(std::string_view key) const;
    Component* GetComponent(std::string_view key) const;
    Object* GetAsset(std::string_view key) const;
    template <class T>
    T* GetComponent(std::string_view key) const {
        return Cast<T>(GetComponent(key), key, "component");
    }
    template <class T>
    T* GetAsset(std::string_view key) const {
        return Cast<T>(GetAsset(key), key, "asset");
    }

    const std::string& where() const { return where_; }

private:
    [[noreturn]] void Fail(std::string_view key, std::string_view expected,
                           std::string_view got) const;
    [[noreturn]] void FailType(std::string_view key, std::string_view kind) const;
    template <class T, class U>
    T* Cast(U* found, std::string_view key, std::string_view kind) const {
        if (!found) return nullptr;
        auto* typed = dynamic_cast<T*>(found);
        if (!typed) FailType(key, kind);
        return typed;
    }
    // The reference object of the field, or null; checks its form.
    const void* Reference(std::string_view key, const char* kind) const;
    // A reference ComponentFieldsWriter wrote ({"instance": id}), answered
    // by the copy being built; null for a field of any other form.
    Object* Instance(std::string_view key) const;

    const detail::JsonValue* fields_ = nullptr;
    std::string where_;
    const FieldReferences* references_ = nullptr;
};

}  // namespace Orvel
