#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the UI components, under Host: the scroll
// rectangles (ui/scroll) and the input facade with the pointer components
// (ui/input).
void RegisterUiBindings(Lua::Env& env);
