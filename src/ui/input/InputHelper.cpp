/*
 * Answers questions about the UI under the pointer in two ways: by asking the event system about a
 * pointer, or by raycasting at the mouse position and reading the hits. RaycastAtMouse fills
 * resultList, which all raycast queries share, so its hits are read straight after the call. Those
 * raycasts use the engine's mouse position even in test mode, while GetTouchByFingerId reads
 * through the facade.
 */
#include "ui/input/InputHelper.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/GraphicRaycaster.h"
#include "ui/input/InputExt.h"

namespace Framework {

namespace {

// The object is the target or lies below it.
bool IsAtOrBelow(const Orvel::GameObject* object, const Orvel::GameObject* target) {
    // A raycast that hits nothing gives a null object, which counts as not on the target.
    if (!object || !target) return false;
    return object->transform()->IsChildOf(target->transform());
}

// The graphic raycaster on the object or on its nearest ancestor that has one.
Orvel::GraphicRaycaster* RaycasterServing(const Orvel::GameObject* target) {
    for (const Orvel::Transform* t = target->transform(); t; t = t->parent())
        if (auto* raycaster = t->gameObject()->GetComponent<Orvel::GraphicRaycaster>())
            return raycaster;
    return nullptr;
}

}  // namespace

bool InputHelper::IsPointerOverSceneObject() {
    Orvel::EventSystem* eventSystem = Orvel::EventSystem::current();
    if (!eventSystem || InputExt::openTestMode()) return false;
    if (Orvel::Input::mousePresent()) return eventSystem->IsPointerOverGameObject();
    return AnyTouchOverUi(*eventSystem);
}

bool InputHelper::IsPointerOverSceneObjectEx() {
    Orvel::EventSystem* eventSystem = Orvel::EventSystem::current();
    if (!eventSystem) return false;
    if (eventSystem->IsPointerOverGameObject()) return true;
    return AnyTouchOverUi(*eventSystem);
}

bool InputHelper::AnyTouchOverUi(Orvel::EventSystem& eventSystem) {
    for (const Orvel::Touch& touch : Orvel::Input::touches())
        if (eventSystem.IsPointerOverGameObject(touch.fingerId)) return true;
    return false;
}

Orvel::Touch InputHelper::GetTouchByFingerId(int32_t fingerId) {
    const int32_t count = InputExt::touchCount();
    for (int32_t i = 0; i < count; ++i) {
        Orvel::Touch touch = InputExt::GetTouch(i);
        if (touch.fingerId == fingerId) return touch;
    }
    // The shared touch gets its id again before each return; the caller receives a copy.
    emptyTouch.fingerId = -1;
    return emptyTouch;
}

bool InputHelper::RaycastAtMouse() {
    Orvel::EventSystem* eventSystem = Orvel::EventSystem::current();
    if (!eventSystem) return false;
    // The event data is built for one event system, so it is reused between calls and made anew
    // once the current system is a different one.
    if (!curEventData || curEventSystem.Get() != eventSystem) {
        curEventSystem = eventSystem;
        curEventData = std::make_shared<Orvel::PointerEventData>(eventSystem);
    }
    const Orvel::Vector3 mouse = Orvel::Input::mousePosition();
    curEventData->SetPosition({mouse.x, mouse.y});
    eventSystem->RaycastAll(*curEventData, resultList);
    return true;
}

Orvel::GameObject* InputHelper::GetFirstPickSceneObject() {
    // The raycast has to come first in the condition, so that the emptiness test sees the hits of
    // this call.
    if (!RaycastAtMouse() || resultList.empty()) return nullptr;
    return resultList.front().gameObject;
}

bool InputHelper::IsPointerSelectedTarget(Orvel::GameObject* target) {
    if (Orvel::IsNull(target)) return false;
    return IsAtOrBelow(GetFirstPickSceneObject(), target);
}

// Looks through all hits and not just the front one, so a target covered by another object still
// counts, unlike in IsPointerSelectedTarget. Comparing the module leaves out hits reported by
// other raycasters.
bool InputHelper::IsPointerOverTarget(Orvel::GameObject* target) {
    if (Orvel::IsNull(target) || !RaycastAtMouse()) return false;
    const Orvel::GraphicRaycaster* raycaster = RaycasterServing(target);
    if (!raycaster) return false;
    for (const Orvel::RaycastResult& hit : resultList)
        if (hit.isValid() && hit.module == raycaster && IsAtOrBelow(hit.gameObject, target))
            return true;
    return false;
}

}  // namespace Framework
