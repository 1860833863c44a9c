/*
 * Turns touch or mouse state into pointer events sent to game objects. Process picks the source; a
 * pointer's record in pointers_ is refreshed and given its raycast hit, then press and release,
 * hover changes and dragging follow in that order. The record carries the press, click and drag
 * objects from frame to frame, which is how a release knows where its press began. Handlers run in
 * the middle of this and may destroy objects or disable the module, so parent chains are kept as
 * handles and the touch loop checks its state again.
 */
#include "engine/ui/StandaloneInputModule.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Selectable.h"

namespace Orvel {

namespace {

using Button = PointerEventData::InputButton;

// Presses close enough in time on the same object count as one more click.
constexpr float kMultiClickSeconds = 0.3f;

// Squared lengths are compared, which spares a square root. With a threshold of 10, a move of (6,
// 8) gives 36 + 64 = 100, which reaches 100 and starts the drag.
bool ShouldStartDrag(Vector2 pressPosition, Vector2 position, float threshold,
                     bool useDragThreshold) {
    if (!useDragThreshold) return true;
    return (pressPosition - position).sqrMagnitude() >= threshold * threshold;
}

// The object and its parents, bottom up, as handles: handlers on the way may
// destroy or move them.
std::vector<Ref<GameObject>> Chain(GameObject* from, const GameObject* stopAt) {
    std::vector<Ref<GameObject>> chain;
    if (IsNull(from)) return chain;
    for (Transform* t = from->transform(); t; t = t->parent()) {
        if (t->gameObject() == stopAt) break;
        chain.emplace_back(t->gameObject());
    }
    return chain;
}

// An object counts as its own ancestor here: going from a panel to a button inside it, the common
// root is the panel, so the panel gets neither an exit nor a second enter. Objects in separate
// trees give null.
GameObject* FindCommonRoot(GameObject* a, GameObject* b) {
    if (IsNull(a) || IsNull(b)) return nullptr;
    for (Transform* ta = a->transform(); ta; ta = ta->parent())
        for (Transform* tb = b->transform(); tb; tb = tb->parent())
            if (ta == tb) return ta->gameObject();
    return nullptr;
}

}  // namespace

StandaloneInputModule::StandaloneInputModule() = default;
StandaloneInputModule::~StandaloneInputModule() = default;

EventSystem* StandaloneInputModule::eventSystem() const {
    return gameObject()->GetComponent<EventSystem>();
}

void StandaloneInputModule::Process() {
    if (!eventSystem()) return;
    if (!ProcessTouches() && Input::mousePresent()) ProcessMouse();
}

std::shared_ptr<PointerEventData> StandaloneInputModule::GetPointerData(int32_t pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second;
}

bool StandaloneInputModule::IsPointerOverGameObject(int32_t pointerId) const {
    auto data = GetPointerData(pointerId);
    return data && data->pointerEnter() != nullptr;
}

void StandaloneInputModule::OnDisable() {
    ClearPointers();
}

std::shared_ptr<PointerEventData> StandaloneInputModule::PointerData(int32_t id, bool& created) {
    // operator[] adds an empty slot for an unknown id, and that emptiness tells a new pointer from
    // a known one. The shared_ptr returned keeps the record alive for the caller even if a handler
    // clears the map meanwhile.
    auto& slot = pointers_[id];
    created = !slot;
    if (created) {
        slot = std::make_shared<PointerEventData>(eventSystem());
        slot->SetPointerId(id);
    }
    return slot;
}

RaycastResult StandaloneInputModule::FirstHit(const PointerEventData& data) {
    EventSystem* system = eventSystem();
    if (!system) return {};
    system->RaycastAll(data, raycastCache_);
    RaycastResult first;
    // Entries without an object are passed over, so the order RaycastAll leaves decides the hit;
    // with none, the result stays empty.
    for (const RaycastResult& hit : raycastCache_)
        if (hit.gameObject) {
            first = hit;
            break;
        }
    raycastCache_.clear();
    return first;
}

bool StandaloneInputModule::ProcessTouches() {
    const std::vector<Touch> touches = Input::touches();
    for (const Touch& touch : touches) {
        if (!isActiveAndEnabled()) break;  // a handler switched the module off
        if (touch.type == TouchType::Indirect) continue;
        bool created = false;
        auto data = PointerData(touch.fingerId, created);
        data->Reset();
        // A finger first met in a later phase, for example when the module was enabled mid-touch,
        // has no record yet and is treated as a press too.
        const bool pressed = created || touch.phase == TouchPhase::Began;
        const bool released =
            touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
        if (created) data->SetPosition(touch.position);
        data->SetDelta(pressed ? Vector2{} : touch.position - data->position());
        data->SetPosition(touch.position);
        data->SetButton(Button::Left);
        data->SetScrollDelta({});
        // A cancelled touch gets no hit, so Release finds no click handler under it: the press
        // object is still sent its up, but no click follows.
        data->SetPointerCurrentRaycast(touch.phase == TouchPhase::Canceled ? RaycastResult{}
                                                                           : FirstHit(*data));
        ProcessPress(*data, pressed, released, true);
        // Release has already sent the exits for a finger, so move and drag are skipped;
        // ProcessMove would enter the object under it again.
        if (released) {
            pointers_.erase(touch.fingerId);
            continue;
        }
        ProcessMove(*data);
        ProcessDrag(*data);
    }
    return !touches.empty();
}

void StandaloneInputModule::ProcessMouse() {
    bool created = false;
    auto left = PointerData(kMouseLeftId, created);
    left->Reset();
    const Vector3 mouse = Input::mousePosition();
    const Vector2 position{mouse.x, mouse.y};
    // A new record starts at the current position, so its first delta is zero rather than a jump
    // from the default position.
    if (created) left->SetPosition(position);
    left->SetDelta(position - left->position());
    left->SetPosition(position);
    left->SetScrollDelta(Input::mouseScrollDelta());
    left->SetButton(Button::Left);
    left->SetPointerCurrentRaycast(FirstHit(*left));

    // The other buttons share the left one's pointer.
    auto copyOf = [&](int32_t id, Button button) {
        bool made = false;
        auto data = PointerData(id, made);
        data->Reset();
        data->SetPosition(left->position());
        data->SetDelta(left->delta());
        data->SetScrollDelta(left->scrollDelta());
        data->SetPointerCurrentRaycast(left->pointerCurrentRaycast());
        // The hover object is copied without sending events. ProcessMove runs for the left pointer
        // alone, so a mouse move is not reported once per button.
        data->SetPointerEnter(left->pointerEnter());
        data->SetButton(button);
        return data;
    };
    auto right = copyOf(kMouseRightId, Button::Right);
    auto middle = copyOf(kMouseMiddleId, Button::Middle);

    ProcessPress(*left, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), false);
    ProcessMove(*left);
    ProcessDrag(*left);
    ProcessPress(*right, Input::GetMouseButtonDown(1), Input::GetMouseButtonUp(1), false);
    ProcessDrag(*right);
    ProcessPress(*middle, Input::GetMouseButtonDown(2), Input::GetMouseButtonUp(2), false);
    ProcessDrag(*middle);

    if (left->IsScrolling()) {
        GameObject* over = left->pointerCurrentRaycast().gameObject;
        GameObject* receiver = ExecuteEvents::GetEventHandler<IScrollHandler>(over);
        ExecuteEvents::ExecuteHierarchy(receiver, *left, ExecuteEvents::scrollHandler);
    }
}

void StandaloneInputModule::ProcessPress(PointerEventData& data, bool pressed, bool released,
                                         bool touch) {
    GameObject* over = data.pointerCurrentRaycast().gameObject;
    if (pressed) Press(data, over, touch);
    if (released) Release(data, data.pointerCurrentRaycast().gameObject, touch);
}

void StandaloneInputModule::Press(PointerEventData& data, GameObject* over, bool touch) {
    data.SetEligibleForClick(true);
    data.SetDelta({});
    data.SetDragging(false);
    data.SetUseDragThreshold(true);
    data.SetPressPosition(data.position());
    data.SetPointerPressRaycast(data.pointerCurrentRaycast());
    // A finger has no hover before it lands, so its enter is sent here, ahead of the down. The
    // mouse gets its enter from ProcessMove.
    if (touch && data.pointerEnter() != over) HandlePointerExitAndEnter(data, over);
    SelectOnPress(data, over);

    GameObject* pressed =
        ExecuteEvents::ExecuteHierarchy(over, data, ExecuteEvents::pointerDownHandler);
    GameObject* click = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // When no object takes the down, the click handler stands in as the press object, so it can
    // still be sent the up and have its repeated clicks counted.
    if (!pressed) pressed = click;

    const float now = Time::unscaledTime();
    // The time runs from the previous press, not from its release. While lastPress still names the
    // object, presses at 2.0, 2.2 and 2.6 seconds count 1, 2 and then 1, since the last gap of 0.4
    // is past the limit.
    const bool again =
        pressed && pressed == data.lastPress() && now - data.clickTime() < kMultiClickSeconds;
    data.SetClickCount(again ? data.clickCount() + 1 : 1);
    data.SetPointerPress(pressed);
    data.SetRawPointerPress(over);
    data.SetPointerClick(click);
    data.SetClickTime(now);

    data.SetPointerDrag(ExecuteEvents::GetEventHandler<IDragHandler>(over));
    if (GameObject* drag = data.pointerDrag())
        ExecuteEvents::Execute(drag, data, ExecuteEvents::initializePotentialDrag);
}

void StandaloneInputModule::SelectOnPress(const PointerEventData& data, GameObject* over) {
    EventSystem* system = eventSystem();
    if (!system) return;
    GameObject* control = ExecuteEvents::GetEventHandler<Selectable>(over);
    // The old selection is dropped for any button and before the new control is examined, so
    // pressing a different control that is not interactable leaves nothing selected.
    if (control != system->currentSelectedGameObject()) system->SetSelectedGameObject(nullptr);
    if (!control || data.button() != Button::Left) return;
    for (const Selectable* selectable : control->GetComponents<Selectable>())
        if (selectable->IsActive() && selectable->IsInteractable())
            return system->SetSelectedGameObject(control);
}

void StandaloneInputModule::Release(PointerEventData& data, GameObject* over, bool touch) {
    ExecuteEvents::Execute(data.pointerPress(), data, ExecuteEvents::pointerUpHandler);
    GameObject* click = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // The same click handler is needed at both ends: press one button, slide to another and
    // release, and neither is clicked. ProcessDrag can also have withdrawn the click by clearing
    // the eligibility.
    if (data.pointerClick() && data.pointerClick() == click && data.eligibleForClick())
        ExecuteEvents::Execute(click, data, ExecuteEvents::pointerClickHandler);

    const bool wasDragging = data.dragging();
    data.SetEligibleForClick(false);
    data.SetPointerPress(nullptr);
    data.SetRawPointerPress(nullptr);
    data.SetPointerClick(nullptr);
    // End-drag goes out while dragging and pointerDrag are still set, so its handlers can read
    // both. A drag object whose drag never began gets none.
    if (GameObject* drag = data.pointerDrag(); drag && wasDragging)
        ExecuteEvents::Execute(drag, data, ExecuteEvents::endDragHandler);
    data.SetDragging(false);
    data.SetPointerDrag(nullptr);

    // A lifted finger is over nothing any more; the mouse may have moved onto
    // something else while the press held it.
    if (touch) {
        HandlePointerExitAndEnter(data, nullptr);
    } else if (over != data.pointerEnter()) {
        HandlePointerExitAndEnter(data, nullptr);
        HandlePointerExitAndEnter(data, over);
    }
}

void StandaloneInputModule::ProcessMove(PointerEventData& data) {
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast().gameObject);
}

void StandaloneInputModule::ProcessDrag(PointerEventData& data) {
    if (!data.IsPointerMoving() || !data.pointerDrag()) return;
    if (!data.dragging()) {
        const EventSystem* system = eventSystem();
        const float threshold = system ? static_cast<float>(system->pixelDragThreshold()) : 0;
        if (ShouldStartDrag(data.pressPosition(), data.position(), threshold,
                            data.useDragThreshold())) {
            // Control runs on below after this, so begin-drag and the first drag are sent in the
            // same frame.
            ExecuteEvents::Execute(data.pointerDrag(), data, ExecuteEvents::beginDragHandler);
            data.SetDragging(true);
        }
    }
    if (!data.dragging()) return;
    // The drag takes the pointer over: for a button inside a draggable list, the button gets its
    // up early, and clearing the eligibility keeps Release from clicking it.
    if (data.pointerPress() != data.pointerDrag()) {
        ExecuteEvents::Execute(data.pointerPress(), data, ExecuteEvents::pointerUpHandler);
        data.SetEligibleForClick(false);
        data.SetPointerPress(nullptr);
        data.SetRawPointerPress(nullptr);
    }
    ExecuteEvents::Execute(data.pointerDrag(), data, ExecuteEvents::dragHandler);
}

void StandaloneInputModule::HandlePointerExitAndEnter(PointerEventData& data,
                                                      GameObject* newEnter) {
    if (IsNull(newEnter)) newEnter = nullptr;
    // With either side empty there is no common parent to spare, so whatever is still listed as
    // hovered gets its exit. If there is a new object, the code goes on and enters its full chain.
    if (!newEnter || !data.pointerEnter()) {
        for (GameObject* obj : data.hovered())
            ExecuteEvents::Execute(obj, data, ExecuteEvents::pointerExitHandler);
        data.ClearHovered();
        if (!newEnter) {
            data.SetPointerEnter(nullptr);
            return;
        }
    }
    if (data.pointerEnter() == newEnter) return;

    GameObject* commonRoot = FindCommonRoot(data.pointerEnter(), newEnter);
    // The common root and everything above it stay hovered and are sent nothing. Exits go out
    // before pointerEnter changes, enters after it.
    for (const Ref<GameObject>& left : Chain(data.pointerEnter(), commonRoot)) {
        ExecuteEvents::Execute(left.Get(), data, ExecuteEvents::pointerExitHandler);
        data.RemoveHovered(left.Get());
    }
    data.SetPointerEnter(newEnter);
    for (const Ref<GameObject>& entered : Chain(newEnter, commonRoot)) {
        // An enter handler run earlier in this loop may have destroyed the object, which leaves
        // its handle empty.
        if (!entered) continue;
        ExecuteEvents::Execute(entered.Get(), data, ExecuteEvents::pointerEnterHandler);
        data.AddHovered(entered.Get());
    }
}

void StandaloneInputModule::ClearPointers() {
    // The records move to a local map first, so exit handlers that look up a pointer find none and
    // cannot disturb this loop. The clear is there because a moved-from map has no specified
    // content.
    auto pointers = std::move(pointers_);
    pointers_.clear();
    for (auto& [id, data] : pointers) HandlePointerExitAndEnter(*data, nullptr);
}

}  // namespace Orvel
