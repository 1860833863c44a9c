#pragma once

#include <functional>

namespace Orvel {

class RectTransform;

// Rebuilds layouts: first every layout input of the tree, children before
// parents, then every layout controller, parents before children; the whole
// horizontal axis before the vertical one.
//
// Marked layouts are rebuilt once per frame, after the late updates
// (RunMarkedRebuilds, called by the engine's frame), shallowest roots first;
// a root marked again while that pass runs is rebuilt in the same pass only if
// it has not been rebuilt yet.
class LayoutRebuilder {
public:
    LayoutRebuilder() = delete;

    // Marks the layout that the rect belongs to: the topmost of the unbroken
    // chain of enabled layout groups above it, or the rect itself when it has
    // an enabled layout controller. A rect with neither is ignored, as is a
    // null or destroyed one.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Rebuilds the layout under the rect now (the rect as its root).
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);

    // Marks the layout in the next pass (for changes made by a pass that runs).
    static void MarkLayoutForNextRebuild(RectTransform* rect);

    // The frame's pass over the marked layouts.
    static void RunMarkedRebuilds();
    // True while RunMarkedRebuilds runs.
    static bool IsRebuildingLayout();
    // Forgets every mark (Engine::Reset).
    static void Reset();
};

}  // namespace Orvel
