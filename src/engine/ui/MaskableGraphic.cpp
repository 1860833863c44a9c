/*
 * Stores the maskable flag and adds it to the fields of Graphic.
 */
#include "engine/ui/MaskableGraphic.h"

namespace Orvel {

void MaskableGraphic::SetMaskable(bool maskable) {
    // Returning early on an equal value keeps the material from being marked dirty for nothing.
    if (maskable == maskable_) return;
    maskable_ = maskable;
    SetMaterialDirty();
}

void MaskableGraphic::ApplyFields(const ComponentFields& fields) {
    Graphic::ApplyFields(fields);
    SetMaskable(fields.GetBool("maskable", maskable_));
}

void MaskableGraphic::WriteFields(ComponentFieldsWriter& fields) const {
    Graphic::WriteFields(fields);
    fields.SetBool("maskable", maskable_);
}

}  // namespace Orvel
