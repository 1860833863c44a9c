/*
 * Maintains the transform tree and converts between local and world space. Only local values are
 * stored; world values are worked out by recursing up the parents on each call. Each parent link
 * must match an entry in that parent's child list, while objects without a parent are listed by
 * their scene instead. Changes flag the whole subtree, and hierarchy changes also raise events on
 * behaviours, whose handlers may alter the tree while it is being walked.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/Behaviour.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/World.h"

namespace Orvel {

namespace {

// A zero scale has no inverse; giving 0 keeps infinities and NaN out of the local values.
float DivideOrZero(float a, float b) {
    return b == 0 ? 0 : a / b;
}

Vector3 DivideOrZero(Vector3 a, Vector3 b) {
    return {DivideOrZero(a.x, b.x), DivideOrZero(a.y, b.y), DivideOrZero(a.z, b.z)};
}

}  // namespace

Transform* Transform::GetChild(int32_t index) const {
    if (index < 0 || index >= childCount())
        throw std::out_of_range("Transform child index " + std::to_string(index) + " out of range");
    return children_[static_cast<size_t>(index)];
}

// Takes one name per pass: "a/b" looks for "a" here, then for "b" among the children of that
// match. The first of several children with the same name wins, without backtracking to the
// others. An empty path finds nothing.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        auto it = std::find_if(at->children_.begin(), at->children_.end(),
                               [name](const Transform* c) { return c->GetName() == name; });
        if (it == at->children_.end()) return nullptr;
        at = *it;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (slash != std::string_view::npos && path.empty()) return nullptr;  // "a/"
    }
    return at == this ? nullptr : const_cast<Transform*>(at);
}

// Counts the transform itself as its own child, which SetParent relies on to refuse parenting
// under itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

int32_t Transform::GetSiblingIndex() const {
    if (parent_) {
        auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
        return static_cast<int32_t>(it - parent_->children_.begin());
    }
    // A root has no parent list, so its place comes from the scene's list of root objects.
    const auto& roots = gameObject()->scene()->GetRootGameObjects();
    auto it = std::find(roots.begin(), roots.end(), gameObject());
    return static_cast<int32_t>(it - roots.begin());
}

void Transform::SetSiblingIndex(int32_t index) {
    if (!parent_ || IsDying()) return;
    auto& siblings = parent_->children_;
    const auto from = std::find(siblings.begin(), siblings.end(), this);
    const int32_t last = static_cast<int32_t>(siblings.size()) - 1;
    const auto to = siblings.begin() + std::clamp(index, 0, last);
    if (from == to) return;
    // Rotating shifts only the children between the two places and keeps their order. In A B C D,
    // moving A to 2 gives B C A D; moving D to 1 gives A D B C.
    if (from < to)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    MarkChanged();
    parent_->RaiseOnBehaviours(false, &Behaviour::OnTransformChildrenChanged);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(parent_->childCount() - 1);
}

void Transform::RemoveChild(Transform* child) {
    std::erase(children_, child);
}

void Transform::TakeOver(Transform& old) {
    parent_ = std::exchange(old.parent_, nullptr);
    children_ = std::move(old.children_);
    old.children_.clear();
    for (Transform* child : children_) child->parent_ = this;
    // Swaps the pointer in place, so the object keeps its sibling index.
    if (parent_) std::replace(parent_->children_.begin(), parent_->children_.end(), &old, this);
    localPosition_ = old.localPosition_;
    localRotation_ = old.localRotation_;
    localScale_ = old.localScale_;
    hasChanged_ = old.hasChanged_;
}

// Only behaviours that woke, on active objects, hear transform events: a tree
// being built from a file is not told about its own assembly, and an object
// catches up when it becomes active (its OnEnable).
void Transform::RaiseOnBehaviours(bool subtree, void (Behaviour::*event)()) {
    GameObject* obj = gameObject();
    if (!obj || obj->IsDying() || !obj->activeInHierarchy()) return;
    // Iterates over a copy, because a handler may add or remove components.
    const auto components = obj->components();
    for (Component* c : components) {
        auto* behaviour = dynamic_cast<Behaviour*>(c);
        if (!behaviour || !behaviour->awoken_ || behaviour->IsDying()) continue;
        World::Guarded(behaviour, "a transform event", [&] { (behaviour->*event)(); });
    }
    if (!subtree) return;
    // Copied for the same reason; the check below skips children that an earlier handler destroyed
    // or moved elsewhere.
    const auto children = children_;
    for (Transform* child : children)
        if (!child->IsDying() && child->parent_ == this) child->RaiseOnBehaviours(true, event);
}

void Transform::MarkChanged() {
    hasChanged_ = true;
    for (Transform* child : children_) child->MarkChanged();
}

Matrix4x4 Transform::localToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    // The parent's matrix stands on the left, so a point goes through the local transform first.
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || IsDying()) return;
    if (parent && (IsNull(parent) || parent->IsDying())) {
        Debug::LogError("SetParent: the new parent of '" + GetName() + "' is destroyed", this);
        return;
    }
    if (parent && parent->IsChildOf(this)) {
        Debug::LogError(
            "SetParent: '" + GetName() + "' cannot become a child of itself or of its descendant",
            this);
        return;
    }
    // World values must be read while the old parent is still linked; after the switch they would
    // be computed through the new one.
    const Vector3 worldPosition = position();
    const Quaternion worldRotation = rotation();
    const Vector3 worldScale = lossyScale();

    RaiseOnBehaviours(true, &Behaviour::OnBeforeTransformParentChanged);
    // The events may have moved or destroyed it already.
    if (parent == parent_ || IsDying() || (parent && (IsNull(parent) || parent->IsDying())) ||
        (parent && parent->IsChildOf(this)))
        return;
    GameObject* obj = gameObject();
    Transform* oldParent = parent_;
    if (parent_)
        parent_->RemoveChild(this);
    else
        obj->scene()->RemoveRoot(obj);
    // From here on world setters work against the new parent, so the link has to be in place
    // before the world values are restored.
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
        if (parent->gameObject()->scene() != obj->scene())
            obj->MoveToScene(parent->gameObject()->scene());
    } else {
        obj->scene()->AddRoot(obj);
    }

    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        // Each axis is divided by the parent's world scale: a world scale of 6 under a parent of 2
        // is stored as 3. The direct write sets no flag; MarkChanged below covers it.
        localScale_ = parent ? DivideOrZero(worldScale, parent->lossyScale()) : worldScale;
    }
    MarkChanged();
    ParentChanged();
    // Comes before the closing events, since RaiseOnBehaviours passes over objects that are
    // inactive in the hierarchy.
    obj->RefreshActive();
    // Handlers may destroy either parent, so both are held as Refs and looked up again before
    // their own event.
    const Ref<Transform> left(oldParent);
    const Ref<Transform> joined(parent);
    RaiseOnBehaviours(true, &Behaviour::OnTransformParentChanged);
    if (Transform* t = left.Get())
        t->RaiseOnBehaviours(false, &Behaviour::OnTransformChildrenChanged);
    if (Transform* t = joined.Get())
        t->RaiseOnBehaviours(false, &Behaviour::OnTransformChildrenChanged);
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    // Undoes the parent's rotation from the left, the reverse of how rotation() composes the two.
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * world : world);
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then rotation, then translation: with scale 2, no rotation and position 5, a local x
    // of 1 becomes 7 in the parent.
    const Vector3 inParent = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
    return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

// Reverses TransformPoint, starting from the outermost parent: x = 7 less position 5 is 2, and
// divided by scale 2 gives 1 again. An axis with zero scale comes back as 0, so the round trip
// loses that coordinate.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    const Vector3 unrotated = Quaternion::Inverse(localRotation_) * (inParent - localPosition_);
    return DivideOrZero(unrotated, localScale_);
}

}  // namespace Orvel
