#pragma once

#include <vector>

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/ui/BaseRaycaster.h"

namespace Orvel {

class Canvas;
class Graphic;

// The raycaster of a canvas (on the canvas's object): it hits the graphics
// that the canvas drew at its last rebuild (a nested canvas needs a raycaster
// of its own) when
//   - the graphic is a raycast target, enabled on an active object and drawn
//     (not culled),
//   - the point lies in its rect, seen through the event camera (none for
//     an overlay canvas or a camera canvas without a camera),
//   - every ICanvasRaycastFilter on it and on its parents accepts the point,
//     and no canvas group above it has blocksRaycasts off (a group that
//     ignores its parent groups ends the groups' say; a canvas that
//     overrides sorting ends the walk),
//   - it faces the camera (unless ignoreReversedGraphics is off) and lies in
//     front of it.
// Hits come front to back: highest depth first. Points outside the screen
// (or the camera's view) hit nothing.
class GraphicRaycaster final : public BaseRaycaster {
public:
    void Raycast(const PointerEventData& eventData,
                 std::vector<RaycastResult>& resultAppendList) override;
    // Null for an overlay canvas and a camera canvas without a camera; the
    // canvas's camera otherwise (for world space: else the main camera).
    Camera* eventCamera() const override;
    // An overlay canvas's sorting order; the lowest int32_t otherwise.
    int32_t sortOrderPriority() const override;
    int32_t renderOrderPriority() const override;

    // The canvas on this object (null without one: nothing is hit).
    Canvas* canvas() const;

    bool ignoreReversedGraphics() const { return ignoreReversedGraphics_; }
    void SetIgnoreReversedGraphics(bool v) { ignoreReversedGraphics_ = v; }

    // The filters and canvas groups on the graphic's object and its parents
    // accept the point.
    static bool PassesFilters(const Graphic& graphic, Vector2 screenPoint, Camera* eventCamera);

    // Scene and template files: "ignoreReversedGraphics".
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

private:
    struct Hit {
        Graphic* graphic;
        int32_t depth;
    };
    // The graphics of the canvas under the point, front to back.
    void CollectHits(const Canvas& canvas, Vector2 point, Camera* camera);

    bool ignoreReversedGraphics_ = true;
    std::vector<Hit> hits_;  // reused from raycast to raycast
};

}  // namespace Orvel
