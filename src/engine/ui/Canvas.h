#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Object.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasDrawItem.h"

namespace Orvel {

class RectTransform;

enum class RenderMode {
    // Drawn over everything, in screen pixels.
    ScreenSpaceOverlay = 0,
    // Placed planeDistance in front of worldCamera, filling its view; without
    // a camera it behaves as an overlay.
    ScreenSpaceCamera = 1,
    // A rect in the scene like any other object.
    WorldSpace = 2,
};

// The root of a tree of UI objects that draws together. A root canvas in a
// screen-space mode keeps its RectTransform at the screen's size divided by
// its scale factor, scaled back up by that factor (so one unit of the UI is
// scaleFactor pixels). A canvas below another canvas is nested: it takes the
// root's scale factor and draws in the root's order.
//
// The canvas rebuild (once per frame after the layout rebuild, or at once
// through ForceUpdateCanvases) repopulates the dirty graphics and then lets
// every canvas record its draw list.
class Canvas final : public Behaviour {
public:
    Canvas();
    ~Canvas() override;

    // The setter throws std::invalid_argument for a mode outside the three.
    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode);
    // The camera of a ScreenSpaceCamera canvas (also the event camera of a
    // world-space one); null reads as none.
    Camera* worldCamera() const { return worldCamera_.Get(); }
    void SetWorldCamera(Camera* camera);
    // Distance of a ScreenSpaceCamera canvas from its camera (default 100).
    // Throws std::invalid_argument unless finite and above 0.
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float distance);

    // True when no enabled canvas lies above this one.
    bool isRootCanvas() const;
    // The top-most enabled canvas above, or this one.
    Canvas* rootCanvas() const;

    // UI units to pixels. A nested canvas answers its root's factor.
    // The setter throws std::invalid_argument unless finite and above 0; on a
    // nested canvas it is kept for when the canvas becomes a root.
    float scaleFactor() const;
    void SetScaleFactor(float factor);
    // The pixels per unit that sprites' own are measured against (default
    // 100): a sprite of that many is drawn one UI unit per pixel. The setter
    // throws std::invalid_argument unless finite and above 0.
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float pixelsPerUnit);

    // The order among root canvases (higher draws later) and whether a nested
    // canvas takes its own, kept for the code that orders canvases; the draw
    // lists themselves are per canvas.
    int32_t sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int32_t order) { sortingOrder_ = order; }
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool value) { overrideSorting_ = value; }

    // What this canvas drew at its last rebuild, in draw order (graphics of
    // nested canvases are in their own canvas's list, with depths in the
    // root's order).
    const std::vector<CanvasDrawItem>& drawList() const { return drawList_; }

    // Keeps the RectTransform of a screen-space root canvas at the screen's
    // size and scale; the canvas rebuild does this first. Other canvases are
    // left alone.
    void UpdateScreenRect();

    // Runs the layout rebuild and then the canvas rebuild now.
    static void ForceUpdateCanvases();
    // Every enabled canvas on an active object, in the order they were enabled.
    static const std::vector<Canvas*>& allCanvases();

    // Scene and template files: "renderMode" (0, 1, 2), "worldCamera"
    // (component reference), "planeDistance", "scaleFactor",
    // "referencePixelsPerUnit", "sortingOrder", "overrideSorting".
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    friend class CanvasUpdateRegistry;

    void FitToCamera(RectTransform& rt, const Camera& camera, float factor) const;

    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    float planeDistance_ = 100;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;
    int32_t sortingOrder_ = 0;
    bool overrideSorting_ = false;
    std::vector<CanvasDrawItem> drawList_;
    size_t drawUsed_ = 0;  // items written by the rebuild in progress
};

}  // namespace Orvel
