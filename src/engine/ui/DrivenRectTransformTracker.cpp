/*
 * Keeps a flat list of driven values per rect and answers queries by combining its entries.
 */
#include "engine/ui/DrivenRectTransformTracker.h"

#include "engine/ui/RectTransform.h"

namespace Orvel {

void DrivenRectTransformTracker::Add(const Object* driver, RectTransform* rect,
                                     DrivenTransformProperties properties) {
    if (IsNull(rect)) return;
    entries_.push_back(
        {Ref<Object>(const_cast<Object*>(driver)), Ref<RectTransform>(rect), properties});
}

bool DrivenRectTransformTracker::IsDriven(const RectTransform* rect,
                                          DrivenTransformProperties properties) const {
    auto driven = DrivenTransformProperties::None;
    for (const Entry& e : entries_)
        if (e.rect.Get() == rect) driven = driven | e.properties;
    // Flags from separate entries add up: one for SizeDeltaX and one for SizeDeltaY together
    // satisfy SizeDelta, while either alone does not.
    return (driven & properties) == properties;
}

}  // namespace Orvel
