/*
 * Answers how much room an object asks for by polling the layout elements among its components.
 * The axis versions forward to the width or height versions, which pass a small getter and a
 * default of 0 to GetLayoutProperty. That function does the merging in one walk over the
 * components and keeps no state, so each call reads the current values.
 */
#include "engine/ui/LayoutUtility.h"

#include <algorithm>
#include <limits>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

float LayoutUtility::GetMinSize(RectTransform* rect, int axis) {
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}

float LayoutUtility::GetPreferredSize(RectTransform* rect, int axis) {
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}

float LayoutUtility::GetFlexibleSize(RectTransform* rect, int axis) {
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

float LayoutUtility::GetMinWidth(RectTransform* rect) {
    return GetLayoutProperty(
        rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0);
}

float LayoutUtility::GetPreferredWidth(RectTransform* rect) {
    // The two lookups are merged separately and may be answered by different elements. A minimum
    // of 50 with a preferred width of 30, or with none set, gives 50.
    return std::max(GetLayoutProperty(
                        rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0),
                    GetLayoutProperty(
                        rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0));
}

float LayoutUtility::GetFlexibleWidth(RectTransform* rect) {
    return GetLayoutProperty(
        rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0);
}

float LayoutUtility::GetMinHeight(RectTransform* rect) {
    return GetLayoutProperty(
        rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredHeight(RectTransform* rect) {
    return std::max(GetLayoutProperty(
                        rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0),
                    GetLayoutProperty(
                        rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0));
}

float LayoutUtility::GetFlexibleHeight(RectTransform* rect) {
    return GetLayoutProperty(
        rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

float LayoutUtility::GetLayoutProperty(RectTransform* rect, const Property& property,
                                       float defaultValue) {
    return GetLayoutProperty(rect, property, defaultValue, nullptr);
}

// Suppose the elements give 100 at priority 0, then -1, 80 and 120 at priority 1. The 100 is taken
// first, -1 is skipped, 80 replaces 100 despite being smaller, and 120 wins the tie.
float LayoutUtility::GetLayoutProperty(RectTransform* rect, const Property& property,
                                       float defaultValue, ILayoutElement** source) {
    // Cleared before the early return, so the caller never reads a stale pointer.
    if (source) *source = nullptr;
    // A missing rect gives 0 and not defaultValue.
    if (IsNull(rect) || !rect->gameObject()) return 0;
    float best = defaultValue;
    int32_t bestPriority = std::numeric_limits<int32_t>::min();
    for (Component* c : rect->gameObject()->components()) {
        auto* element = dynamic_cast<ILayoutElement*>(c);
        if (!element) continue;
        auto* behaviour = dynamic_cast<Behaviour*>(c);
        if (behaviour && !behaviour->isActiveAndEnabled()) continue;
        const int32_t priority = element->layoutPriority();
        // Skipping lower priorities here also avoids calling the getter for them.
        if (priority < bestPriority) continue;
        const float value = property(*element);
        // Below 0 (or NaN) is no opinion.
        if (!(value >= 0)) continue;
        if (priority > bestPriority) {
            best = value;
            // Raised only after a usable value is found, so an element with an unset size does not
            // shut out lower priorities.
            bestPriority = priority;
            if (source) *source = element;
        } else if (value > best) {
            // The comparison is strict, so among equal values the earlier component stays the
            // source.
            best = value;
            if (source) *source = element;
        }
    }
    return best;
}

}  // namespace Orvel
