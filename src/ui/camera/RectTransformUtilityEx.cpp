/*
 * Gathers the target's rectangles, moves their world corners into root's local space and folds
 * them into one running minimum and maximum. Corners spanning (0,0,0) to (100,50,0) in that space
 * give centre (50,25,0) and size (100,50,0).
 */
#include "ui/camera/RectTransformUtilityEx.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Matrix4x4.h"
#include "engine/Object.h"
#include "engine/ui/RectTransform.h"

using Orvel::Bounds;
using Orvel::RectTransform;
using Orvel::Vector3;

namespace {

// Smallest and largest corner seen so far, starting from the far ends of
// the float range so that the first corner sets both.
struct Extent {
    Vector3 min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<float>::max()};
    // Uses -max() because min() is the smallest positive float; starting there, corners all at
    // negative x would never lower the maximum to their own value.
    Vector3 max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                -std::numeric_limits<float>::max()};

    void Add(Vector3 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    void AddCorners(const RectTransform& rect, const Orvel::Matrix4x4& toLocal) {
        Vector3 corners[4];
        rect.GetWorldCorners(corners);
        for (const Vector3& corner : corners) Add(toLocal.MultiplyPoint3x4(corner));
    }
};

}  // namespace

Bounds RectTransformUtilityEx::CalculateRelativeRectTransformBounds(const Orvel::Transform* root,
                                                                    const Orvel::Transform* target,
                                                                    bool recursive) {
    // The cast gives null for a null target as well as for another transform type, so one check
    // covers both.
    const auto* rect = dynamic_cast<const RectTransform*>(target);
    if (Orvel::IsNull(rect)) return {};
    std::vector<RectTransform*> rects;
    if (recursive) {
        rects = rect->gameObject()->GetComponentsInChildren<RectTransform>(false);
        // Without this exit the untouched Extent would produce an inverted, enormous box.
        if (rects.empty()) return {};
    }
    // Checked after the empty results, so a missing target returns the empty box even when root is
    // missing too.
    if (Orvel::IsNull(root))
        throw std::invalid_argument(
            "CalculateRelativeRectTransformBounds: the root is null or destroyed");
    const Orvel::Matrix4x4 toLocal = root->worldToLocalMatrix();
    Extent extent;
    // The recursive list already contains the target itself.
    if (!recursive) extent.AddCorners(*rect, toLocal);
    for (const RectTransform* r : rects) extent.AddCorners(*r, toLocal);
    Bounds bounds;
    bounds.SetMinMax(extent.min, extent.max);
    return bounds;
}
