#include "files/assets/SpriteRendererExtension.h"

#include <stdexcept>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "files/assets/AddressableSpriteLoader.h"

using Orvel::AddressableAssets::AsyncOperationStatus;

void SpriteRendererExtension::SetDataAsync(Orvel::SpriteRenderer* renderer,
                                           const std::string& address) {
    if (Orvel::IsNull(renderer))
        throw std::invalid_argument("SpriteRendererExtension.SetDataAsync: no sprite renderer");
    if (address.empty()) return;
    Orvel::GameObject* owner = renderer->gameObject();
    auto* loader = owner->GetComponent<AddressableSpriteLoader>();
    if (!loader) loader = owner->AddComponent<AddressableSpriteLoader>();
    // A later request releases this one's load, which then never calls back:
    // only the latest request shows or reports anything.
    loader->LoadSprite(address, [self = Orvel::Ref<Orvel::SpriteRenderer>(renderer),
                                 address](AddressableSpriteLoader::SpriteHandle handle) {
        Orvel::SpriteRenderer* target = self.Get();
        if (!target) return;
        switch (handle.Status()) {
            case AsyncOperationStatus::Succeeded:
                if (Orvel::Sprite* sprite = handle.Result()) target->sprite = sprite;
                return;
            case AsyncOperationStatus::Failed:
                Orvel::Debug::LogError("Sprite load failed ." + address);
                return;
            default:
                return;
        }
    });
}
