/*
 * Works out a scale factor from the settings and the screen size, and pushes it with the reference
 * pixels per unit to the canvas on the same object. The setters only check and store; Handle does
 * the pushing, on enable, on each Update and when Canvas::ForceUpdateCanvases asks for it.
 * Disabling puts the canvas back to fixed defaults.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"

namespace Orvel {

namespace {

float CheckedPositive(float value, const char* what) {
    // Zero must be refused too: the reference sizes are divisors, and the canvas divides by its
    // scale factor.
    if (!std::isfinite(value) || value <= 0)
        throw std::invalid_argument(std::string("CanvasScaler: ") + what + " of " +
                                    std::to_string(value) + " is not a finite value above 0");
    return value;
}

template <class E>
E CheckedMode(int32_t value, int32_t last, const char* what) {
    // The range is checked on the integer, before it becomes an enum value that the switch below
    // might not handle.
    if (value < 0 || value > last)
        throw std::invalid_argument(std::string("CanvasScaler: ") + what + " " +
                                    std::to_string(value) + " is not one of 0.." +
                                    std::to_string(last));
    return static_cast<E>(value);
}

}  // namespace

void CanvasScaler::SetUiScaleMode(ScaleMode mode) {
    uiScaleMode_ = CheckedMode<ScaleMode>(static_cast<int32_t>(mode), 1, "scale mode");
}

void CanvasScaler::SetScaleFactor(float factor) {
    scaleFactor_ = CheckedPositive(factor, "a scale factor");
}

void CanvasScaler::SetReferencePixelsPerUnit(float pixelsPerUnit) {
    referencePixelsPerUnit_ = CheckedPositive(pixelsPerUnit, "reference pixels per unit");
}

void CanvasScaler::SetReferenceResolution(Vector2 resolution) {
    // Both sides are checked before either is stored, so a bad height does not leave a new width
    // behind.
    CheckedPositive(resolution.x, "a reference width");
    CheckedPositive(resolution.y, "a reference height");
    referenceResolution_ = resolution;
}

void CanvasScaler::SetScreenMatchMode(ScreenMatchMode mode) {
    screenMatchMode_ =
        CheckedMode<ScreenMatchMode>(static_cast<int32_t>(mode), 2, "screen match mode");
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    // Infinity is refused and not clamped, while a finite value out of range is pulled in: 1.5
    // becomes 1.
    if (!std::isfinite(match))
        throw std::invalid_argument("CanvasScaler: a match of " + std::to_string(match) +
                                    " is not finite");
    matchWidthOrHeight_ = std::clamp(match, 0.0f, 1.0f);
}

float CanvasScaler::ScaleFactorForScreen(Vector2 screen, Vector2 reference, ScreenMatchMode mode,
                                         float match) {
    // A screen of 1920 x 1080 against a reference of 800 x 600 gives ratios of 2.4 and 1.8, used
    // in the cases below.
    const float widthRatio = screen.x / reference.x;
    const float heightRatio = screen.y / reference.y;
    switch (mode) {
        case ScreenMatchMode::Expand:
            // The smaller ratio keeps the canvas at least as large as the reference both ways: 1.8
            // gives about 1067 x 600 units.
            return std::min(widthRatio, heightRatio);
        case ScreenMatchMode::Shrink:
            // The larger ratio keeps the canvas within the reference: 2.4 gives 800 x 450 units.
            return std::max(widthRatio, heightRatio);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Blending the ratios in log space makes 0.5 treat a doubled width and a
    // halved height alike, which a plain average of the ratios would not.
    const float logWidth = std::log2(widthRatio);
    const float logHeight = std::log2(heightRatio);
    // A match of 0 gives the width ratio and 1 the height ratio. Ratios of 2 and 0.5 have logs 1
    // and -1, so a match of 0.5 gives 0 and a factor of 1, where the plain average would be 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

float CanvasScaler::ComputeScaleFactor() const {
    // The stored factor applies in this mode alone; the other mode derives one from the screen and
    // ignores it.
    if (uiScaleMode_ == ScaleMode::ConstantPixelSize) return scaleFactor_;
    const Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    return ScaleFactorForScreen(screen, referenceResolution_, screenMatchMode_,
                                matchWidthOrHeight_);
}

void CanvasScaler::Handle() {
    Canvas* canvas = gameObject()->GetComponent<Canvas>();
    // A nested canvas takes its root's factor and a world-space one is not sized to the screen, so
    // both are left alone.
    if (!canvas || !canvas->isRootCanvas() || canvas->renderMode() == RenderMode::WorldSpace)
        return;
    // Overwrites a factor set directly on the canvas, so while the scaler is enabled it must be
    // changed here.
    canvas->SetScaleFactor(ComputeScaleFactor());
    canvas->SetReferencePixelsPerUnit(referencePixelsPerUnit_);
}

void CanvasScaler::OnEnable() {
    Handle();
}

void CanvasScaler::OnDisable() {
    Canvas* canvas = gameObject()->GetComponent<Canvas>();
    // The canvas may already be gone when the whole object is being torn down.
    if (!canvas || canvas->IsDestroyed()) return;
    // These are a new canvas's defaults, not the values it had before the scaler took over.
    canvas->SetScaleFactor(1);
    canvas->SetReferencePixelsPerUnit(100);
}

void CanvasScaler::Update() {
    // Running each frame picks up a resized screen as well as changed settings.
    Handle();
}

void CanvasScaler::ApplyFields(const ComponentFields& fields) {
    // Absent fields keep their current values. The results reach the canvas at the next Handle,
    // not here.
    SetUiScaleMode(
        static_cast<ScaleMode>(fields.GetInt("uiScaleMode", static_cast<int32_t>(uiScaleMode_))));
    SetScaleFactor(fields.GetFloat("scaleFactor", scaleFactor_));
    SetReferencePixelsPerUnit(fields.GetFloat("referencePixelsPerUnit", referencePixelsPerUnit_));
    SetReferenceResolution(fields.GetVector2("referenceResolution", referenceResolution_));
    SetScreenMatchMode(static_cast<ScreenMatchMode>(
        fields.GetInt("screenMatchMode", static_cast<int32_t>(screenMatchMode_))));
    SetMatchWidthOrHeight(fields.GetFloat("matchWidthOrHeight", matchWidthOrHeight_));
}

void CanvasScaler::WriteFields(ComponentFieldsWriter& fields) const {
    // The keys must match those read by ApplyFields, and the enums are written as the integers it
    // checks.
    fields.SetInt("uiScaleMode", static_cast<int32_t>(uiScaleMode_));
    fields.SetFloat("scaleFactor", scaleFactor_);
    fields.SetFloat("referencePixelsPerUnit", referencePixelsPerUnit_);
    fields.SetVector2("referenceResolution", referenceResolution_);
    fields.SetInt("screenMatchMode", static_cast<int32_t>(screenMatchMode_));
    fields.SetFloat("matchWidthOrHeight", matchWidthOrHeight_);
}

}  // namespace Orvel
