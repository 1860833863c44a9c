#pragma once

#include "engine/Geometry.h"
#include "engine/Math.h"

namespace Orvel {
class Camera;
}

// Camera conversions that every screen-space computation of the host goes
// through, so that a camera rendering at another resolution than the screen
// is corrected in one place.
class OrvelEngineObjectExtension {
public:
    OrvelEngineObjectExtension() = delete;

    // The ray from the camera through a screen point in pixels; the point's z
    // is not used by the engine's ray.
    static Orvel::Ray ScreenPointToRayExt(const Orvel::Camera& camera, Orvel::Vector3 position);
};
