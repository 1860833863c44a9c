#pragma once

#include <cstdint>

#include "engine/Math.h"

namespace Orvel {

class BaseRaycaster;
class GameObject;

// One hit of a pointer raycast. A value of the frame it was made in: the
// pointers are the engine's and must not be kept across frames (the pointer
// event record keeps its raycasts safely).
struct RaycastResult {
    GameObject* gameObject = nullptr;
    BaseRaycaster* module = nullptr;  // the raycaster that produced the hit
    // From the event camera along the ray; 0 without a camera.
    float distance = 0;
    // Position in the list the raycaster appended to, for a stable order.
    float index = 0;
    // The hit graphic's place in its canvas's draw order (higher is in front).
    int32_t depth = 0;
    int32_t sortingLayer = 0;
    int32_t sortingOrder = 0;
    Vector3 worldPosition{};
    Vector3 worldNormal{};
    Vector2 screenPosition{};
    int32_t displayIndex = 0;

    bool isValid() const { return module != nullptr && gameObject != nullptr; }
    void Clear() { *this = RaycastResult{}; }
};

}  // namespace Orvel
