#pragma once

namespace Lua {
class Env;
}

// The push module, its records and enumerations, and the notification
// manager, for the scripts.
void RegisterPushBindings(Lua::Env& env);
