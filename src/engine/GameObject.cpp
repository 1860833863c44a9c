/*
 * Builds, finds, copies, activates and tears down scene objects, which form a tree through their
 * transforms. The World owns objects and components; the pointers kept here are plain references,
 * so memory is handed over with Adopt and given up with Bury. A change of active state flows down
 * the tree through RefreshActive, which calls Activated or Deactivated on behaviours. Those calls
 * can run user code that alters the tree, so the walks that make them use copies of the lists.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "engine/Behaviour.h"
#include "engine/ObjectTreeJson.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace Orvel {

namespace {

// Pre-order list of the object and its descendants.
void CollectTree(GameObject* obj, std::vector<GameObject*>& out) {
    // Parents land before their children, and Teardown's passes inherit that order.
    out.push_back(obj);
    for (Transform* child : obj->transform()->children()) CollectTree(child->gameObject(), out);
}

GameObject* FindActiveByName(Transform* t, std::string_view name) {
    GameObject* obj = t->gameObject();
    // An inactive object hides its whole subtree from the search, because nothing below it can be
    // active in the hierarchy.
    if (!obj->activeInHierarchy()) return nullptr;
    if (obj->GetName() == name) return obj;
    for (Transform* child : t->children())
        if (GameObject* found = FindActiveByName(child, name)) return found;
    return nullptr;
}

// For "/ui/panel/button" the leading slash is dropped, "ui" is compared with the root names and
// "panel/button" goes to Transform::Find. Several roots may share a name: when one lacks the rest
// of the path, or its match is inactive, the search moves on to the next.
GameObject* FindByPath(std::string_view path) {
    if (path.starts_with('/')) path.remove_prefix(1);
    const auto slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (Scene* scene : SceneManager::GetLoadedScenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (root->GetName() != rootName) continue;
            Transform* t = slash == std::string_view::npos
                               ? root->transform()
                               : root->transform()->Find(path.substr(slash + 1));
            if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
    }
    return nullptr;
}

}  // namespace

GameObject::GameObject(std::string name) : Object(std::move(name)) {
    auto transform = std::unique_ptr<Transform>(new Transform());
    transform_ = transform.get();
    transform_->gameObject_ = this;
    // The Transform takes slot 0 before anything else can be attached, which is what keeps it
    // first in components().
    components_.push_back(transform_);
    World::Get().Adopt(std::move(transform));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name) {
    World& world = World::Get();
    auto* obj =
        static_cast<GameObject*>(world.Adopt(std::unique_ptr<GameObject>(new GameObject(name))));
    obj->scene_ = world.activeScene;
    obj->scene_->AddRoot(obj);
    return obj;
}

GameObject* GameObject::Find(std::string_view name) {
    if (name.find('/') != std::string_view::npos) return FindByPath(name);
    for (Scene* scene : SceneManager::GetLoadedScenes())
        for (GameObject* root : scene->GetRootGameObjects())
            if (GameObject* found = FindActiveByName(root->transform(), name)) return found;
    return nullptr;
}

GameObject* GameObject::Instantiate(const GameObject* original, Transform* parent,
                                    bool worldPositionStays) {
    if (IsNull(original))
        throw std::invalid_argument("Instantiate: the original is null or destroyed");
    return ObjectTreeJson::Copy(*original, parent, worldPositionStays);
}

Component* GameObject::InstantiateComponent(const Component* original, Transform* parent,
                                            bool worldPositionStays) {
    if (IsNull(original) || !original->gameObject())
        throw std::invalid_argument("Instantiate: the original is null or destroyed");
    const GameObject* source = original->gameObject();
    const auto& components = source->components();
    // The position among the original's components is the first guess for the copy's counterpart.
    // If the original sits at index 2 and the component at index 1 was left out of the copy, slot
    // 2 holds something else or lies past the end, and the search by exact type below takes over.
    // The result is null when the type itself was left out.
    const auto index =
        std::find(components.begin(), components.end(), original) - components.begin();
    GameObject* copy = Instantiate(source, parent, worldPositionStays);
    // Components left out of the copy shift the others; match by type too.
    const auto& copied = copy->components();
    const std::type_info& type = typeid(*original);
    if (static_cast<size_t>(index) < copied.size()) {
        Component* same = copied[static_cast<size_t>(index)];
        if (typeid(*same) == type) return same;
    }
    for (Component* c : copied)
        if (typeid(*c) == type) return c;
    return nullptr;
}

void GameObject::SetActive(bool active) {
    // Dying objects ignore the call, so a handler running during Teardown cannot switch them on or
    // off again.
    if (activeSelf_ == active || IsDying()) return;
    activeSelf_ = active;
    RefreshActive();
}

void GameObject::SetLayer(int32_t layer) {
    if (layer < 0 || layer > 31)
        throw std::out_of_range("A layer must be in 0..31, got " + std::to_string(layer));
    layer_ = layer;
}

void GameObject::ThrowIfUnusable(const char* what) const {
    if (IsDestroyed() || IsDying())
        throw std::logic_error(std::string(what) + " on the destroyed GameObject '" + GetName() +
                               "'");
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) throw std::invalid_argument("AddComponent: no component given");
    ThrowIfUnusable("AddComponent");
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

// Activated comes last because it may run Awake at once: by then the component knows its object,
// the world owns it, and GetComponent can find it.
void GameObject::Attach(std::unique_ptr<Component> owned) {
    Component* component = owned.get();
    component->gameObject_ = this;
    World& world = World::Get();
    world.Adopt(std::move(owned));
    components_.push_back(component);
    auto* behaviour = dynamic_cast<Behaviour*>(component);
    if (!behaviour) return;
    world.AddBehaviour(behaviour);
    if (activeInHierarchy_) behaviour->Activated();
}

void GameObject::ReplaceTransform(std::unique_ptr<Transform> replacement) {
    Transform* old = transform_;
    Transform* fresh = replacement.get();
    fresh->gameObject_ = this;
    World& world = World::Get();
    world.Adopt(std::move(replacement));
    // Swapping in place keeps the transform at its old index, so the order of the other components
    // does not change.
    std::replace(components_.begin(), components_.end(), static_cast<Component*>(old),
                 static_cast<Component*>(fresh));
    transform_ = fresh;
    fresh->TakeOver(*old);
    // The old transform is given up only after TakeOver has read from it.
    world.Bury(old);
}

void GameObject::Detach(Component* component) {
    std::erase(components_, component);
}

Component* GameObject::FindInHierarchy(bool (*match)(const Component*),
                                       bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    for (Component* c : components_)
        if (match(c)) return c;
    for (Transform* child : transform_->children())
        if (Component* found = child->gameObject()->FindInHierarchy(match, includeInactive))
            return found;
    return nullptr;
}

void GameObject::CollectInHierarchy(bool (*match)(const Component*), bool includeInactive,
                                    std::vector<Component*>& out) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (Component* c : components_)
        if (match(c)) out.push_back(c);
    for (Transform* child : transform_->children())
        child->gameObject()->CollectInHierarchy(match, includeInactive, out);
}

void GameObject::RefreshActive() {
    const Transform* parent = transform_->parent();
    // An object is active in the hierarchy when its own flag is set and its parent is active in
    // the hierarchy. With activeSelf true under an inactive parent the result is false, so
    // SetActive(true) there changes the flag and fires no events.
    const bool active = activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
    // An unchanged result ends the walk here, since the children depend on this object only
    // through this value.
    if (active == activeInHierarchy_) return;
    // Stored before the events run, so handlers see the new state and a nested refresh has
    // something to compare with.
    activeInHierarchy_ = active;
    // Events may change the hierarchy under us: walk copies, and give way to
    // a nested refresh that changed the state again.
    const auto components = components_;
    for (Component* c : components) {
        if (activeInHierarchy_ != active) return;
        auto* behaviour = dynamic_cast<Behaviour*>(c);
        if (!behaviour || behaviour->IsDying()) continue;
        if (active)
            behaviour->Activated();
        else
            behaviour->Deactivated();
    }
    const auto children = transform_->children();
    for (Transform* child : children) {
        if (activeInHierarchy_ != active) return;
        // A handler may have destroyed this child or moved it to another parent; it is then no
        // longer refreshed from here.
        if (!child->IsDying() && child->parent() == transform_)
            child->gameObject()->RefreshActive();
    }
}

// Updates the scene pointer throughout the subtree; the scenes' root lists are left to the caller.
void GameObject::MoveToScene(Scene* scene) {
    scene_ = scene;
    for (Transform* child : transform_->children()) child->gameObject()->MoveToScene(scene);
}

void GameObject::Teardown() {
    // Mark the whole tree first: dying objects refuse new parents, children,
    // components and further destruction, so the tree stays as it is while
    // OnDisable runs everywhere, then OnDestroy.
    std::vector<GameObject*> tree;
    CollectTree(this, tree);
    for (GameObject* obj : tree) {
        obj->dying_ = true;
        for (Component* c : obj->components_) c->dying_ = true;
    }
    for (GameObject* obj : tree) {
        // Walks a copy, because a handler may run code that touches the component list.
        const auto components = obj->components_;
        for (Component* c : components) c->Disabling();
    }
    for (GameObject* obj : tree) {
        const auto components = obj->components_;
        for (Component* c : components) c->Dying();
    }

    // Unlinked only after the handlers have run, so they still see the object in its place. Only
    // the top object needs this, as its descendants leave with it.
    if (Transform* parent = transform_->parent())
        parent->RemoveChild(transform_);
    else if (scene_)
        scene_->RemoveRoot(this);

    World& world = World::Get();
    for (GameObject* obj : tree) {
        // Components are buried before their object, and the list is emptied so that it keeps no
        // pointers to them.
        for (Component* c : obj->components_) world.Bury(c);
        obj->components_.clear();
        world.Bury(obj);
    }
}

}  // namespace Orvel
