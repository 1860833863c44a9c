#pragma once

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/ui/DrivenRectTransformTracker.h"
#include "engine/ui/ILayoutElement.h"

namespace Orvel {

class RectTransform;

// Sizes its own rect to the minimum or preferred layout size of its object,
// per axis (Unconstrained leaves that axis alone), keeping the anchors.
// Fields: "horizontalFit", "verticalFit" (integers of FitMode).
class ContentSizeFitter final : public Behaviour, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode horizontalFit() const { return horizontalFit_; }
    void SetHorizontalFit(FitMode v);
    FitMode verticalFit() const { return verticalFit_; }
    void SetVerticalFit(FitMode v);

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    const DrivenRectTransformTracker& tracker() const { return tracker_; }

    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

private:
    RectTransform* rectTransform() const;
    void HandleSelfFittingAlongAxis(int axis);
    void SetDirty();

    FitMode horizontalFit_ = FitMode::Unconstrained;
    FitMode verticalFit_ = FitMode::Unconstrained;
    DrivenRectTransformTracker tracker_;
};

}  // namespace Orvel
