/*
 * Passes its own scene object to the engine's DontDestroyOnLoad on Awake.
 */
#include "core/DontDestroyObject.h"

#include "engine/SceneManager.h"

void DontDestroyObject::Awake() {
    Orvel::SceneManager::DontDestroyOnLoad(gameObject());
}
