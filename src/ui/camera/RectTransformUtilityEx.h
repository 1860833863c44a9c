#pragma once

#include "engine/Geometry.h"

namespace Orvel {
class Transform;
}

// Bounding boxes of UI rectangles in the local space of another transform.
class RectTransformUtilityEx {
public:
    RectTransformUtilityEx() = delete;

    // The box around the target's four world corners (recursive: around
    // those of every rect transform on the target and its active
    // descendants), in the local space of root. A missing target, one that is
    // no rect transform, or a recursive call that finds no rect transform
    // (an inactive target) gives the empty box (centre and size zero).
    // Throws std::invalid_argument for a missing root when there is a box to
    // place in it.
    static Orvel::Bounds CalculateRelativeRectTransformBounds(const Orvel::Transform* root,
                                                              const Orvel::Transform* target,
                                                              bool recursive);
};
