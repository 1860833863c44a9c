#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the task object: Host.CSTab.
void RegisterTaskBindings(Lua::Env& env);
