#pragma once

#include <optional>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollRect.h"
#include "native/LuaRef.h"
#include "ui/scroll/CustomScrollRect.h"

// An item of a scrolling list that judges each press: held still for
// mTotalTime seconds, or moved past mBorderDis pixels across the list's
// scroll direction, the press picks the item (selectFunc is called); moved
// along the scroll direction, it scrolls the list (the drags go on to the
// list's scroll rectangle). A press released before any judgement calls
// endFunc. Every press is judged from a time of 0.
class ItemOnDrag : public Orvel::Behaviour,
                   public Orvel::IPointerDownHandler,
                   public Orvel::IPointerUpHandler,
                   public Orvel::IBeginDragHandler,
                   public Orvel::IDragHandler,
                   public Orvel::IEndDragHandler {
public:
    static constexpr const char* TypeName = "ItemOnDrag";

    void OnPointerDown(Orvel::PointerEventData& eventData) override;
    void OnPointerUp(Orvel::PointerEventData& eventData) override;
    void OnBeginDrag(Orvel::PointerEventData& eventData) override;
    void OnDrag(Orvel::PointerEventData& eventData) override;
    void OnEndDrag(Orvel::PointerEventData& eventData) override;

    void SetRefreshLuaFunction(std::optional<Lua::Function> fn) { selectFunc = std::move(fn); }
    void SetReleaseCallback(std::optional<Lua::Function> fn) { endFunc = std::move(fn); }
    void UpdateScrollRect(Orvel::ScrollRect* scrollRect) { mScrollRect = scrollRect; }
    void UpdateTotalTime(float seconds) { mTotalTime = seconds; }

    // The list of the configured kind: the one stored, else the nearest on
    // the item's parents (then stored). The other kind answers none.
    Orvel::ScrollRect* TargetScrollRect();
    void SetTargetScrollRect(Orvel::ScrollRect* scrollRect) { mScrollRect = scrollRect; }
    CustomScrollRect* TargetCustomScrollRect();
    void SetTargetCustomScrollRect(CustomScrollRect* scrollRect);

    void Update() override;

    // "IsCustomCurstomScrollRect", "mBorderDis", "mTotalTime", "mScrollRect"
    // and "mCustomScrollRect" (references).
    void ApplyFields(const Orvel::ComponentFields& fields);
    void WriteFields(Orvel::ComponentFieldsWriter& fields) const;

    Orvel::Ref<Orvel::ScrollRect> mScrollRect;
    Orvel::Ref<CustomScrollRect> mCustomScrollRect;
    bool mIsDown = false;
    float mBorderDis = 3;
    float mTotalTime = 0.2f;
    float mCurTime = 0;
    Orvel::Vector3 mCurPos{};
    Orvel::Vector3 mPrevPos{};
    bool isMoveScroll = false;
    bool isTriggerEvent = false;
    std::optional<Lua::Function> selectFunc;
    std::optional<Lua::Function> endFunc;
    bool IsCustomCurstomScrollRect = false;

private:
    // The list that drags go on to: the target of the configured kind.
    Orvel::ScrollRect* TargetList();
    // Whether the move from the press picks the item rather than scrolling.
    bool IsFingerMove();
    void Judge(bool picks);
    static void Call(std::optional<Lua::Function>& fn);
};
