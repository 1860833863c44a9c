/*
 * Scrolls a content rect within a view rect by dragging, wheel, inertia and scrollbars.
 * UpdateBounds measures both in the view's local space, CalculateOffset derives from those bounds
 * the shift that brings the content back to the view's edge, and SetContentAnchoredPosition
 * applies a move. LateUpdate moves a released content, then compares with the state UpdatePrevData
 * saved and, on a difference, updates the bars and raises the value event. The layout calls cache
 * the bars' sizes first, then fit the viewport, then the bars. Wheel input, LateUpdate and setting
 * a normalized position first call EnsureLayoutHasRebuilt, so that they work on laid-out sizes.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/GameObject.h"
#include "engine/Matrix4x4.h"
#include "engine/Time.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Scrollbar.h"

namespace Orvel {

namespace {

// Offsets within this of the edge count as none.
constexpr float kDeadBand = 0.001f;
// The content must overhang the view by more than this to need scrolling.
constexpr float kScrollingNeeded = 0.01f;
// A normalised position is set only when it moves the content further.
constexpr float kNormalizedStep = 0.01f;

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The tolerance is a millionth of the larger magnitude, with a small floor near zero: 1000 and
// 1000.0005 count as equal, since they differ by less than 0.001.
bool Approximately(float a, float b) {
    const float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::epsilon() * 8);
}

Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    return a + (b - a) * Clamp01(t);
}

// Critically damped spring toward target (the smooth damping of game
// engines): velocity carries over between frames; it never overshoots.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    // The floor keeps omega finite when the smooth time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // The two comparisons agree when the output has reached or crossed the target, from either
    // side; it is then held there and the speed becomes 0.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = deltaTime > 0 ? (output - target) / deltaTime : 0;
    }
    return output;
}

Vector2 Flat(Vector3 v) {
    return {v.x, v.y};
}

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

// A bar can outlive this component, so the callbacks are taken off it here.
ScrollRect::~ScrollRect() {
    StopListening(m_HorizontalScrollbar.Get(), m_HorizontalListener);
    StopListening(m_VerticalScrollbar.Get(), m_VerticalListener);
}

RectTransform* ScrollRect::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* view = m_Viewport.Get()) return view;
    return rectTransform();
}

// Needs a content as well as being enabled, so code that has passed this check may use m_Content
// without testing it again.
bool ScrollRect::IsActive() const {
    return isActiveAndEnabled() && m_Content.Get() != nullptr;
}

void ScrollRect::SetContent(RectTransform* content) {
    m_Content = content;
    SetDirtyCaching();
}

void ScrollRect::SetViewport(RectTransform* viewport) {
    m_Viewport = viewport;
    SetDirtyCaching();
}

void ScrollRect::SetHorizontalScrollbar(Scrollbar* scrollbar) {
    // Read before StopListening clears the id, so that a new bar is listened to whenever the old
    // one was.
    const bool listening = m_HorizontalListener != 0;
    StopListening(m_HorizontalScrollbar.Get(), m_HorizontalListener);
    m_HorizontalScrollbar = scrollbar;
    if (listening || isActiveAndEnabled()) Listen(scrollbar, m_HorizontalListener, 0);
    SetDirtyCaching();
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* scrollbar) {
    const bool listening = m_VerticalListener != 0;
    StopListening(m_VerticalScrollbar.Get(), m_VerticalListener);
    m_VerticalScrollbar = scrollbar;
    if (listening || isActiveAndEnabled()) Listen(scrollbar, m_VerticalListener, 1);
    SetDirtyCaching();
}

void ScrollRect::SetHorizontalScrollbarVisibility(ScrollbarVisibility visibility) {
    m_HorizontalScrollbarVisibility = visibility;
    SetDirtyCaching();
}

void ScrollRect::SetVerticalScrollbarVisibility(ScrollbarVisibility visibility) {
    m_VerticalScrollbarVisibility = visibility;
    SetDirtyCaching();
}

void ScrollRect::SetHorizontalScrollbarSpacing(float spacing) {
    m_HorizontalScrollbarSpacing = spacing;
    SetDirty();
}

void ScrollRect::SetVerticalScrollbarSpacing(float spacing) {
    m_VerticalScrollbarSpacing = spacing;
    SetDirty();
}

// The bar tells its moves to this scroll rectangle; a scroll rectangle that
// is gone, or that is itself updating its bars, ignores them.
void ScrollRect::Listen(Scrollbar* scrollbar, int32_t& id, int32_t axis) {
    // A non-zero id means a callback is already registered, so enabling after a setter has run
    // does not add a second one.
    if (!scrollbar || id != 0) return;
    Ref<ScrollRect> self(this);
    id = scrollbar->onValueChanged().Add([self, axis](float value) {
        ScrollRect* rect = self.Get();
        if (rect && !rect->updatingScrollbars_) rect->SetNormalizedPosition(value, axis);
    });
}

void ScrollRect::StopListening(Scrollbar* scrollbar, int32_t& id) {
    if (scrollbar && id != 0) scrollbar->onValueChanged().Remove(id);
    id = 0;
}

void ScrollRect::OnEnable() {
    Listen(m_HorizontalScrollbar.Get(), m_HorizontalListener, 0);
    Listen(m_VerticalScrollbar.Get(), m_VerticalListener, 1);
    SetDirty();
}

void ScrollRect::OnDisable() {
    StopListening(m_HorizontalScrollbar.Get(), m_HorizontalListener);
    StopListening(m_VerticalScrollbar.Get(), m_VerticalListener);
    m_Dragging = false;
    m_Scrolling = false;
    // Makes the next use after enabling run the rebuild again instead of relying on sizes from
    // before.
    m_HasRebuiltLayout = false;
    m_Tracker.Clear();
    m_Velocity = {};
    // Marked directly, because SetDirty returns early once IsActive is false.
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ScrollRect::OnRectTransformDimensionsChange() {
    SetDirty();
}

// Runs in two phases: the bars' sizes are cached before layout, and the bounds are measured after
// it. Saving the state last keeps LateUpdate from taking the layout's own changes for scrolling
// and raising the value event.
void ScrollRect::Rebuild(CanvasUpdate executing) {
    if (executing == CanvasUpdate::Prelayout) UpdateCachedData();
    if (executing != CanvasUpdate::PostLayout) return;
    UpdateBounds();
    UpdateScrollbars({});
    UpdatePrevData();
    m_HasRebuiltLayout = true;
}

void ScrollRect::EnsureLayoutHasRebuilt() {
    // A layout rebuild already under way is not entered a second time; otherwise both phases are
    // run by hand, once until the component is disabled.
    if (m_HasRebuiltLayout || LayoutRebuilder::IsRebuildingLayout()) return;
    Rebuild(CanvasUpdate::Prelayout);
    Rebuild(CanvasUpdate::PostLayout);
}

void ScrollRect::StopMovement() {
    m_Velocity = {};
}

void ScrollRect::OnScroll(PointerEventData& data) {
    if (!IsActive()) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = data.scrollDelta();
    // Wheel down is positive; in the view, up is.
    delta.y *= -1;
    // With one axis enabled the stronger wheel direction drives it, so a sideways wheel still
    // scrolls a vertical list: (3, -1) becomes (0, 3).
    if (m_Vertical && !m_Horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (m_Horizontal && !m_Vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    if (data.IsScrolling()) m_Scrolling = true;
    const Vector2 current = m_Content->anchoredPosition();
    Vector2 position = current + delta * m_ScrollSensitivity;
    // The bounds were measured at the current position, so the step is passed as a delta. Elastic
    // content may pass the edge here and is drawn back by MoveBy.
    if (m_MovementType == MovementType::Clamped)
        position = position + CalculateOffset(position - current);
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button() != PointerEventData::InputButton::Left) return;
    // Pressing the button stops content that is still gliding, before a drag begins.
    m_Velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button() != PointerEventData::InputButton::Left || !IsActive()) return;
    UpdateBounds();
    // Cursor and content start are taken as a pair. OnDrag works from their total difference
    // rather than adding up steps, so corrections at the edge do not pile up.
    m_PointerStartLocalCursor = {};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(
        viewRect(), eventData.position(), eventData.pressEventCamera(), m_PointerStartLocalCursor);
    m_ContentStartPosition = m_Content->anchoredPosition();
    m_Dragging = true;
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.button() != PointerEventData::InputButton::Left) return;
    m_Dragging = false;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!m_Dragging || eventData.button() != PointerEventData::InputButton::Left || !IsActive())
        return;
    Vector2 localCursor;
    // If the pointer's ray misses the view's plane, the content stays where it is for this event.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
            viewRect(), eventData.position(), eventData.pressEventCamera(), localCursor))
        return;
    UpdateBounds();
    Vector2 position = m_ContentStartPosition + (localCursor - m_PointerStartLocalCursor);
    // Adding the offset puts the content exactly at the edge. Elastic then lets it out again by
    // the damped RubberDelta, whose sign follows the offset, so subtracting it moves the content
    // back outwards. Unrestricted gets a zero offset and follows the pointer freely.
    const Vector2 offset = CalculateOffset(position - m_Content->anchoredPosition());
    position = position + offset;
    if (m_MovementType == MovementType::Elastic) {
        const Vector3 viewSize = m_ViewBounds.size();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewSize.x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewSize.y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* content = m_Content.Get();
    if (!content) return;
    // Rejected here because a NaN would spread into the RectTransform and the bounds, and through
    // them into later positions.
    if (!Finite(position))
        throw std::invalid_argument("ScrollRect: the content position must be finite");
    const Vector2 current = content->anchoredPosition();
    // A disabled axis keeps its coordinate, whatever the caller worked out for it.
    if (!m_Horizontal) position.x = current.x;
    if (!m_Vertical) position.y = current.y;
    if (position == current) return;
    content->SetAnchoredPosition(position);
    // The bounds are measured again so that callers go on with the content where it now is.
    UpdateBounds();
}

void ScrollRect::LateUpdate() {
    RectTransform* content = m_Content.Get();
    if (!content) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    // Unscaled time lets the content glide and spring back while the game time is slowed or
    // paused.
    const float deltaTime = Time::unscaledDeltaTime();
    // A zero delta asks how far the content is out of place right now.
    Vector2 offset = CalculateOffset({});
    if (!m_Dragging && (offset != Vector2{} || m_Velocity != Vector2{}))
        offset = MoveBy(deltaTime, offset);
    if (m_Dragging && m_Inertia && deltaTime > 0) {
        // The drag speed is blended in over several frames, so the speed at release does not hang
        // on one jerky frame: at 0.02 s, 0.2 of the difference is taken. Lerp limits the weight to
        // 1 on long frames.
        const Vector2 newVelocity = (content->anchoredPosition() - m_PrevPosition) / deltaTime;
        m_Velocity = Lerp(m_Velocity, newVelocity, deltaTime * 10);
    }
    if (m_ViewBounds != m_PrevViewBounds || m_ContentBounds != m_PrevContentBounds ||
        content->anchoredPosition() != m_PrevPosition) {
        // The bars are updated before the event, so its listeners find them matching the new
        // position.
        UpdateScrollbars(offset);
        OnScrollStateChanged(offset);
        m_OnValueChanged.Raise(normalizedPosition());
        UpdatePrevData();
    }
    UpdateScrollbarVisibility();
    // The wheel flag is cleared here, after MoveBy has read it for this frame.
    m_Scrolling = false;
}

// Elastic return, inertia and clamping of a released content; answers the
// offset the scrollbars are sized with.
Vector2 ScrollRect::MoveBy(float deltaTime, Vector2 offset) {
    const Vector2 current = m_Content->anchoredPosition();
    Vector2 position = current;
    for (int axis = 0; axis < 2; ++axis) {
        float& speed = m_Velocity[axis];
        // Each axis is handled alone: one may spring back from beyond its edge while the other
        // still glides.
        if (m_MovementType == MovementType::Elastic && offset[axis] != 0) {
            // Three times the smooth time while the wheel turns weakens the spring, so that it
            // pulls less against the scrolling.
            const float smoothTime = m_Scrolling ? m_Elasticity * 3.0f : m_Elasticity;
            position[axis] = SmoothDamp(current[axis], current[axis] + offset[axis], speed,
                                        smoothTime, deltaTime);
            if (std::fabs(speed) < 1) speed = 0;
        } else if (m_Inertia) {
            // The rate is the part of the speed left after one second, whatever the frame length:
            // 0.25 over half a second leaves 0.25^0.5, half the speed. A speed below 1 is dropped
            // to 0, or the decay would go on with ever smaller steps.
            speed *= std::pow(m_DecelerationRate, deltaTime);
            if (std::fabs(speed) < 1) speed = 0;
            position[axis] += speed * deltaTime;
        } else {
            speed = 0;
        }
    }
    if (m_MovementType == MovementType::Clamped) {
        // The step is corrected before it is applied, so clamped content is not shown beyond its
        // edge. The correction is returned as the offset for the bars.
        offset = CalculateOffset(position - current);
        position = position + offset;
    }
    SetContentAnchoredPosition(position);
    return offset;
}

float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    // The result nears the view's size but does not pass it, however far the pull. When the pull
    // times kRubberBand equals the view size, stretch is 1 - 1/2 and the content moves half a
    // view. An empty view gives 0 and avoids the division.
    if (viewSize <= 0) return 0;
    const float stretch = 1 - 1 / (std::fabs(overStretching) * kRubberBand / viewSize + 1);
    return stretch * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

void ScrollRect::UpdatePrevData() {
    m_PrevPosition = m_Content ? m_Content->anchoredPosition() : Vector2{};
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

void ScrollRect::UpdateScrollbars(Vector2 offset) {
    // While this is set, the callback from Listen ignores the bars, so writing their values does
    // not come back as a scroll.
    updatingScrollbars_ = true;
    const Vector3 viewSize = m_ViewBounds.size();
    const Vector3 contentSize = m_ContentBounds.size();
    if (Scrollbar* bar = m_HorizontalScrollbar.Get()) {
        // Overstretching shrinks the handle: a view of 100 on a content of 400 gives 0.25, and
        // with an offset of 20 it gives 80 / 400 = 0.2. A content without width gets a full-size
        // handle.
        bar->SetSize(contentSize.x > 0 ? Clamp01((viewSize.x - std::fabs(offset.x)) / contentSize.x)
                                       : 1);
        bar->SetValue(horizontalNormalizedPosition());
    }
    if (Scrollbar* bar = m_VerticalScrollbar.Get()) {
        bar->SetSize(contentSize.y > 0 ? Clamp01((viewSize.y - std::fabs(offset.y)) / contentSize.y)
                                       : 1);
        bar->SetValue(verticalNormalizedPosition());
    }
    updatingScrollbars_ = false;
}

// Takes the box around the content's four corners in the view's space, so a rotated or scaled
// content is measured by the upright box that encloses it.
Bounds ScrollRect::GetBounds() const {
    RectTransform* content = m_Content.Get();
    RectTransform* view = viewRect();
    if (!content || !view) return {};
    Vector3 corners[4];
    content->GetWorldCorners(corners);
    const Matrix4x4 toView = view->worldToLocalMatrix();
    Vector3 min = toView.MultiplyPoint3x4(corners[0]);
    Vector3 max = min;
    for (int i = 1; i < 4; ++i) {
        const Vector3 p = toView.MultiplyPoint3x4(corners[i]);
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    Bounds bounds;
    bounds.SetMinMax(min, max);
    return bounds;
}

// Const because the position getters call it; the two bounds are a cache refreshed on demand.
// Without a view both are empty.
void ScrollRect::UpdateBounds() const {
    RectTransform* view = viewRect();
    if (!view) {
        m_ViewBounds = {};
        m_ContentBounds = {};
        return;
    }
    const Rect viewRectangle = view->rect();
    const Vector2 viewCenter = viewRectangle.center();
    m_ViewBounds =
        Bounds({viewCenter.x, viewCenter.y, 0}, {viewRectangle.width, viewRectangle.height, 0});
    m_ContentBounds = GetBounds();
    RectTransform* content = m_Content.Get();
    if (!content) return;
    // A content smaller than the view counts as the view's size, grown
    // about its pivot.
    Vector3 size = m_ContentBounds.size();
    Vector3 center = m_ContentBounds.center;
    const Vector2 pivot = content->pivot();
    // Example: a content from 0 to 60 in a view 100 wide has an excess of 40. With pivot 0 the
    // centre moves from 30 to 50 and the box becomes 0 to 100, keeping its left edge.
    const Vector3 excess = m_ViewBounds.size() - size;
    if (excess.x > 0) {
        center.x -= excess.x * (pivot.x - 0.5f);
        size.x = m_ViewBounds.size().x;
    }
    if (excess.y > 0) {
        center.y -= excess.y * (pivot.y - 0.5f);
        size.y = m_ViewBounds.size().y;
    }
    m_ContentBounds = Bounds(center, size);
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    return CalculateOffset(delta, 0, 0);
}

// The start is the left edge in x and the top edge in y. A gap at the start wins over one at the
// end, so each axis gets one correction. For a view from 0 to 100, content from 20 to 220 gives
// -20, and content from -150 to 50 gives 50. Vertically, a content top at 80 gives 20. The start
// and end values move the edges inwards.
Vector2 ScrollRect::CalculateOffset(Vector2 delta, float start, float end) const {
    Vector2 offset{};
    if (m_MovementType == MovementType::Unrestricted) return offset;
    const Vector2 min = Flat(m_ContentBounds.min()) + delta;
    const Vector2 max = Flat(m_ContentBounds.max()) + delta;
    const Vector2 viewMin = Flat(m_ViewBounds.min());
    const Vector2 viewMax = Flat(m_ViewBounds.max());
    if (m_Horizontal) {
        const float toStart = (viewMin.x + start) - min.x;
        const float toEnd = (viewMax.x - end) - max.x;
        if (toStart < -kDeadBand)
            offset.x = toStart;
        else if (toEnd > kDeadBand)
            offset.x = toEnd;
    }
    if (m_Vertical) {
        const float toStart = (viewMax.y - start) - max.y;
        const float toEnd = (viewMin.y + end) - min.y;
        if (toStart > kDeadBand)
            offset.y = toStart;
        else if (toEnd < -kDeadBand)
            offset.y = toEnd;
    }
    return offset;
}

// 0 shows the left end and 1 the right: with a view from 0 to 100 and content from -50 to 250, it
// is 50 / (300 - 100) = 0.25. Content that fits has nothing to divide by and answers 0 or 1.
float ScrollRect::horizontalNormalizedPosition() const {
    UpdateBounds();
    const float contentSize = m_ContentBounds.size().x;
    const float viewSize = m_ViewBounds.size().x;
    if (contentSize <= viewSize || Approximately(contentSize, viewSize))
        return m_ViewBounds.min().x > m_ContentBounds.min().x ? 1.0f : 0.0f;
    return (m_ViewBounds.min().x - m_ContentBounds.min().x) / (contentSize - viewSize);
}

// Measured from the bottom, so 0 shows the lower end of the content and 1 the top.
float ScrollRect::verticalNormalizedPosition() const {
    UpdateBounds();
    const float contentSize = m_ContentBounds.size().y;
    const float viewSize = m_ViewBounds.size().y;
    if (contentSize <= viewSize || Approximately(contentSize, viewSize))
        return m_ViewBounds.min().y > m_ContentBounds.min().y ? 1.0f : 0.0f;
    return (m_ViewBounds.min().y - m_ContentBounds.min().y) / (contentSize - viewSize);
}

Vector2 ScrollRect::normalizedPosition() const {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    SetNormalizedPosition(position.x, 0);
    SetNormalizedPosition(position.y, 1);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalizedPosition(value, 0);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalizedPosition(value, 1);
}

// The inverse of the getters: with a view from 0 to 100, content of 300 and value 0.25, the hidden
// length is 200 and the content's lower edge goes to -50. The value is not limited to 0 to 1, so
// others place the content beyond the edge.
void ScrollRect::SetNormalizedPosition(float value, int32_t axis) {
    if (axis != 0 && axis != 1)
        throw std::invalid_argument("ScrollRect: the axis must be 0 or 1, not " +
                                    std::to_string(axis));
    if (!std::isfinite(value))
        throw std::invalid_argument("ScrollRect: the normalized position must be finite");
    RectTransform* content = m_Content.Get();
    if (!content) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    const float hiddenLength = m_ContentBounds.size()[axis] - m_ViewBounds.size()[axis];
    const float contentMin = m_ViewBounds.min()[axis] - value * hiddenLength;
    Vector3 local = content->localPosition();
    const float target = local[axis] + contentMin - m_ContentBounds.min()[axis];
    // A move this small is skipped altogether, and the speed on the axis is then left as it was.
    if (std::fabs(local[axis] - target) <= kNormalizedStep) return;
    local[axis] = target;
    // Setting the local position also updates the anchored position, which dragging and LateUpdate
    // work with.
    content->SetLocalPosition(local);
    // Stops the glide on this axis, which would otherwise carry the content on from the position
    // just set.
    m_Velocity[axis] = 0;
    UpdateBounds();
}

bool ScrollRect::hScrollingNeeded() const {
    return m_ContentBounds.size().x > m_ViewBounds.size().x + kScrollingNeeded;
}

bool ScrollRect::vScrollingNeeded() const {
    return m_ContentBounds.size().y > m_ViewBounds.size().y + kScrollingNeeded;
}

void ScrollRect::UpdateScrollbarVisibility() {
    UpdateOneScrollbarVisibility(vScrollingNeeded(), m_Vertical, m_VerticalScrollbarVisibility,
                                 m_VerticalScrollbar.Get());
    UpdateOneScrollbarVisibility(hScrollingNeeded(), m_Horizontal, m_HorizontalScrollbarVisibility,
                                 m_HorizontalScrollbar.Get());
}

void ScrollRect::UpdateOneScrollbarVisibility(bool scrollingNeeded, bool axisEnabled,
                                              ScrollbarVisibility visibility,
                                              Scrollbar* scrollbar) {
    if (!scrollbar) return;
    // A permanent bar follows whether its axis is enabled; the other modes follow whether the
    // content overhangs the view.
    const bool shown = visibility == ScrollbarVisibility::Permanent ? axisEnabled : scrollingNeeded;
    GameObject* obj = scrollbar->gameObject();
    if (obj->activeSelf() != shown) obj->SetActive(shown);
}

void ScrollRect::UpdateCachedData() {
    Scrollbar* hBar = m_HorizontalScrollbar.Get();
    Scrollbar* vBar = m_VerticalScrollbar.Get();
    RectTransform* hRect = hBar ? hBar->rectTransform() : nullptr;
    RectTransform* vRect = vBar ? vBar->rectTransform() : nullptr;
    m_HorizontalScrollbarRect = hRect;
    m_VerticalScrollbarRect = vRect;
    Transform* self = transform();
    RectTransform* view = viewRect();
    // The view is resized for its bars only when all of them are our children.
    const bool allAreChildren = view && view->parent() == self &&
                                (!hRect || hRect->parent() == self) &&
                                (!vRect || vRect->parent() == self);
    // Without a viewport of its own the view is this object's rect, which is not its own child, so
    // nothing is expanded then.
    m_HSliderExpand =
        allAreChildren && hRect &&
        m_HorizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_VSliderExpand =
        allAreChildren && vRect &&
        m_VerticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_HSliderHeight = hRect ? hRect->rect().height : 0;
    m_VSliderWidth = vRect ? vRect->rect().width : 0;
}

void ScrollRect::SetDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ScrollRect::SetDirtyCaching() {
    if (!IsActive()) return;
    // The cache comes first, since the layout reads the bars' rects and expand flags from it.
    UpdateCachedData();
    SetDirty();
}

void ScrollRect::SetLayoutHorizontal() {
    // Driven properties from the last pass are released first; this pass and SetLayoutVertical add
    // those they set again.
    m_Tracker.Clear();
    UpdateCachedData();
    RectTransform* view = viewRect();
    if (!view || !(m_HSliderExpand || m_VSliderExpand)) return;
    ExpandViewport();
}

// The view first takes the whole rect; then, where its content overhangs,
// it gives way to the bar that is shown.
void ScrollRect::ExpandViewport() {
    RectTransform* view = viewRect();
    // The content's layout may depend on the view's width, so it is rebuilt before its overhang is
    // judged.
    const auto refresh = [&] {
        if (RectTransform* content = m_Content.Get())
            LayoutRebuilder::ForceRebuildLayoutImmediate(content);
        UpdateBounds();
    };
    m_Tracker.Add(this, view,
                  DrivenTransformProperties::Anchors | DrivenTransformProperties::SizeDelta |
                      DrivenTransformProperties::AnchoredPosition);
    // Anchors at the parent's corners with no size delta fill the parent, so a negative delta
    // below is exactly the room given to a bar.
    view->SetAnchorMin({0, 0});
    view->SetAnchorMax({1, 1});
    view->SetSizeDelta({0, 0});
    view->SetAnchoredPosition({0, 0});
    refresh();
    const float vBarWidth = m_VSliderWidth + m_VerticalScrollbarSpacing;
    if (m_VSliderExpand && vScrollingNeeded()) {
        view->SetSizeDelta({-vBarWidth, view->sizeDelta().y});
        refresh();
    }
    // The height lost here can create a vertical overhang: content 95 high fits a view of 100, but
    // not the 80 left by a bar and spacing of 20. The last step checks for that, using a zero x
    // delta to tell that the vertical bar has not yet taken its width.
    if (m_HSliderExpand && hScrollingNeeded()) {
        view->SetSizeDelta(
            {view->sizeDelta().x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing)});
        UpdateBounds();
    }
    // The lower bar may have made the vertical one needed after all.
    if (m_VSliderExpand && vScrollingNeeded() && view->sizeDelta().x == 0 &&
        view->sizeDelta().y < 0)
        view->SetSizeDelta({-vBarWidth, view->sizeDelta().y});
}

void ScrollRect::SetLayoutVertical() {
    // Runs before the bounds are measured again, so it judges the overhang by those ExpandViewport
    // left when it ran.
    UpdateScrollbarLayout();
    UpdateBounds();
}

void ScrollRect::UpdateScrollbarLayout() {
    // Each bar gives way to the other one: the horizontal bar is shortened when the vertical one
    // expands the view. A vertical bar 18 wide with spacing 2 gives a delta of -20, leaving the
    // corner free. Only the values along the bar's length are driven.
    if (RectTransform* bar = m_HorizontalScrollbarRect.Get(); m_VSliderExpand && bar) {
        m_Tracker.Add(this, bar,
                      DrivenTransformProperties::AnchorMinX |
                          DrivenTransformProperties::AnchorMaxX |
                          DrivenTransformProperties::SizeDeltaX |
                          DrivenTransformProperties::AnchoredPositionX);
        bar->SetAnchorMin({0, bar->anchorMin().y});
        bar->SetAnchorMax({1, bar->anchorMax().y});
        bar->SetAnchoredPosition({0, bar->anchoredPosition().y});
        const float width = vScrollingNeeded() ? -(m_VSliderWidth + m_VerticalScrollbarSpacing) : 0;
        bar->SetSizeDelta({width, bar->sizeDelta().y});
    }
    if (RectTransform* bar = m_VerticalScrollbarRect.Get(); m_HSliderExpand && bar) {
        m_Tracker.Add(this, bar,
                      DrivenTransformProperties::AnchorMinY |
                          DrivenTransformProperties::AnchorMaxY |
                          DrivenTransformProperties::SizeDeltaY |
                          DrivenTransformProperties::AnchoredPositionY);
        bar->SetAnchorMin({bar->anchorMin().x, 0});
        bar->SetAnchorMax({bar->anchorMax().x, 1});
        bar->SetAnchoredPosition({bar->anchoredPosition().x, 0});
        const float height =
            hScrollingNeeded() ? -(m_HSliderHeight + m_HorizontalScrollbarSpacing) : 0;
        bar->SetSizeDelta({bar->sizeDelta().x, height});
    }
}

void ScrollRect::ApplyFields(const ComponentFields& fields) {
    // Most values are assigned directly and take effect through the single SetDirtyCaching at the
    // end. The bars go through their setters, because the callback has to move from the old bar to
    // the new one.
    if (fields.Has("content")) m_Content = fields.GetComponent<RectTransform>("content");
    if (fields.Has("viewport")) m_Viewport = fields.GetComponent<RectTransform>("viewport");
    m_Horizontal = fields.GetBool("horizontal", m_Horizontal);
    m_Vertical = fields.GetBool("vertical", m_Vertical);
    m_MovementType =
        detail::EnumField(fields, "movementType", m_MovementType, MovementType::Clamped);
    m_Elasticity = fields.GetFloat("elasticity", m_Elasticity);
    m_Inertia = fields.GetBool("inertia", m_Inertia);
    m_DecelerationRate = fields.GetFloat("decelerationRate", m_DecelerationRate);
    m_ScrollSensitivity = fields.GetFloat("scrollSensitivity", m_ScrollSensitivity);
    if (fields.Has("horizontalScrollbar"))
        SetHorizontalScrollbar(fields.GetComponent<Scrollbar>("horizontalScrollbar"));
    if (fields.Has("verticalScrollbar"))
        SetVerticalScrollbar(fields.GetComponent<Scrollbar>("verticalScrollbar"));
    constexpr auto kLastVisibility = ScrollbarVisibility::AutoHideAndExpandViewport;
    m_HorizontalScrollbarVisibility = detail::EnumField(
        fields, "horizontalScrollbarVisibility", m_HorizontalScrollbarVisibility, kLastVisibility);
    m_VerticalScrollbarVisibility = detail::EnumField(
        fields, "verticalScrollbarVisibility", m_VerticalScrollbarVisibility, kLastVisibility);
    m_HorizontalScrollbarSpacing =
        fields.GetFloat("horizontalScrollbarSpacing", m_HorizontalScrollbarSpacing);
    m_VerticalScrollbarSpacing =
        fields.GetFloat("verticalScrollbarSpacing", m_VerticalScrollbarSpacing);
    SetDirtyCaching();
}

// The keys must match those in ApplyFields, where a key that is not found leaves the value as it
// was. The enums are written as their integer values, so reordering their members would change
// what saved data means.
void ScrollRect::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetReference("content", m_Content.Get());
    fields.SetReference("viewport", m_Viewport.Get());
    fields.SetBool("horizontal", m_Horizontal);
    fields.SetBool("vertical", m_Vertical);
    fields.SetInt("movementType", static_cast<int32_t>(m_MovementType));
    fields.SetFloat("elasticity", m_Elasticity);
    fields.SetBool("inertia", m_Inertia);
    fields.SetFloat("decelerationRate", m_DecelerationRate);
    fields.SetFloat("scrollSensitivity", m_ScrollSensitivity);
    fields.SetReference("horizontalScrollbar", m_HorizontalScrollbar.Get());
    fields.SetReference("verticalScrollbar", m_VerticalScrollbar.Get());
    fields.SetInt("horizontalScrollbarVisibility",
                  static_cast<int32_t>(m_HorizontalScrollbarVisibility));
    fields.SetInt("verticalScrollbarVisibility",
                  static_cast<int32_t>(m_VerticalScrollbarVisibility));
    fields.SetFloat("horizontalScrollbarSpacing", m_HorizontalScrollbarSpacing);
    fields.SetFloat("verticalScrollbarSpacing", m_VerticalScrollbarSpacing);
}

}  // namespace Orvel
