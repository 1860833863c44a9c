#pragma once

namespace Lua {
class Env;
}

// Host.Utils: the conversions between screen, viewport, UI rectangles and
// the world, the rectangle measures and the pointer queries.
void BindConversionUtils(Lua::Env& env);
