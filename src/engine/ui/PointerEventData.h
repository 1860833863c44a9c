#pragma once

#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/BaseEventData.h"
#include "engine/ui/RaycastResult.h"

namespace Orvel {

class BaseRaycaster;
class Camera;
class GameObject;

// The record of one pointer (the mouse's buttons, or one finger) that the
// input module keeps from frame to frame and hands to every handler. Held
// through std::shared_ptr, so that scripts and components may keep one; the
// objects it names read as null once destroyed.
class PointerEventData : public BaseEventData {
public:
    enum class InputButton : int32_t { Left = 0, Right = 1, Middle = 2 };

    explicit PointerEventData(EventSystem* eventSystem = nullptr);
    ~PointerEventData() override;
    PointerEventData(const PointerEventData&);
    PointerEventData& operator=(const PointerEventData&);

    // Screen pixels from the bottom-left corner.
    Vector2 position() const { return position_; }
    void SetPosition(Vector2 p) { position_ = p; }
    // Movement since the last frame.
    Vector2 delta() const { return delta_; }
    void SetDelta(Vector2 d) { delta_ = d; }
    // Where the press happened.
    Vector2 pressPosition() const { return pressPosition_; }
    void SetPressPosition(Vector2 p) { pressPosition_ = p; }
    InputButton button() const { return button_; }
    void SetButton(InputButton b) { button_ = b; }
    // -1, -2, -3 for the mouse's left, right and middle buttons; a touch's
    // finger id otherwise.
    int32_t pointerId() const { return pointerId_; }
    void SetPointerId(int32_t id) { pointerId_ = id; }
    Vector2 scrollDelta() const { return scrollDelta_; }
    void SetScrollDelta(Vector2 d) { scrollDelta_ = d; }

    // The first hit under the pointer this frame, and the one at the press.
    // A hit whose object or raycaster has been destroyed reads as empty.
    RaycastResult pointerCurrentRaycast() const { return current_.Read(); }
    void SetPointerCurrentRaycast(const RaycastResult& r) { current_.Write(r); }
    RaycastResult pointerPressRaycast() const { return press_.Read(); }
    void SetPointerPressRaycast(const RaycastResult& r) { press_.Write(r); }

    // The object that took the press (its down handler, else its click
    // handler, up the hierarchy), the object actually hit at the press, the
    // object whose click handler the release may reach, the object that
    // receives the drags, and the object the pointer is over.
    GameObject* pointerPress() const { return pointerPress_.Get(); }
    void SetPointerPress(GameObject* obj);
    GameObject* rawPointerPress() const { return rawPointerPress_.Get(); }
    void SetRawPointerPress(GameObject* obj);
    GameObject* pointerClick() const { return pointerClick_.Get(); }
    void SetPointerClick(GameObject* obj);
    GameObject* pointerDrag() const { return pointerDrag_.Get(); }
    void SetPointerDrag(GameObject* obj);
    GameObject* pointerEnter() const { return pointerEnter_.Get(); }
    void SetPointerEnter(GameObject* obj);
    // The press object of the previous press (for click counting).
    GameObject* lastPress() const { return lastPress_.Get(); }

    // The objects the pointer is over, from the entered one up to the root
    // of what was entered; destroyed ones are left out.
    std::vector<GameObject*> hovered() const;
    void AddHovered(GameObject* obj);
    void RemoveHovered(const GameObject* obj);
    void ClearHovered() { hovered_.clear(); }

    bool eligibleForClick() const { return eligibleForClick_; }
    void SetEligibleForClick(bool v) { eligibleForClick_ = v; }
    bool dragging() const { return dragging_; }
    void SetDragging(bool v) { dragging_ = v; }
    bool useDragThreshold() const { return useDragThreshold_; }
    void SetUseDragThreshold(bool v) { useDragThreshold_ = v; }
    int32_t clickCount() const { return clickCount_; }
    void SetClickCount(int32_t n) { clickCount_ = n; }
    // Unscaled time of the last press, in seconds.
    float clickTime() const { return clickTime_; }
    void SetClickTime(float t) { clickTime_ = t; }

    // The cameras of the raycasters behind the current and the press hit
    // (null for overlay canvases).
    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;

    bool IsPointerMoving() const { return delta_.sqrMagnitude() > 0; }
    bool IsScrolling() const { return scrollDelta_.sqrMagnitude() > 0; }

private:
    // A raycast kept across frames: the raw pointers are handed out only
    // while their objects live.
    class KeptRaycast {
    public:
        RaycastResult Read() const;
        void Write(const RaycastResult& r);

    private:
        RaycastResult result_;
        Ref<GameObject> object_;
        Ref<BaseRaycaster> module_;
    };

    Vector2 position_{};
    Vector2 delta_{};
    Vector2 pressPosition_{};
    Vector2 scrollDelta_{};
    InputButton button_ = InputButton::Left;
    int32_t pointerId_ = -1;
    KeptRaycast current_;
    KeptRaycast press_;
    Ref<GameObject> pointerPress_;
    Ref<GameObject> lastPress_;
    Ref<GameObject> rawPointerPress_;
    Ref<GameObject> pointerClick_;
    Ref<GameObject> pointerDrag_;
    Ref<GameObject> pointerEnter_;
    std::vector<Ref<GameObject>> hovered_;
    bool eligibleForClick_ = false;
    bool dragging_ = false;
    bool useDragThreshold_ = true;
    int32_t clickCount_ = 0;
    float clickTime_ = 0;
};

}  // namespace Orvel
