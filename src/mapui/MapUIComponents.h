#pragma once

namespace MapUI {

// Registers the map widgets with the component factory under their type
// names ("MapUI.MapImage", ...), so that widget templates are object trees.
void RegisterMapUIComponents();

}  // namespace MapUI
