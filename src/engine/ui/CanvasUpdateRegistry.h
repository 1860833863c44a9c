#pragma once

namespace Orvel {

class Graphic;

// The canvas rebuild: graphics marked dirty wait here until the rebuild,
// which runs once per frame right after the layout rebuild (and at once in
// Canvas::ForceUpdateCanvases). It repopulates each waiting graphic once and
// then lets every root canvas record the draw lists of its tree.
class CanvasUpdateRegistry {
public:
    CanvasUpdateRegistry() = delete;

    // Queues the graphic for the next rebuild; a graphic already waiting is
    // not queued twice.
    static void RegisterCanvasElementForGraphicRebuild(Graphic* graphic);
    static void UnRegisterCanvasElementForRebuild(Graphic* graphic);
    static bool IsQueued(const Graphic* graphic);

    // The rebuild. A call from inside a rebuild (a graphic asking for one
    // while it repopulates) does nothing.
    static void PerformGraphicUpdate();
    // True while PerformGraphicUpdate runs.
    static bool IsRebuildingGraphics();
    // Makes the rebuild the frame's canvas pass (after the layout rebuild);
    // canvases and graphics do this when they wake.
    static void InstallFramePass();

private:
    class DrawListRecorder;

    static void RebuildQueued();
    static void RecordDrawLists();
};

}  // namespace Orvel
