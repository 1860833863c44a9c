#include "files/assets/SpriteRendererExtension.h"

#include <stdexcept>

#include "engine/Object.h"
#include "files/assets/AddressableSpriteLoader.h"

void SpriteRendererExtension::SetDataAsync(Orvel::SpriteRenderer* renderer,
                                           const std::string& address) {
    if (Orvel::IsNull(renderer))
        throw std::invalid_argument("SpriteRendererExtension.SetDataAsync: no sprite renderer");
    if (address.empty()) return;
    // A later request releases this one's load, which then never calls back:
    // only the latest request shows or reports anything.
    AddressableSpriteLoader::LoadSpriteFor(
        renderer, address, [renderer](Orvel::Sprite* sprite) { renderer->sprite = sprite; });
}
