#include "core/SliderBinding.h"

#include <algorithm>

#include "core/EngineObjectBinding.h"
#include "core/EventBinding.h"
#include "engine/Component.h"
#include "engine/ui/Slider.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

using Orvel::Slider;

// Where the value sits between the limits, 0 to 1 from the minimum (0 when
// the limits are one number).
float NormalizedValue(const Slider& slider) {
    const float min = slider.minValue();
    const float max = slider.maxValue();
    if (min == max) return 0;
    return std::clamp((slider.value() - min) / (max - min), 0.0f, 1.0f);
}

// The value that far from the minimum towards the maximum, kept within them.
void SetNormalizedValue(Slider& slider, float normalized) {
    const float min = slider.minValue();
    const float max = slider.maxValue();
    slider.SetValue(min + (max - min) * std::clamp(normalized, 0.0f, 1.0f));
}

}  // namespace

// The tween setters bind the class too (core/actions), with the same base.
void RegisterSliderBindings(Lua::Env& env) {
    Lua::RegisterEngineClass<Slider>();
    Lua::Class<Slider>(env, "Orvel.Slider")
        .base<Orvel::Component>()
        .property("value", &Slider::value, &Slider::SetValue)
        .property("minValue", &Slider::minValue, &Slider::SetMinValue)
        .property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .property("normalizedValue", &NormalizedValue, &SetNormalizedValue)
        .property("onValueChanged", [](Slider& slider) { return &slider.onValueChanged(); });
}
