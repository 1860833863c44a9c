#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace Orvel {

enum class FilterMode : int32_t { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class RenderTextureFormat : int32_t { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7 };

// The size and kind of a render target.
struct RenderTextureDescriptor {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depthBufferBits = 0;
    RenderTextureFormat colorFormat = RenderTextureFormat::Default;
    FilterMode filterMode = FilterMode::Bilinear;

    friend bool operator==(const RenderTextureDescriptor&,
                           const RenderTextureDescriptor&) = default;
};

// A render target as CPU pixels, row by row from the bottom-left corner.
// The headless pipeline draws nothing into it; clears and blits change it.
class RenderTarget {
public:
    // Largest width or height accepted.
    static constexpr int32_t kMaxSize = 16384;

    // Throws std::invalid_argument for a size outside 1..kMaxSize.
    explicit RenderTarget(const RenderTextureDescriptor& descriptor);

    const RenderTextureDescriptor& descriptor() const { return descriptor_; }
    int32_t width() const { return descriptor_.width; }
    int32_t height() const { return descriptor_.height; }

    // Coordinates outside the target read clear and write nothing.
    Color GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, Color color);
    void Fill(Color color);
    const std::vector<Color>& pixels() const { return pixels_; }

    // Copies `source` scaled to this target's size (nearest pixel for a
    // point filter, bilinear otherwise).
    void CopyScaled(const RenderTarget& source);

private:
    RenderTextureDescriptor descriptor_;
    std::vector<Color> pixels_;
};

}  // namespace Orvel
