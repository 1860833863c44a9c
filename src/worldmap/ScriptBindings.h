#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the world map, under Host: WorldCameraSystem (its
// operations and the writable mainCamera), the view's switches under
// Host.Utils and WorldMapObjectUtil, with the map widgets' script types
// (mapui/ScriptBindings.h) its arguments take. The core bindings (engine
// objects, the camera) come first.
void RegisterWorldMapBindings(Lua::Env& env);
