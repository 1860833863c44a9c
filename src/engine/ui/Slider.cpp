/*
 * Keeps a number within two limits and reports each change. The setters and the field loading all
 * end in SetValue, which refuses NaN, fits the value and raises the event only when the fitted
 * result differs, so handlers are told of a value that is already stored.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Orvel {

namespace {

void ThrowIfNan(float v, const char* what) {
    if (std::isnan(v))
        throw std::invalid_argument(std::string("Slider: the ") + what + " must be a number");
}

}  // namespace

float Slider::Fit(float value) const {
    // std::clamp needs the lower bound first, so the limits are sorted here: with min 10 and max
    // 0, a value of 12 becomes 10.
    const float fitted = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    return wholeNumbers_ ? std::round(fitted) : fitted;
}

void Slider::SetValue(float value) {
    ThrowIfNan(value, "value");
    const float fitted = Fit(value);
    if (fitted == value_) return;
    value_ = fitted;
    onValueChanged_.Raise(value_);
}

void Slider::Refit() {
    SetValue(value_);
}

void Slider::SetMinValue(float min) {
    ThrowIfNan(min, "minimum");
    min_ = min;
    Refit();
}

void Slider::SetMaxValue(float max) {
    ThrowIfNan(max, "maximum");
    max_ = max;
    Refit();
}

void Slider::SetWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    Refit();
}

void Slider::ApplyFields(const ComponentFields& fields) {
    Selectable::ApplyFields(fields);
    const float min = fields.GetFloat("minValue", min_);
    const float max = fields.GetFloat("maxValue", max_);
    // Both limits are checked before either is stored, and both are in place before the value is
    // fitted to them.
    ThrowIfNan(min, "minimum");
    ThrowIfNan(max, "maximum");
    min_ = min;
    max_ = max;
    wholeNumbers_ = fields.GetBool("wholeNumbers", wholeNumbers_);
    SetValue(fields.GetFloat("value", value_));
}

void Slider::WriteFields(ComponentFieldsWriter& fields) const {
    Selectable::WriteFields(fields);
    fields.SetFloat("minValue", min_);
    fields.SetFloat("maxValue", max_);
    fields.SetBool("wholeNumbers", wholeNumbers_);
    fields.SetFloat("value", value_);
}

}  // namespace Orvel
