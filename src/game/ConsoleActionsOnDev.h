#pragma once
// Owns the persistent scene object whose ConsoleActions component carries the
// debug console's actions of a development build. Made by the script
// environment's start, ended by every singleton purge.
#include "core/Singleton.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "game/ConsoleActions.h"

namespace Logic {

class ConsoleActionsOnDev : public Singleton<ConsoleActionsOnDev> {
public:
    // The object is named after the manager.
    static constexpr const char* kObjectName = "ConsoleActionsOnDev";

    Orvel::Ref<Orvel::GameObject> go;
    Orvel::Ref<ConsoleActions> consoleActions;

    // Makes the object with its component and keeps it over scene loads.
    void Init() override;
    // Unregisters the component's actions and destroys the object at the end
    // of the frame; nothing when either is gone already.
    void UnInit() override;

    // Registers the component's actions; nothing once it is gone.
    void RegisterActions();
};

}  // namespace Logic
