#pragma once

#include <cstdint>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Event.h"

namespace Orvel {

class RectTransform;

// A bar that shows and sets a position between 0 and 1: `value` is where the
// handle sits, `size` how much of the bar the handle covers. It draws nothing
// here; a scroll rectangle keeps both in step with its content, and a change
// of `value` from outside tells onValueChanged.
// Fields: "value", "size" (0..1), "direction" (integer of Direction).
class Scrollbar : public Behaviour {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    // Clamped to 0..1; raises onValueChanged when the stored value changes
    // (NaN is refused and changes nothing).
    float value() const { return value_; }
    void SetValue(float value);
    // The same without telling the listeners (for the one driving the bar).
    void SetValueWithoutNotify(float value);
    float size() const { return size_; }
    void SetSize(float size);
    Direction direction() const { return direction_; }
    void SetDirection(Direction direction) { direction_ = direction; }

    Event<float>& onValueChanged() { return onValueChanged_; }

    RectTransform* rectTransform() const;

    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

private:
    // True when the stored value changed.
    bool Store(float value);

    float value_ = 0;
    float size_ = 0.2f;
    Direction direction_ = Direction::LeftToRight;
    Event<float> onValueChanged_{"Scrollbar.onValueChanged"};
};

}  // namespace Orvel
