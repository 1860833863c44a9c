#pragma once

#include <cstdint>
#include <string>

#include "engine/Object.h"

namespace Orvel {

// A texture a camera renders into instead of the screen. Only its size is
// kept: a camera with a target texture has the texture's pixels, not the
// screen's. Owned by the engine: made by Create, released by Destroy.
class RenderTexture final : public Object {
public:
    // Largest width or height accepted, as for Texture2D.
    static constexpr int32_t kMaxSize = 16384;

    // Throws std::invalid_argument for a size outside 1..kMaxSize.
    static RenderTexture* Create(int32_t width, int32_t height, std::string name = {});

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    RenderTexture(int32_t width, int32_t height, std::string name);

    int32_t width_;
    int32_t height_;
};

}  // namespace Orvel
