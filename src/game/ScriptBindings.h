#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the script-environment component, under Host.
void RegisterGameBindings(Lua::Env& env);
