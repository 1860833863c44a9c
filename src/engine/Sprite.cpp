#include "engine/Sprite.h"

#include <cmath>
#include <stdexcept>

#include "engine/World.h"

namespace Orvel {

namespace {

std::string Describe(Rect r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
           ", " + std::to_string(r.height) + ")";
}

void CheckArguments(const Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
    if (IsNull(texture))
        throw std::invalid_argument("Sprite::Create: the texture is null or destroyed");
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) &&
                        std::isfinite(rect.width) && std::isfinite(rect.height);
    // Written so that NaN fails every comparison and lands in the error.
    const bool inside = finite && rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                        rect.xMax() <= static_cast<float>(texture->width()) &&
                        rect.yMax() <= static_cast<float>(texture->height());
    if (!inside)
        throw std::invalid_argument("Sprite::Create: the rect " + Describe(rect) +
                                    " is not a non-empty part of the texture '" +
                                    texture->GetName() + "' (" + std::to_string(texture->width()) +
                                    " x " + std::to_string(texture->height()) + ")");
    if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y))
        throw std::invalid_argument("Sprite::Create: the pivot is not a finite point");
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        throw std::invalid_argument("Sprite::Create: pixelsPerUnit must be above 0, got " +
                                    std::to_string(pixelsPerUnit));
}

}  // namespace

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
    CheckArguments(texture, rect, pivot, pixelsPerUnit);
    auto sprite = std::unique_ptr<Sprite>(new Sprite(texture, rect, pivot, pixelsPerUnit));
    return static_cast<Sprite*>(World::Get().Adopt(std::move(sprite)));
}

Sprite::Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : texture_(texture), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {}

Vector4 Sprite::GetInnerUV() const {
    const Texture2D* texture = texture_.Get();
    if (!texture) return {0, 0, 1, 1};
    const auto w = static_cast<float>(texture->width());
    const auto h = static_cast<float>(texture->height());
    return {rect_.xMin() / w, rect_.yMin() / h, rect_.xMax() / w, rect_.yMax() / h};
}

}  // namespace Orvel
