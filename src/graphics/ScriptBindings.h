#pragma once

namespace Lua {
class Env;
}

// The graphics-and-media classes the scripts see, under Host.
void RegisterGraphicsBindings(Lua::Env& env);
