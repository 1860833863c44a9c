#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the SDK's core, analytics, crash-report and device
// tool modules, the start-up wrapper and the SDK members of Host.Utils.
void RegisterSdkCoreBindings(Lua::Env& env);
