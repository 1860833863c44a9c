#pragma once

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/render/Camera.h"

// Marks the camera that renders the UI, so that screen points can be turned
// into UI rectangles from anywhere. The newest one made is the live one;
// destroying any of them leaves none. Main thread only.
class CameraUI final : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "CameraUI";

    // The live UI camera component, or null (also once it is destroyed).
    static inline Orvel::Ref<CameraUI> Instance;

    // The camera on the same object, taken at creation (null when there was
    // none, or once it is destroyed).
    Orvel::Ref<Orvel::Camera> Camera;

    void Awake() override;
    void OnDestroy() override;
};
