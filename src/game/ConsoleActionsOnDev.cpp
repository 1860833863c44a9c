/*
 * Creates one scene object with a ConsoleActions component and holds both through Ref; Init must
 * run before RegisterActions has anything to register.
 */
#include "game/ConsoleActionsOnDev.h"

#include "engine/DebugConsole.h"
#include "engine/SceneManager.h"

namespace Logic {

void ConsoleActionsOnDev::Init() {
    Orvel::GameObject* obj = Orvel::GameObject::Create(kObjectName);
    consoleActions = obj->AddComponent<ConsoleActions>();
    go = obj;
    Orvel::SceneManager::DontDestroyOnLoad(obj);
}

void ConsoleActionsOnDev::UnInit() {
    if (go.IsNull() || consoleActions.IsNull()) return;
    // Unregistered before the destroy, because the actions call through the component's pointer.
    Orvel::DebugConsole::UnregisterActionsOf(consoleActions.Get());
    Orvel::Object::Destroy(go.Get());
}

void ConsoleActionsOnDev::RegisterActions() {
    if (ConsoleActions* actions = consoleActions.Get()) actions->RegisterActions();
}

}  // namespace Logic
