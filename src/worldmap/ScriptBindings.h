#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the world map, under Host: WorldCameraSystem (its
// operations and the writable mainCamera) and the view's switches under
// Host.Utils. The core bindings (engine objects, the camera) come first.
void RegisterWorldMapBindings(Lua::Env& env);
