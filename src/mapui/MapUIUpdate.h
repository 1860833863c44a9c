#pragma once

#include "engine/Behaviour.h"

namespace MapUI {

// Runs the widget layer's rebuild pass after each frame's updates.
class MapUIUpdate final : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "MapUI.MapUIUpdate";

    void LateUpdate() override;
};

}  // namespace MapUI
