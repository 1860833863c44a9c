/*
 * Keeps a pixel buffer whose length stays equal to width times height. Sizes are checked before
 * anything is allocated or replaced, and pixel access goes through one bounds-checked index.
 * Writes set the dirty flag, and Apply clears it and counts the call.
 */
#include "engine/Texture2D.h"

#include <stdexcept>

#include "engine/World.h"

namespace Orvel {

namespace {

void CheckSize(int32_t width, int32_t height) {
    auto fits = [](int32_t n) { return n >= 1 && n <= Texture2D::kMaxSize; };
    if (fits(width) && fits(height)) return;
    throw std::invalid_argument("Texture2D: a size of " + std::to_string(width) + " x " +
                                std::to_string(height) + " is outside 1.." +
                                std::to_string(Texture2D::kMaxSize));
}

size_t PixelCount(int32_t width, int32_t height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

}  // namespace

Texture2D* Texture2D::Create(int32_t width, int32_t height, std::string name) {
    // Must come before the constructor, which allocates from these numbers: a negative one cast to
    // size_t would be enormous.
    CheckSize(width, height);
    auto texture = std::unique_ptr<Texture2D>(new Texture2D(width, height, std::move(name)));
    return static_cast<Texture2D*>(World::Get().Adopt(std::move(texture)));
}

// The Ref outlives the texture it names, so once that texture is destroyed the next call finds
// null and builds another.
Texture2D* Texture2D::blackTexture() {
    static Ref<Texture2D> black;
    if (black.IsNull()) {
        Texture2D* texture = Create(4, 4, "Black");
        texture->SetPixels(std::vector<Color32>(16, Color32{0, 0, 0, 255}));
        texture->Apply();
        black = texture;
    }
    return black.Get();
}

Texture2D::Texture2D(int32_t width, int32_t height, std::string name)
    : Object(std::move(name)), width_(width), height_(height), pixels_(PixelCount(width, height)) {}

size_t Texture2D::IndexOf(int32_t x, int32_t y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_)
        throw std::out_of_range("Texture2D '" + GetName() + "': pixel (" + std::to_string(x) +
                                ", " + std::to_string(y) + ") is outside " +
                                std::to_string(width_) + " x " + std::to_string(height_));
    // In a texture 4 wide, pixel (1, 2) is at 2 * 4 + 1 = 9.
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
}

Color32 Texture2D::GetPixel(int32_t x, int32_t y) const {
    return pixels_[IndexOf(x, y)];
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color32 color) {
    // IndexOf throws before the write, so a bad position leaves both the pixels and the dirty flag
    // as they were.
    pixels_[IndexOf(x, y)] = color;
    dirty_ = true;
}

void Texture2D::SetPixels(std::span<const Color32> pixels) {
    if (pixels.size() != pixels_.size())
        throw std::invalid_argument("Texture2D '" + GetName() +
                                    "': " + std::to_string(pixels.size()) + " pixels given for " +
                                    std::to_string(pixels_.size()));
    pixels_.assign(pixels.begin(), pixels.end());
    dirty_ = true;
}

void Texture2D::Reinitialize(int32_t width, int32_t height) {
    CheckSize(width, height);
    Replace(width, height, std::vector<Color32>(PixelCount(width, height)));
}

// Checks nothing: the caller must pass a valid size and exactly width * height pixels, or IndexOf
// would let through positions beyond the buffer.
void Texture2D::Replace(int32_t width, int32_t height, std::vector<Color32> pixels) {
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    dirty_ = true;
}

void Texture2D::Apply() {
    dirty_ = false;
    ++applyCount_;
}

}  // namespace Orvel
