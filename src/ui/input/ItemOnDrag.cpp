/*
 * Runs each press as a small state machine over mIsDown, isMoveScroll and isTriggerEvent.
 * OnPointerDown arms it, OnDrag moves mCurPos, Update measures distance and time, and Judge closes
 * the press with a verdict. Drag moves reach the list only after a scroll verdict, while the begin
 * and end of a drag are passed on whatever the verdict. Script callbacks go through Call, which
 * drops a function whose environment has ended.
 */
#include "ui/input/ItemOnDrag.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "native/LuaError.h"

namespace {

// The nearest component of type T on the object's parents.
template <class T>
T* FindOnParents(const Orvel::Transform* item) {
    for (const Orvel::Transform* t = item->parent(); t; t = t->parent())
        if (T* found = t->gameObject()->GetComponent<T>()) return found;
    return nullptr;
}

// The angle in degrees between the vector and straight up; 0 for a vector
// too short to have a direction.
float AngleToUp(Orvel::Vector2 v) {
    const float length = v.magnitude();
    if (length < 1e-15f) return 0;
    // Rounding can carry the quotient slightly past 1, where acos gives NaN. Straight up gives 0,
    // (1, 0) gives 90 and straight down gives 180.
    const float cosine = std::clamp(v.y / length, -1.0f, 1.0f);
    return std::acos(cosine) * 180.0f / std::numbers::pi_v<float>;
}

}  // namespace

void ItemOnDrag::OnPointerDown(Orvel::PointerEventData& /*eventData*/) {
    mPrevPos = mCurPos = Orvel::Input::mousePosition();
    mIsDown = true;
    isMoveScroll = false;
    isTriggerEvent = false;
    mCurTime = 0;
}

void ItemOnDrag::OnPointerUp(Orvel::PointerEventData& /*eventData*/) {
    mPrevPos = mCurPos = Orvel::Vector3{};
    mIsDown = false;
    // Judge sets isTriggerEvent for both verdicts, so neither a picked nor a scrolled press calls
    // endFunc.
    if (!isTriggerEvent) Call(endFunc);
}

void ItemOnDrag::OnBeginDrag(Orvel::PointerEventData& eventData) {
    // Passed on before there is a verdict, so that the list has had its begin if OnDrag later
    // forwards moves.
    if (Orvel::ScrollRect* list = TargetList()) list->OnBeginDrag(eventData);
}

void ItemOnDrag::OnDrag(Orvel::PointerEventData& eventData) {
    const Orvel::Vector2 position = eventData.position();
    mCurPos = {position.x, position.y, 0};
    if (!isMoveScroll) return;
    if (Orvel::ScrollRect* list = TargetList()) list->OnDrag(eventData);
}

void ItemOnDrag::OnEndDrag(Orvel::PointerEventData& eventData) {
    if (Orvel::ScrollRect* list = TargetList()) list->OnEndDrag(eventData);
}

void ItemOnDrag::Update() {
    if (!mIsDown) return;
    mCurTime += Orvel::Time::deltaTime();
    // Distance is tested before time, so a long move in the frame that also reaches mTotalTime is
    // judged by its direction. A move of exactly mBorderDis does not count, while a time of
    // exactly mTotalTime does.
    if (Orvel::Vector3::Distance(mPrevPos, mCurPos) > mBorderDis) {
        Judge(IsFingerMove());
        return;
    }
    if (mCurTime >= mTotalTime) Judge(true);
}

// The state is settled before selectFunc runs, so the callback finds the press closed and Update
// does not judge it again.
void ItemOnDrag::Judge(bool picks) {
    mCurTime = 0;
    mIsDown = false;
    isMoveScroll = !picks;
    isTriggerEvent = true;
    if (picks) Call(selectFunc);
}

bool ItemOnDrag::IsFingerMove() {
    // The vector runs from the current position back to the press, which does not matter as the
    // range of 45 to 135 is symmetric about 90. A drag of (10, 2) gives (-10, -2), about 101
    // degrees, hence sideways: it picks in a vertical list and scrolls a horizontal one. A list
    // that scrolls both ways is never picked from by moving; with no list, or one with neither
    // axis, a move picks.
    const Orvel::Vector3 move = mPrevPos - mCurPos;
    const float angle = AngleToUp({move.x, move.y});
    const bool sideways = angle > 45 && angle < 135;
    const Orvel::ScrollRect* list = TargetList();
    const bool horizontal = list && list->horizontal();
    const bool vertical = list && list->vertical();
    if (vertical && !horizontal) return sideways;
    if (horizontal && !vertical) return !sideways;
    return !horizontal && !vertical;
}

Orvel::ScrollRect* ItemOnDrag::TargetList() {
    if (IsCustomCurstomScrollRect) return TargetCustomScrollRect();
    return TargetScrollRect();
}

Orvel::ScrollRect* ItemOnDrag::TargetScrollRect() {
    if (IsCustomCurstomScrollRect) return nullptr;
    if (!mScrollRect) mScrollRect = FindOnParents<Orvel::ScrollRect>(transform());
    return mScrollRect.Get();
}

CustomScrollRect* ItemOnDrag::TargetCustomScrollRect() {
    if (!IsCustomCurstomScrollRect) return nullptr;
    if (!mCustomScrollRect) mCustomScrollRect = FindOnParents<CustomScrollRect>(transform());
    return mCustomScrollRect.Get();
}

void ItemOnDrag::SetTargetCustomScrollRect(CustomScrollRect* scrollRect) {
    mCustomScrollRect = scrollRect;
}

void ItemOnDrag::Call(std::optional<Lua::Function>& fn) {
    if (!fn) return;
    try {
        // A copy runs: the function may replace the one held.
        const Lua::Function running = *fn;
        running.Call();
    } catch (const Lua::DisposedError&) {
        fn.reset();  // its environment ended: nothing of it is called again
    }
}

void ItemOnDrag::ApplyFields(const Orvel::ComponentFields& fields) {
    IsCustomCurstomScrollRect =
        fields.GetBool("IsCustomCurstomScrollRect", IsCustomCurstomScrollRect);
    mBorderDis = fields.GetFloat("mBorderDis", mBorderDis);
    mTotalTime = fields.GetFloat("mTotalTime", mTotalTime);
    // A reference missing from the fields keeps its present value; the fields above get the same
    // effect by passing the current value as the default.
    if (fields.Has("mScrollRect"))
        mScrollRect = fields.GetComponent<Orvel::ScrollRect>("mScrollRect");
    if (fields.Has("mCustomScrollRect"))
        mCustomScrollRect = fields.GetComponent<CustomScrollRect>("mCustomScrollRect");
}

void ItemOnDrag::WriteFields(Orvel::ComponentFieldsWriter& fields) const {
    fields.SetBool("IsCustomCurstomScrollRect", IsCustomCurstomScrollRect);
    fields.SetFloat("mBorderDis", mBorderDis);
    fields.SetFloat("mTotalTime", mTotalTime);
    fields.SetReference("mScrollRect", mScrollRect.Get());
    fields.SetReference("mCustomScrollRect", mCustomScrollRect.Get());
}
