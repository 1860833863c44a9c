/*
 * Registers the methods listed in a static table as console actions, each of which forwards to
 * SpriteToMeshRendererManager when run.
 */
#include "game/ConsoleActions.h"

#include <string>

#include "engine/DebugConsole.h"
#include "graphics/SpriteToMeshRendererManager.h"

namespace Logic {

std::span<const ConsoleActions::MarkedMethod> ConsoleActions::MarkedMethods() {
    static constexpr MarkedMethod kMarked[] = {
        {{}, "SpriteToMesh_ShowAsSprite", &ConsoleActions::SpriteToMesh_ShowAsSprite},
        {{}, "SpriteToMesh_ShowAsMesh", &ConsoleActions::SpriteToMesh_ShowAsMesh},
    };
    return kMarked;
}

void ConsoleActions::RegisterActions() {
    for (const MarkedMethod& marked : MarkedMethods()) {
        // Both entries leave Name empty, so they register under their method names.
        const std::string_view name =
            marked.attribute.Name.empty() ? marked.methodName : marked.attribute.Name;
        // The action holds a raw this, so it must be unregistered before the component dies; the
        // last argument is the owner used for that.
        Orvel::DebugConsole::RegisterAction(
            std::string(name), [this, method = marked.method] { (this->*method)(); }, this);
    }
}

// The manager's forms without a list scan into a new one first.
void ConsoleActions::SpriteToMesh_ShowAsSprite() {
    SpriteToMeshRendererManager::ShowAsSprites();
}

void ConsoleActions::SpriteToMesh_ShowAsMesh() {
    SpriteToMeshRendererManager::ShowAsMeshes();
}

}  // namespace Logic
