#pragma once
#include "engine/Behaviour.h"

// Placed in a scene: puts the debug console on its own object when it starts.
class DebugConsoleInstaller final : public Orvel::Behaviour {
private:
    void Start() override;
};
