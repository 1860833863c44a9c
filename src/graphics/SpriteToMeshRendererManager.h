#pragma once
// Switches every sprite-to-mesh renderer of the loaded scenes at once, between
// mesh and plain sprite display (the debug console offers both switches).
//
//     std::vector<Orvel::Ref<Orvel::SpriteRenderer>> list;
//     SpriteToMeshRendererManager::ScanSpriteRendererList(list);
//     SpriteToMeshRendererManager::ShowAsSprites(list);
//
// Main thread only.
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"

class SpriteToMeshRendererManager final : public Orvel::Behaviour {
public:
    using RendererList = std::vector<Orvel::Ref<Orvel::SpriteRenderer>>;

    // Kept for the content that places the manager; the switches need none.
    Orvel::Ref<Orvel::Material> material;

    // Clears the list and fills it with every sprite renderer of the loaded
    // scenes (the persistent one included, inactive objects too) whose object
    // has a SpriteToMeshRenderer: scene by scene, each scene's root objects
    // in order, every object before its children.
    static void ScanSpriteRendererList(RendererList& list);
    // In list order, each listed renderer that is still alive and still has a
    // SpriteToMeshRenderer switches to sprite or mesh display.
    static void ShowAsSprites(const RendererList& list);
    static void ShowAsMeshes(const RendererList& list);
    // The same for a fresh scan.
    static void ShowAsSprites();
    static void ShowAsMeshes();
};
