#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/rendering/ScriptableRenderPass.h"
#include "engine/rendering/ScriptableRendererFeature.h"

namespace Orvel {

// A renderer asset: its ordered feature list and, while a camera is drawn,
// the passes its features enqueued for that camera.
class ScriptableRenderer : public std::enable_shared_from_this<ScriptableRenderer> {
public:
    explicit ScriptableRenderer(std::string name = {}) : name_(std::move(name)) {}
    ~ScriptableRenderer();
    ScriptableRenderer(const ScriptableRenderer&) = delete;
    ScriptableRenderer& operator=(const ScriptableRenderer&) = delete;

    const std::string& name() const { return name_; }

    // Appends the feature and runs its creation hook. Null is ignored.
    void AddFeature(std::shared_ptr<ScriptableRendererFeature> feature);
    // Runs the feature's creation hook again, as a change of its settings does.
    static void SetDirty(ScriptableRendererFeature& feature) { feature.Create(); }
    std::span<const std::shared_ptr<ScriptableRendererFeature>> features() const {
        return features_;
    }

    // Queues a pass for the camera being drawn. Null is ignored. The pass
    // must outlive the camera's drawing (its feature holds it).
    void EnqueuePass(ScriptableRenderPass* pass);
    std::span<ScriptableRenderPass* const> activePasses() const { return active_; }

    // The camera's colour target, by name.
    const char* cameraColorTarget() const { return kCameraTargetName; }

    // The pipeline's step for each camera: enqueues every active feature's
    // passes and orders them by event (stable).
    void SetupPasses(RenderingData& renderingData);

private:
    std::string name_;
    std::vector<std::shared_ptr<ScriptableRendererFeature>> features_;
    std::vector<ScriptableRenderPass*> active_;
};

}  // namespace Orvel
