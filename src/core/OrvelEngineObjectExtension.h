#pragma once

#include <optional>
#include <stdexcept>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace Orvel {
class Camera;
}

// Extension operations on engine objects. The camera conversions are the
// ones every screen-space computation of the host goes through for the main
// camera: while the main camera renders into a texture scaled against the
// screen, its pixels are not the screen's, and the factor is applied here, in
// one place. Main thread only.
class OrvelEngineObjectExtension {
public:
    OrvelEngineObjectExtension() = delete;

    // The factor the main camera's pixels stand to the screen's while it
    // renders into a scaled texture, or nothing while they are the screen's.
    // The dynamic resolution answers it; it lives above this library and
    // hands the query down once it is set up. Without a query the main camera
    // renders at the screen's resolution.
    using MainCameraScaleQuery = std::optional<float> (*)();
    static void SetMainCameraScaleQuery(MainCameraScaleQuery query) { scaleQuery_ = query; }

    // True for an empty reference and for a destroyed object.
    static bool IsNull(const Orvel::Object* object) { return Orvel::IsNull(object); }

    // The component of type T on the object, or a new one added when there is
    // none. Throws std::invalid_argument for a null or destroyed object.
    template <class T>
    static T* GetOrAddComponent(Orvel::GameObject* object) {
        if (IsNull(object))
            throw std::invalid_argument("GetOrAddComponent: the object is null or destroyed");
        if (T* found = object->GetComponent<T>()) return found;
        return object->AddComponent<T>();
    }
    // The same on the scene object the component sits on.
    template <class T>
    static T* GetOrAddComponent(Orvel::Component* component) {
        if (IsNull(component))
            throw std::invalid_argument("GetOrAddComponent: the component is null or destroyed");
        return GetOrAddComponent<T>(component->gameObject());
    }

    // The engine's conversions of the camera, in screen pixels; for the main
    // camera rendering into a scaled texture all three components (the depth
    // z too) are divided by the factor on the way to the screen and
    // multiplied by it on the way back, so a round trip returns the same
    // world point whatever the factor.
    static Orvel::Vector3 WorldToScreenPointExt(const Orvel::Camera& camera,
                                                Orvel::Vector3 position);
    // The point's z is the distance in front of the camera.
    static Orvel::Vector3 ScreenToWorldPointExt(const Orvel::Camera& camera,
                                                Orvel::Vector3 position);
    // The engine's ray does not use the point's z.
    static Orvel::Ray ScreenPointToRayExt(const Orvel::Camera& camera, Orvel::Vector3 position);

private:
    // The factor to apply for this camera, or nothing.
    static std::optional<float> CorrectionFor(const Orvel::Camera& camera);

    static inline MainCameraScaleQuery scaleQuery_ = nullptr;
};
