#pragma once

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/ui/Graphic.h"

namespace Orvel {

// A graphic that masks above it may clip. Nothing is clipped here (the
// canvas records no pixels); the flag is kept for the code that asks.
class MaskableGraphic : public Graphic {
public:
    // True unless set.
    bool maskable() const { return maskable_; }
    void SetMaskable(bool maskable);

    // Graphic's fields and "maskable".
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

protected:
    MaskableGraphic() = default;

private:
    bool maskable_ = true;
};

}  // namespace Orvel
