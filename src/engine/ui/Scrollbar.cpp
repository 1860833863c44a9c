/*
 * Keeps a bar's value and size within 0..1 and carries them to and from component fields. Value
 * changes go through Store, whose result decides whether SetValue raises onValueChanged; loading
 * fields takes the silent path.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

namespace {

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

bool Scrollbar::Store(float value) {
    // NaN would pass through the clamp and, as it equals nothing, count as a change each time.
    if (std::isnan(value)) return false;
    value = Clamp01(value);
    // Compared after clamping, so 1.5 on a bar already at 1 raises nothing.
    if (value == value_) return false;
    value_ = value;
    return true;
}

void Scrollbar::SetValue(float value) {
    if (Store(value)) onValueChanged_.Raise(value_);
}

void Scrollbar::SetValueWithoutNotify(float value) {
    Store(value);
}

void Scrollbar::SetSize(float size) {
    if (!std::isnan(size)) size_ = Clamp01(size);
}

RectTransform* Scrollbar::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

void Scrollbar::ApplyFields(const ComponentFields& fields) {
    SetValueWithoutNotify(fields.GetFloat("value", value_));
    SetSize(fields.GetFloat("size", size_));
    direction_ = detail::EnumField(fields, "direction", direction_, Direction::TopToBottom);
}

void Scrollbar::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetFloat("value", value_);
    fields.SetFloat("size", size_);
    fields.SetInt("direction", static_cast<int32_t>(direction_));
}

}  // namespace Orvel
