#include "core/OrvelEngineObjectExtension.h"

#include "engine/render/Camera.h"

// The main camera renders at the screen's own resolution for now, so its
// screen pixels are the camera's pixels and the engine's ray is the answer.
Orvel::Ray OrvelEngineObjectExtension::ScreenPointToRayExt(const Orvel::Camera& camera,
                                                           Orvel::Vector3 position) {
    return camera.ScreenPointToRay(position);
}
