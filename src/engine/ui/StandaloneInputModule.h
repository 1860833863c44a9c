#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace Orvel {

class EventSystem;
class GameObject;

// Turns the frame's input (engine Input) into pointer events, beside an
// EventSystem on the same object. Each frame the touches are processed when
// there are any, else the mouse when one is present:
//   - the pointer's first raycast hit is the object it is over; moving onto
//     another object sends exit to the objects left (from the old one up to,
//     not including, the common parent) and enter to those entered;
//   - a press first selects: the nearest selectable control of the hit
//     (Selectable, enabled on an active object) becomes the event system's
//     selected object when it is interactable and the press is the left
//     button's; a press on anything else clears the selection (another
//     button's press on the selected control keeps it);
//   - a press sends down up the hierarchy from the hit; the object that took
//     it (else the nearest click handler) is the press object; the nearest
//     drag handler becomes the drag object and gets initialize-potential-drag;
//   - moving the pointer past EventSystem::pixelDragThreshold from the press
//     sends begin-drag to the drag object, then drag on every move; a drag
//     object other than the press object sends up to the press object and
//     cancels the click;
//   - a release sends up to the press object, click when the nearest click
//     handler of the hit is the one found at the press, end-drag to the drag
//     object while dragging; a finger's release also sends exit and forgets
//     the finger;
//   - the mouse wheel sends scroll up the hierarchy from the hit.
// The mouse's left, right and middle buttons are pointers -1, -2 and -3
// (sharing position and hits); a finger is its finger id.
class StandaloneInputModule final : public Behaviour {
public:
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    StandaloneInputModule();
    ~StandaloneInputModule() override;

    // One frame of input. The engine calls it for the current event system's
    // module; calling it again in the same frame processes the same input
    // again.
    void Process();

    // The record of a pointer as of the last frame, or null.
    std::shared_ptr<PointerEventData> GetPointerData(int32_t pointerId) const;
    // The pointer's record names an object it is over.
    bool IsPointerOverGameObject(int32_t pointerId) const;

    // Exits to what the pointers were over and every record dropped (the
    // module or its system is switched off).
    void OnDisable() override;

private:
    enum class ButtonState { NotChanged, Pressed, Released, PressedAndReleased };

    EventSystem* eventSystem() const;
    std::shared_ptr<PointerEventData> PointerData(int32_t id, bool& created);
    RaycastResult FirstHit(const PointerEventData& data);

    bool ProcessTouches();
    void ProcessMouse();
    void ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch);
    void Press(PointerEventData& data, GameObject* over, bool touch);
    void SelectOnPress(const PointerEventData& data, GameObject* over);
    void Release(PointerEventData& data, GameObject* over, bool touch);
    void ProcessMove(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter);
    void ClearPointers();

    std::map<int32_t, std::shared_ptr<PointerEventData>> pointers_;
    std::vector<RaycastResult> raycastCache_;
};

}  // namespace Orvel
