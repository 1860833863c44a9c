#pragma once

#include <cstdint>

#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/MaskableGraphic.h"

namespace Orvel {

// Draws a sprite over its rect. Without a sprite it draws the rect in its
// colour, like a plain graphic. As a layout element it prefers the sprite's
// size in UI units (its pixels scaled by the canvas's reference pixels per
// unit over the sprite's own).
class Image final : public MaskableGraphic, public ILayoutElement {
public:
    // Simple: the sprite stretched over the rect (or, with preserveAspect,
    // the largest part of the rect with the sprite's aspect, placed by the
    // pivot). Sliced: nine-sliced by the sprite's border, corners unscaled;
    // the engine's sprites carry no border, so a sliced image is drawn
    // stretched like a simple one that does not keep its aspect, and prefers
    // no size of its own.
    enum class Type : int32_t { Simple = 0, Sliced = 1 };

    Image() = default;

    Sprite* sprite() const { return sprite_.Get(); }
    void SetSprite(Sprite* sprite);
    Type type() const { return type_; }
    void SetType(Type type);
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool preserve);
    // How much of the image is filled, 0 to 1 (default 1); values outside are
    // clamped and NaN is refused (std::invalid_argument).
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

    // The sprite's pixels per unit over the canvas's reference pixels per
    // unit (100 outside a canvas); 1 without a sprite.
    float pixelsPerUnit() const;
    // The sprite's texture, else the material's main texture.
    Texture2D* mainTexture() const override;

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int32_t layoutPriority() const override { return 0; }

    // MaskableGraphic's fields and "sprite" (asset reference), "type" (0 simple,
    // 1 sliced), "preserveAspect".
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    // The rect the sprite covers, in the graphic's local space.
    Rect DrawingRect(const Sprite& sprite) const;
    // The sprite's size in UI units; zero without a sprite.
    Vector2 PreferredSize() const;

    Ref<Sprite> sprite_;
    Type type_ = Type::Simple;
    bool preserveAspect_ = false;
    float fillAmount_ = 1;
};

}  // namespace Orvel
