#pragma once
#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Sprite.h"

namespace Orvel {

// Draws a sprite. The headless engine draws nothing; the renderer holds what
// it would draw, and whether it draws (enabled).
class SpriteRenderer final : public Behaviour {
public:
    // Reads as null once the sprite is destroyed.
    Ref<Sprite> sprite;
    // Tints the sprite; white leaves it as it is.
    Color color = Color::white();
};

}  // namespace Orvel
