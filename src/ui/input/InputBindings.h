#pragma once

namespace Lua {
class Env;
}

// What the scripts see of the input facade and the pointer components, under
// Host: InputExt, Framework.InputHelper, Orvel.Touch and Orvel.TouchPhase,
// Orvel.PointerEventData, Kiv.CustomUI.UIPointerEvent, CustomMouseEvent and
// ItemOnDrag.
void RegisterUiInputBindings(Lua::Env& env);
