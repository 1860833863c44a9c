#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the platform SDK bridge, under Host.
void RegisterSdkBindings(Lua::Env& env);
