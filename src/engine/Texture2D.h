#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace Orvel {

// One pixel of 8 bits per channel.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Color32, Color32) = default;
};

// How texture coordinates outside 0..1 are sampled: the texture repeats, its
// edge pixels stretch, or it repeats mirrored every other time.
enum class TextureWrapMode : int32_t { Repeat = 0, Clamp = 1, Mirror = 2 };

// A 2D texture of RGBA8 pixels, kept in memory. Pixels are stored row by
// row from the bottom row up (y grows upwards, as texture coordinates do);
// pixel (x, y) is at index y * width + x. Changes to the pixels count as
// drawn only after Apply, which is what tests of drawing code look at.
// Owned by the engine: made by Create, released by Destroy.
class Texture2D final : public Object {
public:
    // Largest width or height accepted, as graphics hardware has one; it also
    // bounds what a picture from outside can make us allocate.
    static constexpr int32_t kMaxSize = 16384;

    // A texture of width x height clear pixels. Throws std::invalid_argument
    // for a size outside 1..kMaxSize.
    static Texture2D* Create(int32_t width, int32_t height, std::string name = {});
    // A 4 x 4 opaque black texture owned by the engine (made again when
    // destroyed, as by an engine reset). Not to be changed by its users.
    static Texture2D* blackTexture();

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // Throws std::out_of_range outside the texture.
    Color32 GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, Color32 color);
    const std::vector<Color32>& GetPixels() const { return pixels_; }
    // Throws std::invalid_argument unless there is exactly one colour per pixel.
    void SetPixels(std::span<const Color32> pixels);
    // Changes the size; every pixel becomes clear. Same limits as Create.
    void Reinitialize(int32_t width, int32_t height);

    // Marks the current pixels as the ones the texture draws with.
    void Apply();
    // True while pixels changed since the last Apply.
    bool isDirty() const { return dirty_; }
    // How often Apply ran.
    int32_t applyCount() const { return applyCount_; }

    // Repeat for a texture made in code.
    TextureWrapMode wrapMode() const { return wrapMode_; }
    void SetWrapMode(TextureWrapMode mode) { wrapMode_ = mode; }

private:
    friend class ImageConversion;

    Texture2D(int32_t width, int32_t height, std::string name);
    // Takes decoded pixels of the given size as they stand.
    void Replace(int32_t width, int32_t height, std::vector<Color32> pixels);
    size_t IndexOf(int32_t x, int32_t y) const;

    int32_t width_;
    int32_t height_;
    std::vector<Color32> pixels_;
    bool dirty_ = true;
    int32_t applyCount_ = 0;
    TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
};

}  // namespace Orvel
