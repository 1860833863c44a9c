#pragma once

#include <functional>

namespace Orvel {

class ILayoutElement;
class RectTransform;

// The layout sizes of an object, merged from its layout elements: of the
// enabled elements with a value of 0 or more, the highest layout priority
// wins, ties take the largest value; none gives the default. The preferred
// size is never below the minimum. A null rect answers 0.
// Axis 0 is horizontal, 1 vertical.
struct LayoutUtility {
    LayoutUtility() = delete;

    static float GetMinSize(RectTransform* rect, int axis);
    static float GetPreferredSize(RectTransform* rect, int axis);
    static float GetFlexibleSize(RectTransform* rect, int axis);

    static float GetMinWidth(RectTransform* rect);
    static float GetPreferredWidth(RectTransform* rect);
    static float GetFlexibleWidth(RectTransform* rect);
    static float GetMinHeight(RectTransform* rect);
    static float GetPreferredHeight(RectTransform* rect);
    static float GetFlexibleHeight(RectTransform* rect);

    using Property = std::function<float(const ILayoutElement&)>;
    static float GetLayoutProperty(RectTransform* rect, const Property& property,
                                   float defaultValue);
    // Also names the element the value came from (null: the default).
    static float GetLayoutProperty(RectTransform* rect, const Property& property,
                                   float defaultValue, ILayoutElement** source);
};

}  // namespace Orvel
