#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Material.h"
#include "engine/render/Shader.h"

namespace Orvel {

// One shader load by address. Done once the catalog completed it; the
// shader is null when the address loads nothing or fails.
class ShaderLoad {
public:
    bool IsDone() const { return done_; }
    bool IsReleased() const { return released_; }
    Shader* Result() const { return shader_; }
    const std::string& address() const { return address_; }
    // Runs when the load completes, at once when it has.
    void Completed(std::function<void()> callback);

private:
    friend class ShaderCatalog;
    std::string address_;
    Shader* shader_ = nullptr;
    bool done_ = false;
    bool released_ = false;
    std::vector<std::function<void()>> completed_;
};

using ShaderLoadHandle = std::shared_ptr<ShaderLoad>;

// The asset catalog's shader loads. The content a build would ship is
// registered by address (tests register addresses that load a shader,
// load nothing or fail); a load completes at the start of the next render
// phase, on the main thread, or when CompletePending runs. Main thread only.
class ShaderCatalog {
public:
    ShaderCatalog() = delete;

    // The address loads the named shader (registered as the build's content).
    static void RegisterAddress(std::string address, std::string shaderName);
    // The address loads, but yields no shader.
    static void RegisterEmptyAddress(std::string address);
    // Unregistered addresses fail: their loads complete without a shader.

    static ShaderLoadHandle LoadShaderAsync(std::string_view address);
    // Gives the load back; releasing twice or a null handle does nothing.
    static void Release(const ShaderLoadHandle& handle);

    // Completes every load started before (not those started by the
    // callbacks it runs). While held, loads stay pending.
    static void CompletePending();
    static void SetHeld(bool held);

    static int32_t startedCount();
    // Loads not yet released.
    static int32_t liveCount();
    static void Reset();
};

// A material of the engine's own, made for a pass from a shader: hidden
// from scenes and saves, destroyed by whoever made it.
Material* CreateEngineMaterial(const Shader& shader);
// True for a live material CreateEngineMaterial made.
bool IsEngineMaterial(const Material* material);

}  // namespace Orvel
