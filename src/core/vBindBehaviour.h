#pragma once

#include "engine/Behaviour.h"

// Ties a UI object template (a window, a list item, a panel) to the script
// that drives it. It sits on the template's root; the lists can look it up on
// an item template and hand it to the scripts' item-creation function.
class vBindBehaviour : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "vBindBehaviour";

    vBindBehaviour() = default;
};
