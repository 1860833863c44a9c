#pragma once

namespace Lua {
class Env;
}

// The map widgets as script object types under Host.MapUI: DisplayObject
// and, derived from it, Container, MapImage and MapSdfText. Scripts hold
// them (go:GetComponent(Host.MapUI.MapSdfText)) and hand them to the world
// map's facade, which is their way to the widgets' operations.
void RegisterMapUIBindings(Lua::Env& env);
