/*
 * Holds the state of a pointer between events, with its objects kept as Ref so that destroyed ones
 * read as null. Setters replace one reference each, except that a new press object also moves the
 * old one to lastPress. Raycast hits are stored with references to their object and raycaster, and
 * the camera lookups read through that check.
 */
#include "engine/ui/PointerEventData.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/BaseRaycaster.h"

namespace Orvel {

PointerEventData::PointerEventData(EventSystem* eventSystem) : BaseEventData(eventSystem) {}
PointerEventData::~PointerEventData() = default;
PointerEventData::PointerEventData(const PointerEventData&) = default;
PointerEventData& PointerEventData::operator=(const PointerEventData&) = default;

RaycastResult PointerEventData::KeptRaycast::Read() const {
    // Both must be alive, since result_ carries raw pointers to them; a hit written without either
    // one also reads as empty.
    if (object_.IsNull() || module_.IsNull()) return {};
    return result_;
}

void PointerEventData::KeptRaycast::Write(const RaycastResult& r) {
    result_ = r;
    object_ = r.gameObject;
    module_ = r.module;
}

void PointerEventData::SetPointerPress(GameObject* obj) {
    // The press object of a press is kept as the last press once a new one
    // replaces it, so that the next press can count clicks.
    if (pointerPress_.Get() != obj && pointerPress_) lastPress_ = pointerPress_;
    // Setting null also moves the old object to lastPress_, and a following press leaves it there
    // because pointerPress_ is then empty.
    pointerPress_ = obj;
}

void PointerEventData::SetRawPointerPress(GameObject* obj) {
    rawPointerPress_ = obj;
}

void PointerEventData::SetPointerClick(GameObject* obj) {
    pointerClick_ = obj;
}

void PointerEventData::SetPointerDrag(GameObject* obj) {
    pointerDrag_ = obj;
}

void PointerEventData::SetPointerEnter(GameObject* obj) {
    pointerEnter_ = obj;
}

std::vector<GameObject*> PointerEventData::hovered() const {
    std::vector<GameObject*> live;
    // Dead entries are skipped but stay in hovered_ until removed or cleared.
    for (const auto& ref : hovered_)
        if (GameObject* obj = ref.Get()) live.push_back(obj);
    return live;
}

void PointerEventData::AddHovered(GameObject* obj) {
    if (!IsNull(obj)) hovered_.emplace_back(obj);
}

void PointerEventData::RemoveHovered(const GameObject* obj) {
    // Removes only the first match, so an object added twice stays listed once.
    auto it = std::find_if(hovered_.begin(), hovered_.end(),
                           [obj](const Ref<GameObject>& ref) { return ref.Get() == obj; });
    if (it != hovered_.end()) hovered_.erase(it);
}

Camera* PointerEventData::enterEventCamera() const {
    // Works on one checked copy, so the module tested is the module used.
    const RaycastResult hit = pointerCurrentRaycast();
    return hit.module ? hit.module->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    const RaycastResult hit = pointerPressRaycast();
    return hit.module ? hit.module->eventCamera() : nullptr;
}

}  // namespace Orvel
