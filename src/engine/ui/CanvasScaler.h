#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Math.h"

namespace Orvel {

// Sets the scale factor of the root canvas on its object every frame (and
// when enabled): a constant one, or one that makes a layout made for a
// reference resolution fit the screen. Disabled, it leaves the canvas at
// factor 1. World-space and nested canvases are left alone.
class CanvasScaler final : public Behaviour {
public:
    enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    // How the screen's width and height ratios to the reference combine:
    // MatchWidthOrHeight blends them in log space by matchWidthOrHeight
    // (0 the width's ratio, 1 the height's, 0.5 their geometric mean);
    // Expand takes the smaller (the whole reference fits on screen), Shrink
    // the larger (the reference covers the screen).
    enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScaleMode uiScaleMode() const { return uiScaleMode_; }
    void SetUiScaleMode(ScaleMode mode);
    // ConstantPixelSize's factor (default 1).
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float factor);
    // Handed to the canvas (default 100).
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float pixelsPerUnit);
    // Default 800 x 600.
    Vector2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vector2 resolution);
    ScreenMatchMode screenMatchMode() const { return screenMatchMode_; }
    void SetScreenMatchMode(ScreenMatchMode mode);
    // Kept within 0..1 (default 0).
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void SetMatchWidthOrHeight(float match);
    // Every setter throws std::invalid_argument for a value that is not
    // finite, a factor, pixels per unit or resolution not above 0, and a
    // mode outside its enumeration, and then keeps the old value.

    // The factor for a screen of the given size in ScaleWithScreenSize mode.
    static float ScaleFactorForScreen(Vector2 screen, Vector2 reference, ScreenMatchMode mode,
                                      float match);
    // The factor this scaler gives for the current screen.
    float ComputeScaleFactor() const;
    // Applies the factor and reference pixels per unit to the canvas now.
    void Handle();

    // Scene and template files: "uiScaleMode" (0, 1), "scaleFactor",
    // "referencePixelsPerUnit", "referenceResolution" [x, y],
    // "screenMatchMode" (0, 1, 2), "matchWidthOrHeight".
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    ScaleMode uiScaleMode_ = ScaleMode::ConstantPixelSize;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;
    Vector2 referenceResolution_{800, 600};
    ScreenMatchMode screenMatchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight_ = 0;
};

}  // namespace Orvel
