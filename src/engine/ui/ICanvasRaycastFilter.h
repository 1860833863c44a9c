#pragma once

#include "engine/Math.h"

namespace Orvel {

class Camera;

// A component that can veto pointer hits on its object and everything below
// it: a graphic is hit only when every filter on it and on its parents (up to
// a canvas that overrides sorting) accepts the point. Filters on disabled
// behaviours do not take part.
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    // screenPoint in pixels; eventCamera null for overlay canvases.
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) const = 0;
};

}  // namespace Orvel
