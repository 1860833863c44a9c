/*
 * Adds the console component at Start, not when the scene loads.
 */
#include "game/DebugConsoleInstaller.h"

#include "engine/DebugConsole.h"
#include "engine/GameObject.h"

void DebugConsoleInstaller::Start() {
    gameObject()->AddComponent<Orvel::DebugConsole>();
}
