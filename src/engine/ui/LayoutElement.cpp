/*
 * Stores the layout sizes set by hand for an object and asks for a rebuild when one of them
 * changes. Setters ignore equal values, then go through SetDirty, which does nothing while the
 * component is inactive or disabled. Disabling marks the layout directly instead.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

void LayoutElement::SetIgnoreLayout(bool v) {
    if (ignoreLayout_ == v) return;
    ignoreLayout_ = v;
    SetDirty();
}

void LayoutElement::SetLayoutPriority(int32_t v) {
    if (layoutPriority_ == v) return;
    layoutPriority_ = v;
    SetDirty();
}

void LayoutElement::Set(float& field, float value) {
    if (field == value) return;
    field = value;
    SetDirty();
}

void LayoutElement::SetDirty() {
    if (!isActiveAndEnabled()) return;
    // The cast yields null when the object's transform is not a RectTransform, and that null is
    // passed on.
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}

// Disabled already: its sizes are gone from the layout it was in.
void LayoutElement::OnDisable() {
    // SetDirty would return early here, as the component no longer counts as enabled.
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}

void LayoutElement::ApplyFields(const ComponentFields& fields) {
    // Members are assigned directly so that loading ends in one mark for all fields; absent ones
    // keep their current value.
    ignoreLayout_ = fields.GetBool("ignoreLayout", ignoreLayout_);
    minWidth_ = fields.GetFloat("minWidth", minWidth_);
    minHeight_ = fields.GetFloat("minHeight", minHeight_);
    preferredWidth_ = fields.GetFloat("preferredWidth", preferredWidth_);
    preferredHeight_ = fields.GetFloat("preferredHeight", preferredHeight_);
    flexibleWidth_ = fields.GetFloat("flexibleWidth", flexibleWidth_);
    flexibleHeight_ = fields.GetFloat("flexibleHeight", flexibleHeight_);
    layoutPriority_ = fields.GetInt("layoutPriority", layoutPriority_);
    SetDirty();
}

void LayoutElement::WriteFields(ComponentFieldsWriter& fields) const {
    fields.SetBool("ignoreLayout", ignoreLayout_);
    fields.SetFloat("minWidth", minWidth_);
    fields.SetFloat("minHeight", minHeight_);
    fields.SetFloat("preferredWidth", preferredWidth_);
    fields.SetFloat("preferredHeight", preferredHeight_);
    fields.SetFloat("flexibleWidth", flexibleWidth_);
    fields.SetFloat("flexibleHeight", flexibleHeight_);
    fields.SetInt("layoutPriority", layoutPriority_);
}

}  // namespace Orvel
