#pragma once
#include "engine/Behaviour.h"

// Keeps its scene object alive across scene loads.
class DontDestroyObject : public Orvel::Behaviour {
public:
    void Awake() override;
};
