/*
 * Holds the settings shared by row and column layouts as a mixin over a layout base, which must
 * supply SetProperty. Changes made through the setters go through that method, while loading
 * writes the members directly. Derived layouts read the per-axis flags through small selectors
 * taking an axis number, so one piece of layout code can serve both directions.
 */
#pragma once

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"

namespace Orvel {

// The settings every row or column layout has, over any layout-group base:
// the spacing between children and, per axis, whether the layout controls
// the children's sizes, expands them and counts their scale, and whether it
// places them in reverse. Setters mark the layout for rebuilding when the
// value changes.
// Fields: "spacing", "childForceExpandWidth", "childForceExpandHeight",
// "childControlWidth", "childControlHeight", "childScaleWidth",
// "childScaleHeight", "reverseArrangement".
template <class Base>
class HorizontalOrVerticalSettings : public Base {
public:
    float spacing() const { return spacing_; }
    // Base is a template parameter, so this-> is needed for the compiler to look SetProperty up in
    // it. No range is enforced: a negative spacing is kept and pulls neighbours together until
    // they may overlap.
    void SetSpacing(float v) { this->SetProperty(spacing_, v); }
    bool childForceExpandWidth() const { return childForceExpandWidth_; }
    void SetChildForceExpandWidth(bool v) { this->SetProperty(childForceExpandWidth_, v); }
    bool childForceExpandHeight() const { return childForceExpandHeight_; }
    void SetChildForceExpandHeight(bool v) { this->SetProperty(childForceExpandHeight_, v); }
    bool childControlWidth() const { return childControlWidth_; }
    void SetChildControlWidth(bool v) { this->SetProperty(childControlWidth_, v); }
    bool childControlHeight() const { return childControlHeight_; }
    void SetChildControlHeight(bool v) { this->SetProperty(childControlHeight_, v); }
    bool childScaleWidth() const { return childScaleWidth_; }
    void SetChildScaleWidth(bool v) { this->SetProperty(childScaleWidth_, v); }
    bool childScaleHeight() const { return childScaleHeight_; }
    void SetChildScaleHeight(bool v) { this->SetProperty(childScaleHeight_, v); }
    bool reverseArrangement() const { return reverseArrangement_; }
    void SetReverseArrangement(bool v) { this->SetProperty(reverseArrangement_, v); }

protected:
    HorizontalOrVerticalSettings() = default;

    // Axis 0 selects the width flag and any other value the height flag, as in the two selectors
    // below.
    bool ControlSize(int axis) const {
        return axis == 0 ? childControlWidth_ : childControlHeight_;
    }
    bool ForceExpand(int axis) const {
        return axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_;
    }
    bool ScaleFlag(int axis) const { return axis == 0 ? childScaleWidth_ : childScaleHeight_; }

    // The current value serves as the fallback, so a field that is absent keeps its setting.
    // SetProperty is bypassed, which means nothing here marks the layout; the caller has to see to
    // that.
    void ApplySettings(const ComponentFields& fields) {
        spacing_ = fields.GetFloat("spacing", spacing_);
        childForceExpandWidth_ = fields.GetBool("childForceExpandWidth", childForceExpandWidth_);
        childForceExpandHeight_ = fields.GetBool("childForceExpandHeight", childForceExpandHeight_);
        childControlWidth_ = fields.GetBool("childControlWidth", childControlWidth_);
        childControlHeight_ = fields.GetBool("childControlHeight", childControlHeight_);
        childScaleWidth_ = fields.GetBool("childScaleWidth", childScaleWidth_);
        childScaleHeight_ = fields.GetBool("childScaleHeight", childScaleHeight_);
        reverseArrangement_ = fields.GetBool("reverseArrangement", reverseArrangement_);
    }
    // The keys must stay identical to those read in ApplySettings, or a saved setting would not
    // come back on loading.
    void WriteSettings(ComponentFieldsWriter& fields) const {
        fields.SetFloat("spacing", spacing_);
        fields.SetBool("childForceExpandWidth", childForceExpandWidth_);
        fields.SetBool("childForceExpandHeight", childForceExpandHeight_);
        fields.SetBool("childControlWidth", childControlWidth_);
        fields.SetBool("childControlHeight", childControlHeight_);
        fields.SetBool("childScaleWidth", childScaleWidth_);
        fields.SetBool("childScaleHeight", childScaleHeight_);
        fields.SetBool("reverseArrangement", reverseArrangement_);
    }

    float spacing_ = 0;
    // With expansion and size control both on by default, a new group stretches its children over
    // the rect. Three children without flexible size of their own count as 1 each, so a surplus of
    // 90 along the line adds 30 to each.
    bool childForceExpandWidth_ = true;
    bool childForceExpandHeight_ = true;
    bool childControlWidth_ = true;
    bool childControlHeight_ = true;
    // While off, a child with local scale 0.5 still takes up its full unscaled size in the layout.
    bool childScaleWidth_ = false;
    bool childScaleHeight_ = false;
    bool reverseArrangement_ = false;
};

}  // namespace Orvel
