/*
 * Keeps a process-wide table from type name to the functions that add a component, apply its
 * fields and write them, and a reverse map from C++ type to name. Creating checks the object, the
 * name and the fields before anything is made, then runs either the one-step maker or the add and
 * apply steps. Copying goes the other way: the live component's type gives the name, and the
 * name's entry gives the writer. The first use of the maker table fills in the built-in entries of
 * both.
 */
#include "engine/ComponentFactory.h"

#include <map>
#include <stdexcept>
#include <typeindex>

#include "engine/MeshRenderer.h"
#include "engine/SkinnedMeshRenderer.h"
#include "engine/animation/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace Orvel {

namespace {

// A type is made either in one step (make: a FieldsMaker) or in two (add,
// then apply when the type takes fields).
struct Entry {
    // Set only by the FieldsMaker overload of RegisterMaker, which leaves add and apply empty, so
    // make has to be tested before add is called.
    ComponentFactory::FieldsMaker make;
    ComponentFactory::Maker add;
    ComponentFactory::FieldsApplier apply;
    // Empty for a type that writes no fields; WriteFields then answers false.
    ComponentFactory::FieldsWriter write;

    bool takesFields() const { return make || apply; }
};

using Table = std::map<std::string, Entry, std::less<>>;

// The factory's names of C++ types, for copies of live components.
using TypeNames = std::map<std::type_index, std::string>;

TypeNames& Names() {
    static TypeNames names;
    return names;
}

template <class T>
void Builtin(Table& table, const char* typeName) {
    // The applier is set without asking whether T has ApplyFields, so a type without it does not
    // compile here and needs an entry of its own in Makers().
    table[typeName] = {
        {},
        [](GameObject* obj) -> Component* { return obj->AddComponent<T>(); },
        [](Component* c, const ComponentFields& f) { static_cast<T*>(c)->ApplyFields(f); },
        ComponentFactory::WriterOf<T>()};
    Names().emplace(typeid(T), typeName);
}

// The engine's own components are there from the start.
Table& Makers() {
    // The lambda runs once, on the first call. It fills a local table because calling Makers()
    // from inside it would re-enter the initialisation of the static.
    static Table makers = [] {
        Table table;
        Builtin<Camera>(table, "Camera");
        Builtin<MeshFilter>(table, "MeshFilter");
        Builtin<MeshRenderer>(table, "MeshRenderer");
        Builtin<RectTransform>(table, "RectTransform");
        Builtin<LayoutElement>(table, "LayoutElement");
        Builtin<HorizontalLayoutGroup>(table, "HorizontalLayoutGroup");
        Builtin<VerticalLayoutGroup>(table, "VerticalLayoutGroup");
        Builtin<GridLayoutGroup>(table, "GridLayoutGroup");
        Builtin<ContentSizeFitter>(table, "ContentSizeFitter");
        Builtin<Canvas>(table, "Canvas");
        Builtin<CanvasScaler>(table, "CanvasScaler");
        Builtin<CanvasGroup>(table, "CanvasGroup");
        Builtin<Image>(table, "Image");
        Builtin<RawImage>(table, "RawImage");
        Builtin<Selectable>(table, "Selectable");
        Builtin<Button>(table, "Button");
        Builtin<BoxCollider>(table, "BoxCollider");
        Builtin<Slider>(table, "Slider");
        // A graphic adds the renderer it needs when it wakes; a file or a copy
        // naming one as well gets that one rather than a second.
        table["CanvasRenderer"] = {{},
                                   [](GameObject* obj) -> Component* {
                                       if (auto* r = obj->GetComponent<CanvasRenderer>()) return r;
                                       return obj->AddComponent<CanvasRenderer>();
                                   },
                                   {},
                                   {}};
        Names().emplace(typeid(CanvasRenderer), "CanvasRenderer");
        Builtin<EventSystem>(table, "EventSystem");
        Builtin<GraphicRaycaster>(table, "GraphicRaycaster");
        table["StandaloneInputModule"] = {{},
                                          [](GameObject* obj) -> Component* {
                                              return obj->AddComponent<StandaloneInputModule>();
                                          },
                                          {},
                                          {}};
        Names().emplace(typeid(StandaloneInputModule), "StandaloneInputModule");
        table["SkinnedMeshRenderer"] = {
            {},
            [](GameObject* obj) -> Component* { return obj->AddComponent<SkinnedMeshRenderer>(); },
            {},
            {}};
        Names().emplace(typeid(SkinnedMeshRenderer), "SkinnedMeshRenderer");
        table["Animator"] = {
            {},
            [](GameObject* obj) -> Component* { return obj->AddComponent<Animator>(); },
            {},
            {}};
        Names().emplace(typeid(Animator), "Animator");
        return table;
    }();
    return makers;
}

// Remembers the name a component was made under, for types registered
// without their C++ type.
Component* Learn(Component* component, std::string_view typeName) {
    // typeid of the dereferenced pointer gives the most derived type. A name already recorded
    // stays: if a type was registered as "Mover" and is then made through a maker named "Walker",
    // it is still known as "Mover".
    if (component) Names().try_emplace(typeid(*component), std::string(typeName));
    return component;
}

void ThrowNoMaker(const std::string& typeName) {
    throw std::invalid_argument("ComponentFactory: no maker given for " + typeName);
}

// The reference handed back points into the map and stays valid while other names are added, since
// map nodes do not move.
const Entry& Checked(GameObject* obj, std::string_view typeName, const ComponentFields& fields) {
    if (IsNull(obj))
        throw std::invalid_argument("ComponentFactory: cannot add '" + std::string(typeName) +
                                    "' to a null or destroyed object");
    auto it = Makers().find(typeName);
    if (it == Makers().end())
        throw std::invalid_argument("ComponentFactory: unknown component type '" +
                                    std::string(typeName) + "'");
    // Fields for a type that reads none would be dropped without a word.
    if (!it->second.takesFields() && !fields.empty())
        throw std::invalid_argument("ComponentFactory: the component type '" +
                                    std::string(typeName) + "' takes no fields");
    return it->second;
}

void Apply(const Entry& entry, Component* component, const ComponentFields& fields) {
    // Empty for a type without fields and for a one-step type, whose maker has read them already.
    // Otherwise the applier runs even when the fields are empty, and its getters answer their
    // fallbacks.
    if (!entry.apply) return;
    try {
        entry.apply(component, fields);
    } catch (...) {
        // A component with broken fields is not left behind.
        Object::DestroyImmediate(component);
        // Passed on so that the caller learns which field was broken; its pointer to the component
        // must not be used after this.
        throw;
    }
}

}  // namespace

void ComponentFactory::RegisterSteps(const std::string& typeName, Maker add, FieldsApplier apply) {
    if (!add) ThrowNoMaker(typeName);
    // Replaces the whole entry, the writer included, which is why Register calls Describe after
    // this and not before.
    Makers()[typeName] = {{}, std::move(add), std::move(apply), {}};
}

void ComponentFactory::RegisterMaker(const std::string& typeName, Maker maker) {
    RegisterSteps(typeName, std::move(maker), {});
}

void ComponentFactory::RegisterMaker(const std::string& typeName, FieldsMaker maker) {
    if (!maker) ThrowNoMaker(typeName);
    // An entry with make counts as taking fields, so Checked lets any fields through and the maker
    // has to refuse those it cannot use.
    Makers()[typeName] = {std::move(maker), {}, {}, {}};
}

bool ComponentFactory::IsRegistered(std::string_view typeName) {
    return Makers().find(typeName) != Makers().end();
}

Component* ComponentFactory::Create(GameObject* obj, std::string_view typeName) {
    return Create(obj, typeName, ComponentFields());
}

Component* ComponentFactory::Create(GameObject* obj, std::string_view typeName,
                                    const ComponentFields& fields) {
    const Entry& entry = Checked(obj, typeName, fields);
    if (entry.make) return Learn(entry.make(obj, fields), typeName);
    // The type's name is recorded before the fields are applied, while the component is still
    // there: a failing applier destroys it.
    Component* component = Learn(entry.add(obj), typeName);
    Apply(entry, component, fields);
    return component;
}

Component* ComponentFactory::Add(GameObject* obj, std::string_view typeName,
                                 const ComponentFields& fields) {
    const Entry& entry = Checked(obj, typeName, fields);
    // For a two-step type the fields are only checked for being allowed, not applied; the caller
    // follows up with ApplyFields.
    return Learn(entry.make ? entry.make(obj, fields) : entry.add(obj), typeName);
}

void ComponentFactory::ApplyFields(Component* component, std::string_view typeName,
                                   const ComponentFields& fields) {
    auto it = Makers().find(typeName);
    // An unknown name or a component destroyed since Add is passed over without an error, unlike
    // in Create.
    if (it == Makers().end() || IsNull(component)) return;
    // The name must be the one the component was made under, because the appliers of Builtin and
    // Register cast to their own type without a check.
    Apply(it->second, component, fields);
}

void ComponentFactory::Describe(const std::string& typeName, std::type_index type,
                                FieldsWriter write) {
    // For a name not in the table this would add an entry without a maker, so RegisterSteps has to
    // run first.
    Makers()[typeName].write = std::move(write);
    // Overwrites a name recorded earlier, so the latest Register of a C++ type decides what
    // TypeNameOf answers.
    Names().insert_or_assign(type, typeName);
}

std::string ComponentFactory::TypeNameOf(const Component* component) {
    if (IsNull(component)) return {};
    // Without this call, a lookup made before any other use of the factory would find the name map
    // empty.
    Makers();  // the built-in names
    // The match is on the exact type: a class derived from a registered one is not found under its
    // base's name.
    auto it = Names().find(typeid(*component));
    if (it == Names().end() || !IsRegistered(it->second)) return {};
    return it->second;
}

bool ComponentFactory::WriteFields(const Component* component, std::string_view typeName,
                                   ComponentFieldsWriter& fields) {
    auto it = Makers().find(typeName);
    if (it == Makers().end() || !it->second.write || IsNull(component)) return false;
    it->second.write(component, fields);
    return true;
}

}  // namespace Orvel
