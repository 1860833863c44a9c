/*
 * Loads a game object by address in a coroutine and keeps the mesh, the material and a depth
 * pre-pass flag read from it. Start creates the shared object and launches Run, which waits on the
 * handle and then reads the template. Release and Run can come in either order: done_ tells
 * Release that the wait is over, ownerGone_ tells a resumed Run to return the handle instead of
 * reading anything.
 */
#include "worldmap/SceneTemplateLoad.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/addressables/Addressables.h"
#include "engine/render/MeshFilter.h"

namespace {

namespace AA = Orvel::AddressableAssets;

// The error report of a background routine nobody awaits: its failure would
// otherwise vanish with it.
void ReportUnobserved(const std::string& address, const std::exception& error) {
    Orvel::Debug::LogError("Unobserved task exception (template '" + address +
                           "'): " + error.what());
}

template <class T>
T* FindComponent(const Orvel::GameObject& root, SceneTemplateLoad::Search search) {
    if (search == SceneTemplateLoad::Search::Root) return root.GetComponent<T>();
    // Templates live under an inactive holder: look at inactive objects too.
    return root.GetComponentInChildren<T>(true);
}

}  // namespace

std::shared_ptr<SceneTemplateLoad> SceneTemplateLoad::Start(std::string address, Search search) {
    // std::make_shared cannot reach the private constructor, hence the plain new.
    std::shared_ptr<SceneTemplateLoad> load(new SceneTemplateLoad(std::move(address), search));
    Run(load);
    return load;
}

// self is taken by value, so the coroutine frame owns a share and the members stay valid across
// co_await even when the owner has dropped its pointer.
Orvel::Task<void> SceneTemplateLoad::Run(std::shared_ptr<SceneTemplateLoad> self) {
    try {
        self->operation_ = AA::Addressables::LoadAssetAsync<Orvel::GameObject>(self->address_);
        Orvel::GameObject* root = co_await self->operation_;
        self->done_ = true;
        if (self->ownerGone_) {
            self->GiveBack();
            co_return;
        }
        if (self->operation_.Status() != AA::AsyncOperationStatus::Succeeded || !root)
            throw std::runtime_error("the template did not load: " +
                                     self->operation_.OperationExceptionText());
        self->TakeMeshAndMaterial(*root);
    } catch (const std::exception& e) {
        // Set here as well, because a throwing load or wait never reaches the assignment above.
        self->done_ = true;
        ReportUnobserved(self->address_, e);
    }
}

// Both components are checked before anything is stored, so a template lacking one leaves mesh and
// material absent and depthPre_ true.
void SceneTemplateLoad::TakeMeshAndMaterial(const Orvel::GameObject& root) {
    auto* filter = FindComponent<Orvel::MeshFilter>(root, search_);
    auto* renderer = FindComponent<Orvel::MeshRenderer>(root, search_);
    if (!filter) throw std::runtime_error("the template has no MeshFilter");
    if (!renderer) throw std::runtime_error("the template has no MeshRenderer");
    mesh_ = filter->sharedMesh();
    material_ = renderer->sharedMaterial();
    depthPre_ = material_ && material_->GetShaderPassEnabled(kDepthPrePass);
}

void SceneTemplateLoad::Release() {
    if (ownerGone_) return;
    ownerGone_ = true;
    mesh_ = nullptr;
    material_ = nullptr;
    // A pending load gives its reference back when it completes.
    if (done_) GiveBack();
}

void SceneTemplateLoad::GiveBack() {
    if (released_) return;
    released_ = true;
    // Torn down with the catalog already: nothing left to give back.
    if (operation_.IsValid()) AA::Addressables::Release(operation_);
}
