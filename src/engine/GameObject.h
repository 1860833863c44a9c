#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"

namespace Orvel {

class Scene;
class Transform;

// A scene object: a name, a layer, a tag, an active flag, exactly one
// Transform and any number of further components. Owned by the engine.
class GameObject final : public Object {
public:
    ~GameObject() override;

    // Makes an active object at the root of the active scene.
    static GameObject* Create(const std::string& name);
    // The first active object with that name in the loaded scenes; a name
    // with "/" is a path from a root object ("ui/panel/button").
    static GameObject* Find(std::string_view name);

    // A copy of a live object and its whole subtree: names, active flags,
    // layers, tags, transforms and every component with its fields (through
    // the component factory's field tables: a component of a type the
    // factory cannot make is left out with a warning). A reference within the
    // copied tree points to its copy; one to anything else is kept. The copy
    // goes under parent (nullptr: the root of the active scene); with
    // worldPositionStays it keeps the original's world placement, else it
    // takes the original's local values under the new parent. Throws
    // std::invalid_argument for a null or destroyed original or parent.
    static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                                   bool worldPositionStays = false);
    // The copy's component that matches the original component.
    template <class T>
    static T* Instantiate(const T* original, Transform* parent = nullptr,
                          bool worldPositionStays = false) {
        static_assert(std::is_base_of_v<Component, T>, "a component or a GameObject");
        return dynamic_cast<T*>(InstantiateComponent(original, parent, worldPositionStays));
    }

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    int32_t layer() const { return layer_; }
    // Layers are 0..31; anything else throws std::out_of_range.
    void SetLayer(int32_t layer);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    // Adds a component made from the arguments. On an active object its Awake
    // (and OnEnable) run before this returns. Throws std::logic_error on a
    // destroyed object. Every object already has its one Transform; adding a
    // RectTransform replaces it (keeping its parent, children and local
    // values) and answers the one there when there is one already.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Orvel::Component");
        static_assert(!std::is_same_v<T, Transform>, "every GameObject already has its Transform");
        ThrowIfUnusable("AddComponent");
        if constexpr (std::is_base_of_v<Transform, T>) {
            static_assert(sizeof...(A) == 0, "a transform is made without arguments");
            if (auto* existing = dynamic_cast<T*>(transform_)) return existing;
            auto owned = std::unique_ptr<T>(new T());
            T* replacement = owned.get();
            ReplaceTransform(std::move(owned));
            return replacement;
        } else {
            auto owned = std::make_unique<T>(std::forward<A>(args)...);
            T* component = owned.get();
            Attach(std::move(owned));
            return component;
        }
    }
    // Takes a component made elsewhere (the component factory uses this).
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c)) found.push_back(t);
        return found;
    }
    // This object first, then its children depth first; inactive objects are
    // skipped unless asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        Component* c =
            FindInHierarchy([](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; },
                            includeInactive);
        return dynamic_cast<T*>(c);
    }
    // Every component of type T in the same order.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Component*> matches;
        CollectInHierarchy([](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; },
                           includeInactive, matches);
        std::vector<T*> found;
        found.reserve(matches.size());
        for (Component* c : matches) found.push_back(dynamic_cast<T*>(c));
        return found;
    }
    // Components in the order they were added; the Transform comes first.
    const std::vector<Component*>& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class SceneManager;

    explicit GameObject(std::string name);

    void ThrowIfUnusable(const char* what) const;
    static Component* InstantiateComponent(const Component* original, Transform* parent,
                                           bool worldPositionStays);
    void Attach(std::unique_ptr<Component> component);
    void Detach(Component* component);
    // Puts the transform in the place of the current one, which it takes over.
    void ReplaceTransform(std::unique_ptr<Transform> replacement);
    Component* FindInHierarchy(bool (*match)(const Component*), bool includeInactive) const;
    void CollectInHierarchy(bool (*match)(const Component*), bool includeInactive,
                            std::vector<Component*>& out) const;

    void Teardown() override;
    // Recomputes activeInHierarchy below a changed parent or flag and runs
    // the events of the behaviours whose state changed.
    void RefreshActive();
    void MoveToScene(Scene* scene);

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<Component*> components_;
    std::string tag_ = "Untagged";
    int32_t layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
};

}  // namespace Orvel
