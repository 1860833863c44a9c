#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Matrix4x4.h"

namespace Orvel {

class Behaviour;

// Position, rotation and scale of a scene object, relative to its parent.
// World values compose the chain of parents (scale, then rotation, then
// translation at every level).
class Transform : public Component {
public:
    Transform* parent() const { return parent_; }
    // Moves the object under a new parent (nullptr: to the root of its
    // scene). With worldPositionStays the world position, rotation and
    // (as far as it can be kept) scale stay the same. Parenting under itself
    // or under one of its descendants is refused with an error log.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int32_t childCount() const { return static_cast<int32_t>(children_.size()); }
    // Throws std::out_of_range for a bad index.
    Transform* GetChild(int32_t index) const;
    // A direct child by name, or a path of names ("a/b/c"); nullptr if absent.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;
    Transform* root() const;
    int32_t GetSiblingIndex() const;
    // Moves the object to that place among its parent's children (clamped
    // to the first and the last place); a root object stays where it is.
    void SetSiblingIndex(int32_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    Vector3 localPosition() const { return localPosition_; }
    // A RectTransform moves its anchored position with it.
    virtual void SetLocalPosition(Vector3 p) {
        localPosition_ = p;
        MarkChanged();
    }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) {
        localRotation_ = q;
        MarkChanged();
    }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) {
        localScale_ = s;
        MarkChanged();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    // Approximate world scale: exact without rotated non-uniform scales.
    Vector3 lossyScale() const;

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const {
        return Quaternion::Inverse(rotation()) * world;
    }

    const std::vector<Transform*>& children() const { return children_; }

    // True from creation until cleared, and again after any change of the
    // local position, rotation, scale or parent of this transform or of one
    // of its ancestors (a set counts even when the value stays the same).
    bool hasChanged() const { return hasChanged_; }
    void SetHasChanged(bool changed) { hasChanged_ = changed; }

    // Local to world (and back) as matrices.
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

protected:
    Transform() = default;
    // After the parent changed (the world values kept or not).
    virtual void ParentChanged() {}
    // Sets the local position as stored, without the derived classes' say.
    void StoreLocalPosition(Vector3 p) {
        localPosition_ = p;
        MarkChanged();
    }
    // Takes the place of the object's previous transform: its parent, its
    // children and its local values.
    virtual void TakeOver(Transform& old);

private:
    friend class GameObject;
    friend class RectTransform;

    bool CanBeDestroyedAlone() const override { return false; }
    // The transform events of the behaviours of the object (and of its
    // descendants, with the subtree flag).
    void RaiseOnBehaviours(bool subtree, void (Behaviour::*event)());
    void RemoveChild(Transform* child);
    // Sets the changed flag here and on every descendant.
    void MarkChanged();

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    bool hasChanged_ = true;
};

}  // namespace Orvel
