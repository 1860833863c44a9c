#pragma once
// Ticks the late-phase timers after each frame's updates, for the
// gameFlowObject on the same scene object, until a restart purges it.
#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "game/gameFlowObject.h"

class lateUpdateDriver : public Orvel::Behaviour {
public:
    void init(gameFlowObject* owner) { m_gameFlow = owner; }
    void LateUpdate() override;

    Orvel::Ref<gameFlowObject> m_gameFlow;
};
