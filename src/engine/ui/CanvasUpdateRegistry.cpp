/*
 * Runs the canvas step of a frame: it rebuilds the graphics queued since the last run, then walks
 * the tree of each root canvas and writes the draw lists its canvases hold. The order matters,
 * because the recorder copies meshes, materials and textures out of the renderers. Whether a
 * graphic waits is stored twice, as an entry in the shared queue and as a flag on the graphic, so
 * registering, unregistering and rebuilding change both.
 */
#include "engine/ui/CanvasUpdateRegistry.h"

#include <algorithm>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiFrame.h"

namespace Orvel {

namespace {

struct State {
    // Refs rather than plain pointers, so that an entry whose graphic is gone reads as null and is
    // skipped.
    std::vector<Ref<Graphic>> queue;
    bool rebuilding = false;
    bool installed = false;
};

State& Current() {
    static State state;
    return state;
}

}  // namespace

// One pass over a root canvas's tree, in hierarchy order. Items are written
// over those of the last pass, so that a steady UI reuses their memory.
class CanvasUpdateRegistry::DrawListRecorder {
public:
    explicit DrawListRecorder(std::vector<Canvas*>& touched) : touched_(touched) {}

    void Record(Canvas& root) {
        // The depth counter is not reset here, so numbering runs on across roots: if the first
        // root draws three graphics they get 0 to 2, and the next root starts at 3.
        Begin(root);
        Visit(*root.transform(), root, 1.0f);
    }

    // Drops what the canvases drew last time beyond this pass's items.
    void Finish() {
        // A canvas that drew ten items last time and seven now loses the last three here.
        for (Canvas* canvas : touched_) canvas->drawList_.resize(canvas->drawUsed_);
    }

private:
    void Begin(Canvas& canvas) {
        // Only the count goes back to zero; the old items stay in place for Add to overwrite.
        canvas.drawUsed_ = 0;
        touched_.push_back(&canvas);
    }

    // What one object adds: the canvas it starts (when it has an enabled one
    // besides the current), the alpha of its groups combined with what comes
    // from above, and the first enabled graphic, which its renderer shows.
    struct ObjectPart {
        Canvas* canvas = nullptr;
        Graphic* graphic = nullptr;
        float alpha = 1;
    };
    static ObjectPart Look(const GameObject& obj, float inheritedAlpha) {
        ObjectPart part{nullptr, nullptr, inheritedAlpha};
        for (Component* c : obj.components()) {
            if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
                if (!group->isActiveAndEnabled()) continue;
                // With 0.5 from above and a group alpha of 0.8 the result is 0.4; a group that
                // ignores its parents gives 0.8, which also discards groups found earlier on this
                // object.
                part.alpha =
                    group->ignoreParentGroups() ? group->alpha() : part.alpha * group->alpha();
            } else if (auto* graphic = dynamic_cast<Graphic*>(c)) {
                if (!part.graphic && graphic->isActiveAndEnabled()) part.graphic = graphic;
            } else if (auto* canvas = dynamic_cast<Canvas*>(c)) {
                if (!part.canvas && canvas->isActiveAndEnabled()) part.canvas = canvas;
            }
        }
        return part;
    }

    // Depth-first, parent before children, so a child gets a higher depth than its parent's
    // graphic. An inactive object ends the walk for its whole subtree. A nested canvas collects
    // the items below it in its own list, while depth and alpha carry on through it.
    void Visit(Transform& t, Canvas& current, float inheritedAlpha) {
        GameObject& obj = *t.gameObject();
        if (!obj.activeInHierarchy()) return;
        const ObjectPart part = Look(obj, inheritedAlpha);
        Canvas* canvas = part.canvas ? part.canvas : &current;
        if (canvas != &current) Begin(*canvas);
        if (part.graphic) Add(*canvas, *part.graphic, part.alpha);
        for (Transform* child : t.children()) Visit(*child, *canvas, part.alpha);
    }

    void Add(Canvas& canvas, Graphic& graphic, float groupAlpha) {
        CanvasRenderer* renderer = graphic.canvasRenderer();
        if (!renderer) return;
        if (renderer->cull()) {
            // A culled graphic uses up no depth number and leaves no item; -1 replaces the depth
            // of an earlier pass.
            renderer->absoluteDepth_ = -1;
            return;
        }
        renderer->absoluteDepth_ = depth_;
        auto& list = canvas.drawList_;
        // The list grows only once the items left from the last pass are used up.
        if (canvas.drawUsed_ == list.size()) list.emplace_back();
        CanvasDrawItem& item = list[canvas.drawUsed_++];
        item.graphic = &graphic;
        item.mesh.positions = renderer->mesh().positions;
        item.mesh.colors = renderer->mesh().colors;
        item.mesh.uvs = renderer->mesh().uvs;
        item.mesh.indices = renderer->mesh().indices;
        item.material = renderer->GetMaterial();
        item.texture = renderer->GetTexture();
        item.depth = depth_++;
        item.alpha = renderer->GetAlpha() * groupAlpha;
    }

    std::vector<Canvas*>& touched_;
    int32_t depth_ = 0;
};

void CanvasUpdateRegistry::RebuildQueued() {
    std::vector<Ref<Graphic>> queue;
    // Taking the queue out first keeps the loop valid when a rebuild registers graphics: they land
    // in the emptied shared queue and wait for the next run.
    queue.swap(Current().queue);
    for (const Ref<Graphic>& ref : queue) {
        Graphic* graphic = ref.Get();
        if (!graphic) continue;
        // Cleared before the rebuild, so that a graphic marked dirty while it repopulates can
        // queue again.
        graphic->queued_ = false;
        World::Guarded(graphic, "Graphic rebuild", [&] { graphic->Rebuild(); });
    }
}

void CanvasUpdateRegistry::RecordDrawLists() {
    std::vector<Canvas*> touched;
    DrawListRecorder recorder(touched);
    for (Canvas* canvas : Canvas::allCanvases())
        if (canvas->isRootCanvas()) recorder.Record(*canvas);
    // Trimming waits until the last root is done, when the counts are final.
    recorder.Finish();
    // A canvas no root reached this time (it moved out, or its object went
    // inactive) draws nothing.
    for (Canvas* canvas : Canvas::allCanvases())
        if (std::find(touched.begin(), touched.end(), canvas) == touched.end())
            canvas->drawList_.clear();
}

void CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Graphic* graphic) {
    if (IsNull(graphic) || graphic->queued_) return;
    graphic->queued_ = true;
    Current().queue.emplace_back(graphic);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(Graphic* graphic) {
    if (IsNull(graphic) || !graphic->queued_) return;
    graphic->queued_ = false;
    auto& queue = Current().queue;
    // Entries whose graphic is gone are swept out along with the requested one.
    std::erase_if(queue, [&](const Ref<Graphic>& r) { return r.IsNull() || r.Get() == graphic; });
}

bool CanvasUpdateRegistry::IsQueued(const Graphic* graphic) {
    return !IsNull(graphic) && graphic->queued_;
}

void CanvasUpdateRegistry::PerformGraphicUpdate() {
    State& state = Current();
    if (state.rebuilding) return;
    state.rebuilding = true;
    try {
        RebuildQueued();
        RecordDrawLists();
    } catch (...) {
        // Without this reset, one escaping exception would make each later call return at the
        // check above.
        state.rebuilding = false;
        throw;
    }
    state.rebuilding = false;
}

void CanvasUpdateRegistry::InstallFramePass() {
    State& state = Current();
    // Many canvases and graphics call this on waking; only the first call hands over the pass.
    if (state.installed) return;
    UiFrame::SetCanvasPass(&CanvasUpdateRegistry::PerformGraphicUpdate);
    state.installed = true;
}

bool CanvasUpdateRegistry::IsRebuildingGraphics() {
    return Current().rebuilding;
}

}  // namespace Orvel
