#pragma once

#include <cstdint>
#include <vector>

#include "engine/Object.h"

namespace Orvel {

class RectTransform;

// The values of a rect transform that a layout component sets (and that a
// user should therefore not set by hand). Flags.
enum class DrivenTransformProperties : uint32_t {
    None = 0,
    AnchoredPositionX = 1 << 1,
    AnchoredPositionY = 1 << 2,
    AnchorMinX = 1 << 8,
    AnchorMinY = 1 << 9,
    AnchorMaxX = 1 << 10,
    AnchorMaxY = 1 << 11,
    SizeDeltaX = 1 << 12,
    SizeDeltaY = 1 << 13,
    PivotX = 1 << 14,
    PivotY = 1 << 15,
    AnchoredPosition = AnchoredPositionX | AnchoredPositionY,
    AnchorMin = AnchorMinX | AnchorMinY,
    AnchorMax = AnchorMaxX | AnchorMaxY,
    Anchors = AnchorMin | AnchorMax,
    SizeDelta = SizeDeltaX | SizeDeltaY,
    Pivot = PivotX | PivotY,
};

constexpr DrivenTransformProperties operator|(DrivenTransformProperties a,
                                              DrivenTransformProperties b) {
    return static_cast<DrivenTransformProperties>(static_cast<uint32_t>(a) |
                                                  static_cast<uint32_t>(b));
}
constexpr DrivenTransformProperties operator&(DrivenTransformProperties a,
                                              DrivenTransformProperties b) {
    return static_cast<DrivenTransformProperties>(static_cast<uint32_t>(a) &
                                                  static_cast<uint32_t>(b));
}

// Records which values of which rect transforms a component drives, until
// cleared (every layout pass clears and fills it again).
class DrivenRectTransformTracker {
public:
    void Add(const Object* driver, RectTransform* rect, DrivenTransformProperties properties);
    void Clear() { entries_.clear(); }
    // True when every one of the properties of the rect is driven here.
    bool IsDriven(const RectTransform* rect, DrivenTransformProperties properties) const;
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        Ref<Object> driver;
        Ref<RectTransform> rect;
        DrivenTransformProperties properties;
    };
    std::vector<Entry> entries_;
};

}  // namespace Orvel
