#pragma once
// Sprites by address for the engine's 2D sprite renderers. The renderer's
// scene object carries the AddressableSpriteLoader that holds the sprite's
// load handle, so the sprite stays loaded while it is shown and is released
// with the object. Main thread only.
#include <string>

#include "engine/SpriteRenderer.h"

class SpriteRendererExtension {
public:
    SpriteRendererExtension() = delete;

    // Starts loading the sprite of `address` and returns at once; once it has
    // loaded the renderer shows it, and a failed load is logged ("Sprite load
    // failed ." and the address) and leaves the renderer's sprite as it was.
    // Of overlapping requests on one renderer only the latest takes effect.
    // An empty address does nothing. A null or destroyed renderer throws
    // std::invalid_argument.
    static void SetDataAsync(Orvel::SpriteRenderer* renderer, const std::string& address);
};
