/*
 * Walks the object trees of the loaded scenes to list sprite renderers that sit beside a
 * SpriteToMeshRenderer, then looks that component up again for each entry when switching. The list
 * holds references to renderers, not to switches, so it can be kept across frames and entries that
 * have died since are skipped.
 */
#include "graphics/SpriteToMeshRendererManager.h"

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "graphics/SpriteToMeshRenderer.h"

namespace {

// A switch that is being destroyed no longer counts.
SpriteToMeshRenderer* LiveSwitchOn(const Orvel::GameObject& obj) {
    auto* found = obj.GetComponent<SpriteToMeshRenderer>();
    return Orvel::IsNull(found) ? nullptr : found;
}

void CollectBelow(const Orvel::GameObject& obj, SpriteToMeshRendererManager::RendererList& list) {
    if (obj.IsDestroyed()) return;
    // One entry per sprite renderer, not per object: an object with two of them is listed twice,
    // and its switch then runs and raises its event twice.
    if (LiveSwitchOn(obj))
        for (Orvel::SpriteRenderer* renderer : obj.GetComponents<Orvel::SpriteRenderer>())
            list.emplace_back(renderer);
    for (const Orvel::Transform* child : obj.transform()->children())
        CollectBelow(*child->gameObject(), list);
}

SpriteToMeshRenderer* SwitchOf(const Orvel::Ref<Orvel::SpriteRenderer>& renderer) {
    const Orvel::SpriteRenderer* alive = renderer.Get();
    // The renderer is checked before its object is touched, as either may have gone since the
    // scan.
    return alive ? LiveSwitchOn(*alive->gameObject()) : nullptr;
}

}  // namespace

void SpriteToMeshRendererManager::ScanSpriteRendererList(RendererList& list) {
    list.clear();
    for (const Orvel::Scene* scene : Orvel::SceneManager::GetLoadedScenes()) {
        // A scene can be listed before its loading has finished; its objects are left out.
        if (!scene->isLoaded()) continue;
        for (const Orvel::GameObject* root : scene->GetRootGameObjects()) CollectBelow(*root, list);
    }
}

void SpriteToMeshRendererManager::ShowAsSprites(const RendererList& list) {
    for (const auto& renderer : list)
        if (SpriteToMeshRenderer* target = SwitchOf(renderer)) target->ShowAsSprite();
}

void SpriteToMeshRendererManager::ShowAsMeshes(const RendererList& list) {
    for (const auto& renderer : list)
        if (SpriteToMeshRenderer* target = SwitchOf(renderer)) target->ShowAsMesh();
}

void SpriteToMeshRendererManager::ShowAsSprites() {
    RendererList list;
    ScanSpriteRendererList(list);
    ShowAsSprites(list);
}

void SpriteToMeshRendererManager::ShowAsMeshes() {
    RendererList list;
    ScanSpriteRendererList(list);
    ShowAsMeshes(list);
}
