#pragma once

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"
#include "engine/ui/MaskableGraphic.h"

namespace Orvel {

// Draws a texture (or the part uvRect names, in texture coordinates) over
// its whole rect. Without a texture it draws the material's main texture.
class RawImage final : public MaskableGraphic {
public:
    RawImage() = default;

    Texture2D* texture() const { return texture_.Get(); }
    void SetTexture(Texture2D* texture);
    // (0, 0, 1, 1) unless set: the whole texture.
    Rect uvRect() const { return uvRect_; }
    void SetUVRect(Rect uvRect);

    // The texture, else the material's main texture.
    Texture2D* mainTexture() const override;

    // MaskableGraphic's fields and "texture" (asset reference), "uvRect"
    // [x, y, width, height].
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    Ref<Texture2D> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace Orvel
