/*
 * Turns a screen point into results for the graphics under it. Raycast checks the canvas and the
 * viewport, has CollectHits gather candidates from the canvas's draw list into hits_, then drops
 * those that face away or lie behind the ray and appends a result for each one left. Candidates
 * meet the rect and far plane tests before the filter walk up the parents, which visits every
 * component on its way. hits_ is scratch space, cleared at the start of each collection.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ICanvasRaycastFilter.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Orvel {

namespace {

bool InUnitSquare(Vector2 p) {
    // The edges count as inside. NaN fails each comparison and so counts as outside, as does the
    // infinity or NaN that dividing by a zero screen size gives.
    return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1;
}

// The point as a fraction of what the event camera (or, without one, the
// screen) shows.
Vector2 ViewportPoint(Vector2 screen, const Camera* cam) {
    if (cam) {
        const Vector3 v = cam->ScreenToViewportPoint({screen.x, screen.y, 0});
        return {v.x, v.y};
    }
    return {screen.x / static_cast<float>(Screen::width()),
            screen.y / static_cast<float>(Screen::height())};
}

bool Enabled(const Component* c) {
    const auto* behaviour = dynamic_cast<const Behaviour*>(c);
    return !behaviour || behaviour->isActiveAndEnabled();
}

// Whether a graphic facing away from the viewer is seen from its front.
bool FacesViewer(const Transform& t, const Camera* cam) {
    const Vector3 forward = t.rotation() * Vector3::forward();
    // Without a camera the view direction is fixed: a graphic turned half round gives a dot of -1
    // and counts as reversed, and one seen exactly edge-on gives 0 and does too.
    if (!cam) return Vector3::Dot(Vector3::forward(), forward) > 0;
    const Transform& eye = *cam->transform();
    const Vector3 nearOffset = eye.rotation() * Vector3::forward() * cam->nearClipPlane();
    // With a camera, the side seen depends on where the graphic stands, so the test uses the
    // offset from the near plane's centre. A graphic 10 units straight ahead, turned like the
    // camera, with a near plane at 0.3, gives 9.7 and passes.
    return Vector3::Dot(t.position() - eye.position() - nearOffset, forward) >= 0;
}

}  // namespace

Canvas* GraphicRaycaster::canvas() const {
    return gameObject()->GetComponent<Canvas>();
}

Camera* GraphicRaycaster::eventCamera() const {
    const Canvas* c = canvas();
    if (!c) return nullptr;
    const RenderMode mode = c->renderMode();
    if (mode == RenderMode::ScreenSpaceOverlay) return nullptr;
    if (mode == RenderMode::ScreenSpaceCamera) return c->worldCamera();
    // Only a world space canvas gets here, and only it falls back to the main camera.
    return c->worldCamera() ? c->worldCamera() : Camera::main();
}

int32_t GraphicRaycaster::sortOrderPriority() const {
    const Canvas* c = canvas();
    if (c && c->renderMode() == RenderMode::ScreenSpaceOverlay) return c->sortingOrder();
    return BaseRaycaster::sortOrderPriority();
}

int32_t GraphicRaycaster::renderOrderPriority() const {
    // Canvases here keep no render order of their own beyond their sorting
    // order, which sortOrderPriority already gives.
    return BaseRaycaster::renderOrderPriority();
}

bool GraphicRaycaster::PassesFilters(const Graphic& graphic, Vector2 screenPoint,
                                     Camera* eventCamera) {
    // Once set, it silences the groups further up and any later on the same object; the other
    // filters keep their say.
    bool groupsDone = false;
    for (Transform* t = graphic.transform(); t;) {
        bool goOn = true;
        for (Component* c : t->gameObject()->components()) {
            if (!Enabled(c)) continue;
            // This only stops the step to the parent: the remaining components on this object are
            // still asked.
            if (auto* nested = dynamic_cast<Canvas*>(c); nested && nested->overrideSorting())
                goOn = false;
            if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
                if (groupsDone) continue;
                // The flag is raised before the group's own verdict is read, so a group that
                // ignores its parents still counts itself.
                if (group->ignoreParentGroups()) groupsDone = true;
                if (!group->IsRaycastLocationValid()) return false;
                continue;
            }
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c);
            if (filter && !filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
        }
        t = goOn ? t->parent() : nullptr;
    }
    return true;
}

void GraphicRaycaster::CollectHits(const Canvas& c, Vector2 point, Camera* camera) {
    hits_.clear();
    for (const CanvasDrawItem& item : c.drawList()) {
        // The list dates from the last canvas rebuild. A graphic may have been destroyed, disabled
        // or made no target since then, so its state is read afresh.
        Graphic* graphic = item.graphic.Get();
        if (!graphic || !graphic->raycastTarget() || !graphic->isActiveAndEnabled()) continue;
        const RectTransform* rect = graphic->rectTransform();
        if (!RectTransformUtility::RectangleContainsScreenPoint(rect, point, camera)) continue;
        // Judged by the rect's position alone: with the far plane at 1000, a graphic positioned at
        // depth 1001 is dropped even if a tilted corner comes nearer.
        if (camera && camera->WorldToScreenPoint(rect->position()).z > camera->farClipPlane())
            continue;
        if (PassesFilters(*graphic, point, camera)) hits_.push_back({graphic, item.depth});
    }
    // The draw list runs back to front (depth rising), and so do the hits.
    std::reverse(hits_.begin(), hits_.end());
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData,
                               std::vector<RaycastResult>& resultAppendList) {
    const Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled() || c->drawList().empty()) return;
    Camera* camera = eventCamera();
    const Vector2 point = eventData.position();
    if (!InUnitSquare(ViewportPoint(point, camera))) return;
    // A canvas without an event camera is handled like an overlay: its hits keep distance 0 and
    // skip the plane test.
    const bool overlay = !camera || c->renderMode() == RenderMode::ScreenSpaceOverlay;
    const Ray ray = RectTransformUtility::ScreenPointToRay(camera, point);

    CollectHits(*c, point, camera);
    for (const Hit& hit : hits_) {
        const Transform& t = *hit.graphic->transform();
        if (ignoreReversedGraphics_ && !FacesViewer(t, camera)) continue;
        const Vector3 forward = t.rotation() * Vector3::forward();
        float distance = 0;
        if (!overlay) {
            const float facing = Vector3::Dot(forward, ray.direction);
            if (facing == 0) continue;
            // Where the ray meets the graphic's plane. For a plane 10 units ahead, a head-on ray
            // has facing 1 and gives 10; a slanted one with facing 0.8 gives 12.5. A facing of 0
            // is a parallel ray, sorted out above before it can divide.
            distance = Vector3::Dot(forward, t.position() - ray.origin) / facing;
            // Written as a negation so that NaN is dropped along with planes behind the origin.
            if (!(distance >= 0)) continue;
        }
        RaycastResult result;
        result.gameObject = hit.graphic->gameObject();
        result.module = this;
        result.distance = distance;
        // Counts what earlier raycasters appended too: with three results already in the list, the
        // next gets 3. That records the order found across raycasters.
        result.index = static_cast<float>(resultAppendList.size());
        result.depth = hit.depth;
        result.sortingOrder = c->sortingOrder();
        result.worldPosition =
            overlay ? Vector3{point.x, point.y, t.position().z} : ray.GetPoint(distance);
        result.worldNormal = -forward;
        result.screenPosition = point;
        resultAppendList.push_back(result);
    }
}

void GraphicRaycaster::ApplyFields(const ComponentFields& fields) {
    ignoreReversedGraphics_ = fields.GetBool("ignoreReversedGraphics", ignoreReversedGraphics_);
}

void GraphicRaycaster::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetBool("ignoreReversedGraphics", ignoreReversedGraphics_);
}

}  // namespace Orvel
