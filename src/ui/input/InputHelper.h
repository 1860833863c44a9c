#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace Orvel {
class GameObject;
}

namespace Framework {

// Whether the pointer is over the UI and what it picks there, by the
// engine's current event system. Without one every query answers false or
// none. Process-wide state; main thread only.
class InputHelper {
public:
    InputHelper() = delete;

    // False in the facade's test mode. With a mouse, the mouse pointer's
    // test; without, the first touch over a UI object.
    static bool IsPointerOverSceneObject();
    // The mouse pointer's test, then the touches' (test mode not consulted).
    static bool IsPointerOverSceneObjectEx();
    // The first of the facade's touches with that finger id; otherwise a
    // touch with finger id -1.
    static Orvel::Touch GetTouchByFingerId(int32_t fingerId);
    // The front object of a UI raycast at the engine's mouse position.
    static Orvel::GameObject* GetFirstPickSceneObject();
    // The picked object is the target or lies below it.
    static bool IsPointerSelectedTarget(Orvel::GameObject* target);
    // Some valid hit of the raycast at the engine's mouse position came from
    // the graphic raycaster that serves the target (its own or its nearest
    // ancestor's) and lies on the target or below it.
    static bool IsPointerOverTarget(Orvel::GameObject* target);

private:
    // Raycasts all UI at the engine's mouse position into resultList; false
    // without an event system.
    static bool RaycastAtMouse();
    static bool AnyTouchOverUi(Orvel::EventSystem& eventSystem);

    static inline Orvel::Touch emptyTouch{};
    static inline Orvel::Ref<Orvel::EventSystem> curEventSystem;
    static inline std::shared_ptr<Orvel::PointerEventData> curEventData;
    static inline std::vector<Orvel::RaycastResult> resultList;
};

}  // namespace Framework
