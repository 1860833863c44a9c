#pragma once

#include "engine/rendering/CommandBufferPool.h"
#include "engine/rendering/ScriptableRenderContext.h"

class SceneViewManager;

// What the world map's drawing passes share.
namespace WorldMapRender {

// The view manager when it exists and its draw flag is on, else null.
SceneViewManager* DrawingViewManager();

// Takes a buffer named `name` from the pool, lets `record` fill it,
// executes it and gives it back (also when `record` throws).
template <class Record>
void RunPooled(Orvel::ScriptableRenderContext& context, const char* name, Record&& record) {
    Orvel::CommandBuffer* cmd = Orvel::CommandBufferPool::Get(name);
    struct Back {
        Orvel::CommandBuffer* cmd;
        ~Back() { Orvel::CommandBufferPool::Release(cmd); }
    } back{cmd};
    record(*cmd);
    context.ExecuteCommandBuffer(*cmd);
}

}  // namespace WorldMapRender
