/*
 * Checks a requested size, then builds the texture and hands its ownership to the World, so the
 * caller holds a plain pointer it must not delete.
 */
#include "engine/render/RenderTexture.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "engine/World.h"

namespace Orvel {

RenderTexture::RenderTexture(int32_t width, int32_t height, std::string name)
    : Object(std::move(name)), width_(width), height_(height) {}

RenderTexture* RenderTexture::Create(int32_t width, int32_t height, std::string name) {
    // Both ends are inclusive: 1 and 16384 pass, while 0 or 16385 throws before anything is built.
    auto fits = [](int32_t n) { return n >= 1 && n <= kMaxSize; };
    if (!fits(width) || !fits(height))
        throw std::invalid_argument("RenderTexture: a size of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " is outside 1.." +
                                    std::to_string(kMaxSize));
    // The constructor is private, which std::make_unique could not reach.
    auto texture =
        std::unique_ptr<RenderTexture>(new RenderTexture(width, height, std::move(name)));
    return static_cast<RenderTexture*>(World::Get().Adopt(std::move(texture)));
}

}  // namespace Orvel
