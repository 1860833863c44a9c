#pragma once
// The binding layer's own script-facing types: Host.ByteBuffer.

namespace Lua {
class Env;
}

// Binds them once per environment; later calls do nothing, so every folder
// whose members take or give these types calls it before binding them.
void RegisterNativeBindings(Lua::Env& env);
