/*
 * Draws a sprite as a single textured quad and reports the size it would like to the layout.
 * Setters compare before they mark anything dirty, and loaded values for sprite, type and aspect
 * go through those same setters. The mesh is built from the drawing rect, which shrinks to the
 * sprite's aspect only for simple images that ask for it. Without a sprite, mesh and texture come
 * from the base class.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Orvel {

namespace {

// The largest part of rect with the aspect of size, the room left over
// shared out by the pivot.
Rect KeepAspect(Rect rect, Vector2 size, Vector2 pivot) {
    // A 200 by 100 sprite in a 100 by 100 rect has ratio 2 against 1, so the height becomes 50 and
    // a pivot of 0.5 moves y up by 25. The caller makes sure that both sides of the rect are
    // positive.
    const float spriteRatio = size.x / size.y;
    const float rectRatio = rect.width / rect.height;
    if (spriteRatio > rectRatio) {
        const float oldHeight = rect.height;
        rect.height = rect.width / spriteRatio;
        rect.y += (oldHeight - rect.height) * pivot.y;
    } else {
        const float oldWidth = rect.width;
        rect.width = rect.height * spriteRatio;
        rect.x += (oldWidth - rect.width) * pivot.x;
    }
    return rect;
}

}  // namespace

void Image::SetSprite(Sprite* sprite) {
    if (sprite_ == sprite) return;
    sprite_ = sprite;
    SetAllDirty();
}

void Image::SetType(Type type) {
    if (type == type_) return;
    type_ = type;
    SetAllDirty();
}

void Image::SetFillAmount(float amount) {
    // NaN compares false with both bounds, so std::clamp would let it through.
    if (std::isnan(amount)) throw std::invalid_argument("Image: the fill amount must be a number");
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Image::SetPreserveAspect(bool preserve) {
    if (preserve == preserveAspect_) return;
    preserveAspect_ = preserve;
    // The preferred size does not depend on this flag, so only the vertices are marked.
    SetVerticesDirty();
}

float Image::pixelsPerUnit() const {
    Sprite* s = sprite();
    Canvas* c = canvas();
    if (!s || !c) return s ? s->pixelsPerUnit() / 100 : 1;
    return s->pixelsPerUnit() / c->referencePixelsPerUnit();
}

Texture2D* Image::mainTexture() const {
    if (Sprite* s = sprite())
        if (Texture2D* texture = s->texture().Get()) return texture;
    return MaskableGraphic::mainTexture();
}

Vector2 Image::PreferredSize() const {
    Sprite* s = sprite();
    if (!s || type_ != Type::Simple) return {};
    // A 400 pixel wide sprite at 200 pixels per unit, on a canvas with reference 100, has a ratio
    // of 2 and prefers 200 units.
    return s->rect().size() / pixelsPerUnit();
}

float Image::preferredWidth() const {
    return PreferredSize().x;
}

float Image::preferredHeight() const {
    return PreferredSize().y;
}

Rect Image::DrawingRect(const Sprite& s) const {
    const Rect r = GetPixelAdjustedRect();
    const Vector2 size = s.rect().size();
    // The size checks keep empty sprites and empty or negative rects away from the divisions in
    // KeepAspect.
    const bool keep = type_ == Type::Simple && preserveAspect_ && size.sqrMagnitude() > 0 &&
                      r.width > 0 && r.height > 0;
    if (!keep) return r;
    RectTransform* rt = rectTransform();
    return KeepAspect(r, size, rt ? rt->pivot() : Vector2{0.5f, 0.5f});
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    Sprite* s = sprite();
    if (!s) {
        MaskableGraphic::OnPopulateMesh(vh);
        return;
    }
    const Rect r = DrawingRect(*s);
    const Vector4 uv = s->GetInnerUV();
    const Color c = color();
    vh.Clear();
    // Corners run from the minimum corner up, across and down, with uv.x and uv.y as the minimum
    // and uv.z and uv.w as the maximum. The two triangles share the diagonal from 0 to 2, so the
    // order of these calls matters.
    vh.AddVert({r.xMin(), r.yMin(), 0}, c, {uv.x, uv.y});
    vh.AddVert({r.xMin(), r.yMax(), 0}, c, {uv.x, uv.w});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {uv.z, uv.w});
    vh.AddVert({r.xMax(), r.yMin(), 0}, c, {uv.z, uv.y});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

void Image::ApplyFields(const ComponentFields& fields) {
    MaskableGraphic::ApplyFields(fields);
    if (fields.Has("sprite")) SetSprite(fields.GetAsset<Sprite>("sprite"));
    const int32_t type = fields.GetInt("type", static_cast<int32_t>(type_));
    // Checked before the cast so that no other number becomes a Type. By the time this throws, the
    // base's fields and the sprite have already been applied.
    if (type != static_cast<int32_t>(Type::Simple) && type != static_cast<int32_t>(Type::Sliced))
        throw std::invalid_argument(fields.where() + ": image type " + std::to_string(type) +
                                    " is not 0 (simple) or 1 (sliced)");
    SetType(static_cast<Type>(type));
    SetPreserveAspect(fields.GetBool("preserveAspect", preserveAspect_));
}

void Image::WriteFields(ComponentFieldsWriter& fields) const {
    MaskableGraphic::WriteFields(fields);
    fields.SetReference("sprite", sprite_.Get());
    fields.SetInt("type", static_cast<int32_t>(type_));
    fields.SetBool("preserveAspect", preserveAspect_);
}

}  // namespace Orvel
