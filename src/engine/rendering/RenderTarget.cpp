/*
 * Stores an image as a flat array of colours and resizes one image into another on the CPU. The
 * constructor fixes the size and allocates every pixel as transparent black, and the array keeps
 * that length afterwards. Pixel access checks its bounds, while the scaled copy pulls: it walks
 * the destination's pixels and works out where each one falls in the source.
 */
#include "engine/rendering/RenderTarget.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace Orvel {

namespace {

Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

RenderTarget::RenderTarget(const RenderTextureDescriptor& descriptor) : descriptor_(descriptor) {
    auto fits = [](int32_t n) { return n >= 1 && n <= kMaxSize; };
    if (!fits(descriptor.width) || !fits(descriptor.height))
        throw std::invalid_argument("RenderTarget: a size of " + std::to_string(descriptor.width) +
                                    " x " + std::to_string(descriptor.height) + " is outside 1.." +
                                    std::to_string(kMaxSize));
    // The range check has to come first: a negative width cast to size_t would become an enormous
    // count.
    pixels_.assign(static_cast<size_t>(descriptor.width) * static_cast<size_t>(descriptor.height),
                   Color{0, 0, 0, 0});
}

Color RenderTarget::GetPixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return {0, 0, 0, 0};
    // Rows lie one after another, so in a target 4 wide the pixel (1, 2) is at index 2 * 4 + 1 =
    // 9.
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)];
}

void RenderTarget::SetPixel(int32_t x, int32_t y, Color color) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)] = color;
}

void RenderTarget::Fill(Color color) {
    std::fill(pixels_.begin(), pixels_.end(), color);
}

void RenderTarget::CopyScaled(const RenderTarget& source) {
    if (&source == this) return;
    // The destination's filter decides, not the source's. Trilinear takes the bilinear path, as
    // there is only one level to sample.
    const bool point = descriptor_.filterMode == FilterMode::Point;
    // Source pixels per destination pixel: shrinking a width of 4 to 2 gives 2, enlarging 2 to 4
    // gives 0.5.
    const float sx = static_cast<float>(source.width()) / static_cast<float>(width());
    const float sy = static_cast<float>(source.height()) / static_cast<float>(height());
    for (int32_t y = 0; y < height(); ++y) {
        for (int32_t x = 0; x < width(); ++x) {
            // Sample at the pixel's centre in the source's pixel space.
            const float u = (static_cast<float>(x) + 0.5f) * sx - 0.5f;
            const float v = (static_cast<float>(y) + 0.5f) * sy - 0.5f;
            if (point) {
                // Picks the source pixel that contains the centre, so the half is not taken off
                // again as it is for u. Shrinking 4 to 2, x = 0 gives 0.5 * 2 = 1 and x = 1 gives
                // 1.5 * 2 = 3.
                const auto px =
                    static_cast<int32_t>(std::floor((static_cast<float>(x) + 0.5f) * sx));
                const auto py =
                    static_cast<int32_t>(std::floor((static_cast<float>(y) + 0.5f) * sy));
                // The upper limit guards against float rounding landing one past the last pixel,
                // which would read as clear.
                SetPixel(x, y,
                         source.GetPixel(std::min(px, source.width() - 1),
                                         std::min(py, source.height() - 1)));
                continue;
            }
            // Enlarging 2 to 4, x = 0 gives u = -0.25 and x = 3 gives 1.25; clamping to 0..1
            // repeats the edge pixel instead of blending in the clear colour from outside. It also
            // makes the casts below equal to a floor, since nothing negative is left.
            const float fu = std::clamp(u, 0.0f, static_cast<float>(source.width() - 1));
            const float fv = std::clamp(v, 0.0f, static_cast<float>(source.height() - 1));
            const auto x0 = static_cast<int32_t>(fu);
            const auto y0 = static_cast<int32_t>(fv);
            // In the last column or row the neighbour is the pixel itself, so the blend leaves it
            // unchanged.
            const int32_t x1 = std::min(x0 + 1, source.width() - 1);
            const int32_t y1 = std::min(y0 + 1, source.height() - 1);
            // The weight of the right-hand neighbour. Enlarging 2 to 4, x = 1 gives u = 0.25, so
            // the result is three quarters of pixel 0 and one quarter of pixel 1.
            const float tx = fu - static_cast<float>(x0);
            const float ty = fv - static_cast<float>(y0);
            const Color bottom = Lerp(source.GetPixel(x0, y0), source.GetPixel(x1, y0), tx);
            const Color top = Lerp(source.GetPixel(x0, y1), source.GetPixel(x1, y1), tx);
            SetPixel(x, y, Lerp(bottom, top, ty));
        }
    }
}

}  // namespace Orvel
