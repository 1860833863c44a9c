#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the scroll rectangles, under Host:
// Orvel.ScrollRect with its enums Orvel.ScrollRect.MovementType and
// Orvel.ScrollRect.ScrollbarVisibility, Orvel.Scrollbar, CustomScrollRect
// (with the same enums at CustomScrollRect.MovementType and
// CustomScrollRect.ScrollbarVisibility) and ScrollHeader, reached through a
// scroll rectangle's header and footer.
void RegisterScrollBindings(Lua::Env& env);
