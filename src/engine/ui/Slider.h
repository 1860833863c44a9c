#pragma once

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Event.h"
#include "engine/ui/Selectable.h"

namespace Orvel {

// A value between a minimum and a maximum (0 and 1 by default), whole
// numbers only when asked. Every change of the value raises onValueChanged
// with the new value; setting the same value again raises nothing.
class Slider : public Selectable {
public:
    Slider() = default;

    float value() const { return value_; }
    // Kept within the limits (either may be the larger) and rounded to the
    // nearest whole number when wholeNumbers is on. NaN throws
    // std::invalid_argument.
    void SetValue(float value);
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // New limits bring the value back within them.
    void SetMinValue(float min);
    void SetMaxValue(float max);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool whole);

    Event<float>& onValueChanged() { return onValueChanged_; }

    // Selectable's fields and "minValue", "maxValue", "wholeNumbers", "value"
    // (the value last, within the limits read).
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

private:
    float Fit(float value) const;
    void Refit();

    float value_ = 0;
    float min_ = 0;
    float max_ = 1;
    bool wholeNumbers_ = false;
    Event<float> onValueChanged_{"Slider.onValueChanged"};
};

}  // namespace Orvel
