/*
 * Draws one textured quad over the component's pixel-adjusted rect, with uvRect_ choosing the part
 * of the texture shown. The setters ignore an equal value and otherwise mark the material or the
 * vertices dirty, and OnPopulateMesh later builds the quad from the stored values. Loading fields
 * goes through the same setters.
 */
#include "engine/ui/RawImage.h"

namespace Orvel {

void RawImage::SetTexture(Texture2D* texture) {
    if (texture_ == texture) return;
    texture_ = texture;
    SetMaterialDirty();
}

void RawImage::SetUVRect(Rect uvRect) {
    if (uvRect == uvRect_) return;
    uvRect_ = uvRect;
    SetVerticesDirty();
}

Texture2D* RawImage::mainTexture() const {
    if (Texture2D* t = texture()) return t;
    return MaskableGraphic::mainTexture();
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    const Rect uv = uvRect_;
    const Color c = color();
    vh.Clear();
    vh.AddVert({r.xMin(), r.yMin(), 0}, c, {uv.xMin(), uv.yMin()});
    vh.AddVert({r.xMin(), r.yMax(), 0}, c, {uv.xMin(), uv.yMax()});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {uv.xMax(), uv.yMax()});
    vh.AddVert({r.xMax(), r.yMin(), 0}, c, {uv.xMax(), uv.yMin()});
    // The corners run clockwise from the bottom left, so both triangles share the diagonal 0-2 and
    // wind the same way.
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

// A rect is written as four numbers, the same form as a colour's.
void RawImage::ApplyFields(const ComponentFields& fields) {
    MaskableGraphic::ApplyFields(fields);
    if (fields.Has("texture")) SetTexture(fields.GetAsset<Texture2D>("texture"));
    const Rect u = uvRect_;
    // The current rect is the default, so a missing field changes nothing.
    const Color q = fields.GetColor("uvRect", {u.x, u.y, u.width, u.height});
    SetUVRect({q.r, q.g, q.b, q.a});
}

void RawImage::WriteFields(ComponentFieldsWriter& fields) const {
    MaskableGraphic::WriteFields(fields);
    fields.SetReference("texture", texture_.Get());
    fields.SetColor("uvRect", {uvRect_.x, uvRect_.y, uvRect_.width, uvRect_.height});
}

}  // namespace Orvel
