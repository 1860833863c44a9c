/*
 * Keeps the list of enabled canvases and drives the RectTransform of screen-space root canvases.
 * Setters that affect placement, OnEnable and LateUpdate all lead to UpdateScreenRect, which works
 * out size, position, rotation and scale for an overlay or a camera view and hands them to Place.
 * ForceUpdateCanvases runs the whole chain at once: scalers, rects, layout, then graphics.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

namespace {

std::vector<Canvas*>& Enabled() {
    static std::vector<Canvas*> canvases;
    return canvases;
}

float CheckedPositive(float value, const char* what) {
    // NaN needs the isfinite test, since it would pass the comparison with 0.
    if (!std::isfinite(value) || value <= 0)
        throw std::invalid_argument(std::string("Canvas: ") + what + " of " +
                                    std::to_string(value) + " is not a finite value above 0");
    return value;
}

// The local scale that gives the transform a uniform world scale.
Vector3 LocalScaleFor(const Transform& t, float worldScale) {
    const Vector3 p = t.parent() ? t.parent()->lossyScale() : Vector3::one();
    auto axis = [&](float parentScale) {
        // A parent scale of 2 and a wanted world scale of 3 give a local 1.5. A parent flattened
        // to 0 cannot be compensated, so the wanted scale is used as it is, without dividing by
        // zero.
        return parentScale != 0 ? worldScale / parentScale : worldScale;
    };
    return {axis(p.x), axis(p.y), axis(p.z)};
}

// Drives the rect: its size in UI units, its pivot's world placement and its
// world scale. Values that are already right are not set again, so that a
// canvas kept in place raises no change events.
void Place(RectTransform& rt, Vector2 size, Vector3 position, Quaternion rotation, float scale) {
    // With both anchors on the same point, sizeDelta is the rect's full size, independent of any
    // parent rect.
    const Vector2 zero{0, 0};
    const Vector2 middle{0.5f, 0.5f};
    if (rt.anchorMin() != zero) rt.SetAnchorMin(zero);
    if (rt.anchorMax() != zero) rt.SetAnchorMax(zero);
    if (rt.pivot() != middle) rt.SetPivot(middle);
    if (rt.sizeDelta() != size) rt.SetSizeDelta(size);
    const Vector3 localScale = LocalScaleFor(rt, scale);
    if (rt.localScale() != localScale) rt.SetLocalScale(localScale);
    if (rt.rotation() != rotation) rt.SetRotation(rotation);
    // The position comes last, so that no later step here can shift the rect again.
    if (rt.position() != position) rt.SetPosition(position);
}

}  // namespace

Canvas::Canvas() = default;

Canvas::~Canvas() {
    std::erase(Enabled(), this);
}

void Canvas::SetRenderMode(RenderMode mode) {
    // An enum can hold a number outside its named values, for example one cast from a file; it is
    // rejected before anything is stored.
    const auto value = static_cast<int32_t>(mode);
    if (value < 0 || value > 2)
        throw std::invalid_argument("Canvas: render mode " + std::to_string(value) +
                                    " is not 0, 1 or 2");
    renderMode_ = mode;
    UpdateScreenRect();
}

void Canvas::SetWorldCamera(Camera* camera) {
    worldCamera_ = camera;
    UpdateScreenRect();
}

void Canvas::SetPlaneDistance(float distance) {
    planeDistance_ = CheckedPositive(distance, "a plane distance");
    UpdateScreenRect();
}

bool Canvas::isRootCanvas() const {
    return rootCanvas() == this;
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* root = this;
    // Walks to the top without stopping at the first match, so the highest enabled canvas wins.
    // Disabled canvases are passed over, which makes a canvas below only disabled ones a root.
    for (Transform* t = transform()->parent(); t; t = t->parent())
        for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
            if (c->isActiveAndEnabled()) {
                root = c;
                break;
            }
    return const_cast<Canvas*>(root);
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    return root->scaleFactor_;
}

void Canvas::SetScaleFactor(float factor) {
    CheckedPositive(factor, "a scale factor");
    // CanvasScaler sets the factor every frame; an unchanged one ends here.
    if (factor == scaleFactor_) return;
    scaleFactor_ = factor;
    UpdateScreenRect();
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit) {
    referencePixelsPerUnit_ = CheckedPositive(pixelsPerUnit, "reference pixels per unit");
}

void Canvas::UpdateScreenRect() {
    // A nested canvas is placed by its own layout, and a world-space one by the scene, so neither
    // may be overwritten here.
    if (renderMode_ == RenderMode::WorldSpace || !isActiveAndEnabled() || !isRootCanvas()) return;
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    // The canvas's own factor can be read directly, as it is known to be the root by now.
    const float f = scaleFactor_;
    const Camera* camera = worldCamera_.Get();
    if (renderMode_ == RenderMode::ScreenSpaceCamera && camera) {
        FitToCamera(*rt, *camera, f);
        return;
    }
    const Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // The size shrinks by the factor and the scale grows by it, so the rect still covers the
    // screen: 1920 x 1080 at factor 2 gives 960 x 540 units at scale 2, centred on (960, 540).
    Place(*rt, screen / f, {screen.x / 2, screen.y / 2, 0}, Quaternion::identity(), f);
}

// The canvas stands planeDistance in front of the camera, facing the same
// way, and fills the camera's view at that distance exactly.
void Canvas::FitToCamera(RectTransform& rt, const Camera& camera, float f) const {
    const Transform& eye = *camera.transform();
    const float d = planeDistance_;
    // An orthographic view is equally tall at every distance; a perspective one grows with it.
    // Dividing by 360 both halves the angle and turns degrees into radians: 60 degrees at distance
    // 100 gives 2 * 100 * tan(30 degrees), about 115.5.
    const float viewHeight =
        camera.orthographic()
            ? 2 * camera.orthographicSize()
            : 2 * d * std::tan(camera.fieldOfView() * std::numbers::pi_v<float> / 360);
    const Vector2 pixels{static_cast<float>(camera.pixelWidth()),
                         static_cast<float>(camera.pixelHeight())};
    const Vector3 forward = eye.TransformDirection(Vector3::forward());
    // The scale makes the rect's height equal the view's: a view 10 high, 1000 pixels tall, at
    // factor 2 gives 500 units at scale 0.02, again 10. The width follows from the pixel aspect
    // ratio.
    Place(rt, pixels / f, eye.position() + forward * d, eye.rotation(), viewHeight * f / pixels.y);
}

void Canvas::ForceUpdateCanvases() {
    // A call made from inside either rebuild returns at once, so rebuilds never nest through here.
    if (CanvasUpdateRegistry::IsRebuildingGraphics() || LayoutRebuilder::IsRebuildingLayout())
        return;
    // Works on a copy, because code run by the loops could enable or disable canvases and so
    // change the shared list.
    const std::vector<Canvas*> canvases = Enabled();
    for (Canvas* c : canvases)
        for (CanvasScaler* scaler : c->gameObject()->GetComponents<CanvasScaler>())
            if (scaler->isActiveAndEnabled()) scaler->Handle();
    // The rects wait until every scaler has set its factor, and the layout below then measures
    // against the final sizes.
    for (Canvas* c : canvases) c->UpdateScreenRect();
    LayoutRebuilder::RunMarkedRebuilds();
    CanvasUpdateRegistry::PerformGraphicUpdate();
}

const std::vector<Canvas*>& Canvas::allCanvases() {
    return Enabled();
}

void Canvas::Awake() {
    CanvasUpdateRegistry::InstallFramePass();
    // UpdateScreenRect gives up on a plain Transform, so the canvas makes sure of a RectTransform
    // here.
    if (!dynamic_cast<RectTransform*>(transform())) gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    Enabled().push_back(this);
    UpdateScreenRect();
}

void Canvas::OnDisable() {
    std::erase(Enabled(), this);
    // A disabled canvas must not go on reporting what it drew before.
    drawList_.clear();
}

void Canvas::LateUpdate() {
    // Picks up screen size changes and camera movement, which call no setter of the canvas.
    UpdateScreenRect();
}

// Fields that are absent fall back to the current values. The setters still check what the file
// gives, and one that throws leaves the fields before it applied.
void Canvas::ApplyFields(const ComponentFields& fields) {
    SetRenderMode(
        static_cast<RenderMode>(fields.GetInt("renderMode", static_cast<int32_t>(renderMode_))));
    // Has no current-value fallback, so the key is tested first to keep the camera when it is
    // absent.
    if (fields.Has("worldCamera")) SetWorldCamera(fields.GetComponent<Camera>("worldCamera"));
    SetPlaneDistance(fields.GetFloat("planeDistance", planeDistance_));
    SetScaleFactor(fields.GetFloat("scaleFactor", scaleFactor_));
    SetReferencePixelsPerUnit(fields.GetFloat("referencePixelsPerUnit", referencePixelsPerUnit_));
    sortingOrder_ = fields.GetInt("sortingOrder", sortingOrder_);
    overrideSorting_ = fields.GetBool("overrideSorting", overrideSorting_);
}

void Canvas::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetInt("renderMode", static_cast<int32_t>(renderMode_));
    fields.SetReference("worldCamera", worldCamera_.Get());
    fields.SetFloat("planeDistance", planeDistance_);
    fields.SetFloat("scaleFactor", scaleFactor_);
    fields.SetFloat("referencePixelsPerUnit", referencePixelsPerUnit_);
    fields.SetInt("sortingOrder", sortingOrder_);
    fields.SetBool("overrideSorting", overrideSorting_);
}

}  // namespace Orvel
