/*
 * Looks the console up by object name on each call, so no pointer is kept that could outlive the
 * object.
 */
#include "game/DebugConsoleUtils.h"

#include "engine/DebugConsole.h"
#include "engine/GameObject.h"

namespace Utils {

void EnableDebugConsole(bool enabled) {
    Orvel::GameObject* obj = Orvel::GameObject::Find(Orvel::DebugConsole::kObjectName);
    if (!obj) return;
    auto* console = obj->GetComponent<Orvel::DebugConsole>();
    if (Orvel::IsNull(console)) return;
    console->SetEnabled(enabled);
}

}  // namespace Utils
