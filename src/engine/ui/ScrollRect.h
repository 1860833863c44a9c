#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Event.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/DrivenRectTransformTracker.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/ILayoutElement.h"

namespace Orvel {

class PointerEventData;
class RectTransform;
class Scrollbar;

// A view onto a larger content rectangle that the pointer drags, the wheel
// scrolls and scrollbars follow.
//
// The view is the viewport (or the own rect without one); its bounds and the
// content's bounds are taken in the view's space, and content smaller than
// the view counts as the view's size, grown about the content's pivot. A drag
// moves the content by the pointer's way in the view's space, with a rubber
// band beyond the edges (Elastic); released, out-of-bounds content returns by
// smooth damping, and moving content keeps going with inertia that decays by
// the deceleration rate per second. Clamped content never leaves the bounds,
// Unrestricted content goes anywhere. All of it runs in the late step
// (LateUpdate) with the frame's unscaled time; in a frame in which the bounds
// or the position changed, the scrollbars are updated and onValueChanged is
// raised with the normalised position.
//
// Fields: "content", "viewport" (RectTransform references), "horizontal",
// "vertical", "movementType" (integer of MovementType), "elasticity",
// "inertia", "decelerationRate", "scrollSensitivity", "horizontalScrollbar",
// "verticalScrollbar" (Scrollbar references), "horizontalScrollbarVisibility",
// "verticalScrollbarVisibility" (integers of ScrollbarVisibility),
// "horizontalScrollbarSpacing", "verticalScrollbarSpacing".
class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler,
                   public ILayoutElement,
                   public ILayoutGroup {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    enum class ScrollbarVisibility { Permanent = 0, AutoHide = 1, AutoHideAndExpandViewport = 2 };

    // The stretch a drag keeps of the way beyond the edge.
    static constexpr float kRubberBand = 0.55f;

    ~ScrollRect() override;

    RectTransform* content() const { return m_Content.Get(); }
    void SetContent(RectTransform* content);
    bool horizontal() const { return m_Horizontal; }
    void SetHorizontal(bool enabled) { m_Horizontal = enabled; }
    bool vertical() const { return m_Vertical; }
    void SetVertical(bool enabled) { m_Vertical = enabled; }
    MovementType movementType() const { return m_MovementType; }
    void SetMovementType(MovementType type) { m_MovementType = type; }
    float elasticity() const { return m_Elasticity; }
    void SetElasticity(float elasticity) { m_Elasticity = elasticity; }
    bool inertia() const { return m_Inertia; }
    void SetInertia(bool inertia) { m_Inertia = inertia; }
    float decelerationRate() const { return m_DecelerationRate; }
    void SetDecelerationRate(float rate) { m_DecelerationRate = rate; }
    float scrollSensitivity() const { return m_ScrollSensitivity; }
    void SetScrollSensitivity(float sensitivity) { m_ScrollSensitivity = sensitivity; }
    RectTransform* viewport() const { return m_Viewport.Get(); }
    void SetViewport(RectTransform* viewport);

    // Setting a scrollbar moves the listener from the old bar to the new one.
    Scrollbar* horizontalScrollbar() const { return m_HorizontalScrollbar.Get(); }
    void SetHorizontalScrollbar(Scrollbar* scrollbar);
    Scrollbar* verticalScrollbar() const { return m_VerticalScrollbar.Get(); }
    void SetVerticalScrollbar(Scrollbar* scrollbar);
    ScrollbarVisibility horizontalScrollbarVisibility() const {
        return m_HorizontalScrollbarVisibility;
    }
    void SetHorizontalScrollbarVisibility(ScrollbarVisibility visibility);
    ScrollbarVisibility verticalScrollbarVisibility() const {
        return m_VerticalScrollbarVisibility;
    }
    void SetVerticalScrollbarVisibility(ScrollbarVisibility visibility);
    float horizontalScrollbarSpacing() const { return m_HorizontalScrollbarSpacing; }
    void SetHorizontalScrollbarSpacing(float spacing);
    float verticalScrollbarSpacing() const { return m_VerticalScrollbarSpacing; }
    void SetVerticalScrollbarSpacing(float spacing);

    // Raised with the normalised position.
    Event<Vector2>& onValueChanged() { return m_OnValueChanged; }

    // Content units per second.
    Vector2 velocity() const { return m_Velocity; }
    void SetVelocity(Vector2 velocity) { m_Velocity = velocity; }

    // 0 is the content's left (bottom) edge at the view's, 1 its right (top)
    // edge at the view's; beyond when pulled past. A content no larger than
    // the view answers 1 when its start lies inside the view, else 0.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);

    // The canvas element's rebuild stages: the caches before the layout,
    // the bounds and scrollbars after it.
    void Rebuild(CanvasUpdate executing);
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    // Enabled on an active object, with a content.
    bool IsActive() const;

    virtual void StopMovement();
    void OnScroll(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    // Moves the content along the enabled axes.
    virtual void SetContentAnchoredPosition(Vector2 position);
    void LateUpdate() override;
    // Moves the content so that the axis's normalised position is the value,
    // only when that moves it by more than 0.01 (axis 0 horizontal, 1
    // vertical; other axes are refused with std::invalid_argument).
    virtual void SetNormalizedPosition(float value, int32_t axis);

    // The scroll rectangle sizes nothing of its own (-1: no opinion).
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return -1; }
    float preferredWidth() const override { return -1; }
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return -1; }
    float preferredHeight() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int32_t layoutPriority() const override { return -1; }
    // Expands the view over hidden scrollbars (AutoHideAndExpandViewport)
    // and places the scrollbars beside each other.
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    // The way the content must move, after moving it by delta, to be back
    // within the bounds (0 on an axis within 0.001 of them; 0 when
    // Unrestricted).
    virtual Vector2 CalculateOffset(Vector2 delta) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

    const DrivenRectTransformTracker& tracker() const { return m_Tracker; }

    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

protected:
    // Called in the late step after the scrollbars are updated and before
    // onValueChanged is raised, in frames in which the bounds or the content
    // position changed, with the offset the scrollbars were sized with.
    virtual void OnScrollStateChanged(Vector2 /*offset*/) {}

    // The offset of the current bounds against edges kept `start` units in
    // from the view's left (top) and `end` units in from its right (bottom).
    Vector2 CalculateOffset(Vector2 delta, float start, float end) const;

    RectTransform* viewRect() const;
    RectTransform* rectTransform() const;
    void UpdateBounds() const;
    Bounds GetBounds() const;
    void UpdatePrevData();
    void UpdateScrollbars(Vector2 offset);
    void UpdateScrollbarVisibility();
    void EnsureLayoutHasRebuilt();
    void UpdateCachedData();
    void SetDirty();
    void SetDirtyCaching();
    bool hScrollingNeeded() const;
    bool vScrollingNeeded() const;

    // How far a drag of overStretching beyond the edge moves the content.
    static float RubberDelta(float overStretching, float viewSize);

    Ref<RectTransform> m_Content;
    bool m_Horizontal = true;
    bool m_Vertical = true;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 1;
    Ref<RectTransform> m_Viewport;
    Ref<Scrollbar> m_HorizontalScrollbar;
    Ref<Scrollbar> m_VerticalScrollbar;
    ScrollbarVisibility m_HorizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility m_VerticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    float m_HorizontalScrollbarSpacing = 0;
    float m_VerticalScrollbarSpacing = 0;
    Event<Vector2> m_OnValueChanged{"ScrollRect.onValueChanged"};

    Vector2 m_PointerStartLocalCursor{};
    Vector2 m_ContentStartPosition{};
    // The bounds are a cache of the rects, refreshed by const readers too.
    mutable Bounds m_ContentBounds{};
    mutable Bounds m_ViewBounds{};
    Vector2 m_Velocity{};
    bool m_Dragging = false;
    bool m_Scrolling = false;
    Vector2 m_PrevPosition{};
    Bounds m_PrevContentBounds{};
    Bounds m_PrevViewBounds{};
    bool m_HasRebuiltLayout = false;

    bool m_HSliderExpand = false;
    bool m_VSliderExpand = false;
    float m_HSliderHeight = 0;
    float m_VSliderWidth = 0;
    Ref<RectTransform> m_HorizontalScrollbarRect;
    Ref<RectTransform> m_VerticalScrollbarRect;
    DrivenRectTransformTracker m_Tracker;

private:
    void Listen(Scrollbar* scrollbar, int32_t& id, int32_t axis);
    void StopListening(Scrollbar* scrollbar, int32_t& id);
    void UpdateOneScrollbarVisibility(bool scrollingNeeded, bool axisEnabled,
                                      ScrollbarVisibility visibility, Scrollbar* scrollbar);
    void UpdateScrollbarLayout();
    void ExpandViewport();
    Vector2 MoveBy(float deltaTime, Vector2 offset);

    int32_t m_HorizontalListener = 0;
    int32_t m_VerticalListener = 0;
    // The bars' own change events are not fed back while we set them.
    bool updatingScrollbars_ = false;
};

}  // namespace Orvel
