#pragma once

namespace Lua {
class Env;
}

// Host.Orvel.Slider: value, minValue, maxValue, wholeNumbers and
// normalizedValue (read and write; NaN is a script error) and onValueChanged
// (an Orvel.Events.Event_float, see core/EventBinding.h, which binds it).
void RegisterSliderBindings(Lua::Env& env);
