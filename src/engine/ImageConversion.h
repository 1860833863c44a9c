#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Texture2D.h"

namespace Orvel {

// PNG pictures to and from textures.
class ImageConversion {
public:
    ImageConversion() = delete;

    // Most pixels a decoded picture may have (256 MiB of RGBA). The pixels are
    // allocated from the picture's header alone, before any of them is read,
    // so a few bytes claiming kMaxSize x kMaxSize would cost 1 GiB.
    static constexpr int64_t kMaxPixels = int64_t{64} * 1024 * 1024;
    // Longest chunk other than image data a picture may hold before its
    // pixels (libpng's own default limit): the decoder allocates a chunk's
    // declared length before it reads the chunk.
    static constexpr uint32_t kMaxChunkBytes = 8'000'000;

    // Decodes a PNG picture into the texture, which takes the picture's size
    // and pixels (and is applied). Answers false, leaving the texture as it
    // was, for data that is not a PNG picture, is damaged or cut short before
    // the last pixel, has a chunk before its last pixel that claims more
    // bytes than follow it or (image data aside) more than kMaxChunkBytes, is
    // larger than Texture2D::kMaxSize either way, or has more than kMaxPixels
    // pixels.
    static bool LoadImage(Texture2D& texture, std::span<const uint8_t> data);
    // The texture as an RGBA PNG picture. Throws std::runtime_error when the
    // encoder fails.
    static std::vector<uint8_t> EncodeToPNG(const Texture2D& texture);
};

}  // namespace Orvel
