#pragma once

#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/addressables/AsyncOperationHandle.h"
#include "engine/render/Mesh.h"

// The mesh and material of an object template, loaded from the asset catalog
// by address in the background, for the world map's instanced decorations.
// Shared between its owner and the loading routine, so that a load finishing
// after its owner is gone still finds a place to land.
class SceneTemplateLoad {
public:
    // Where the mesh filter and mesh renderer are looked for.
    enum class Search { Root, Descendants };

    // The shader pass a material draws the depth pre-pass with.
    static constexpr const char* kDepthPrePass = "DepthPre";

    // Starts the load and returns at once. A failed load, or a template
    // without a mesh filter or mesh renderer, ends the routine with an
    // error report; the mesh and material then stay absent.
    static std::shared_ptr<SceneTemplateLoad> Start(std::string address, Search search);

    // Absent until loaded (and again once the template is released or destroyed).
    Orvel::Mesh* mesh() const { return mesh_.Get(); }
    Orvel::Material* material() const { return material_.Get(); }
    // Whether the material had its "DepthPre" pass enabled when it loaded
    // (true until then).
    bool hasDepthPrePass() const { return depthPre_; }
    bool isDone() const { return done_; }
    const Orvel::AddressableAssets::AsyncOperationHandle<Orvel::GameObject>& operation() const {
        return operation_;
    }

    // The owner is done with the template. A finished load's handle is
    // released now; a pending one's when it completes, which then touches
    // nothing else. Only the first call counts.
    void Release();

private:
    SceneTemplateLoad(std::string address, Search search)
        : address_(std::move(address)), search_(search) {}
    static Orvel::Task<void> Run(std::shared_ptr<SceneTemplateLoad> self);
    void TakeMeshAndMaterial(const Orvel::GameObject& root);
    void GiveBack();

    std::string address_;
    Search search_;
    Orvel::AddressableAssets::AsyncOperationHandle<Orvel::GameObject> operation_;
    Orvel::Ref<Orvel::Mesh> mesh_;
    Orvel::Ref<Orvel::Material> material_;
    bool depthPre_ = true;
    bool done_ = false;
    bool ownerGone_ = false;
    bool released_ = false;
};
