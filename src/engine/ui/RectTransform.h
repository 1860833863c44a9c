#pragma once

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Math.h"
#include "engine/Transform.h"

namespace Orvel {

class GameObject;

// The transform of a UI object: a rectangle placed relative to the rectangle
// of its parent. The anchors (normalised points of the parent's rect) say
// which part of the parent it follows, the pivot (normalised point of its own
// rect) is the point the anchored position places and the point it scales and
// rotates about, and the size delta is its size beyond the anchors' span.
//
// Anchored position, size delta, anchors and pivot are the stored values;
// the local position's x and y follow from them and the parent's rect (its z
// is kept as set). A parent without a RectTransform has an empty rect at its
// origin.
//
// Whenever the rect changes (its own values or its parent's rect), the object's
// behaviours hear OnRectTransformDimensionsChange, and the children follow.
//
// An object becomes a UI object through AddComponent<RectTransform>(), which
// replaces its Transform keeping its parent, children and local values, or
// through a scene or template file naming "RectTransform", with the fields
// "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"
// (arrays [x, y]; a missing one keeps its value).
class RectTransform final : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v);
    Vector3 anchoredPosition3D() const {
        return {anchoredPosition_.x, anchoredPosition_.y, localPosition().z};
    }
    void SetAnchoredPosition3D(Vector3 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);

    // The lower left corner relative to the lower left anchor, and the upper
    // right corner relative to the upper right anchor.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The rect in local space, relative to the pivot.
    Rect rect() const;
    // Corners in local / world space: bottom-left, top-left, top-right,
    // bottom-right.
    void GetLocalCorners(Vector3 out[4]) const;
    void GetWorldCorners(Vector3 out[4]) const;

    // Sets the size along the axis, keeping the anchors: the size delta takes
    // what the anchors' span does not give.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to the parent's edge, inset from it, with the given size along
    // that edge's axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // Recomputes the rect and local position of this and every descendant now,
    // raising the callbacks of those whose rect changed.
    void ForceUpdateRectTransforms();

    // Setting the local position moves the anchored position with it.
    void SetLocalPosition(Vector3 p) override;

    // The fields of scene and template files (see the class comment).
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

private:
    friend class GameObject;

    RectTransform() = default;
    // Takes over the place, parent, children and local values of a Transform.
    void TakeOver(Transform& old) override;
    void ParentChanged() override;

    // The rect of the parent (empty at the origin without a RectTransform).
    Rect ParentRect() const;
    // Recomputes the rect and the local position from the stored values;
    // raises the callback and updates the children when the rect changed
    // (the children also when forced).
    void Refresh(bool force = false);
    void RaiseDimensionsChanged();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_;
    Vector2 sizeDelta_{100, 100};
    // The rect as last computed: kept current by every change of this or of
    // the parent's rect.
    Rect lastRect_{-50, -50, 100, 100};
};

}  // namespace Orvel
