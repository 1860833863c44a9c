#pragma once
// Loads every sprite an image's scene object shows and holds exactly one
// sprite handle for it: a new load releases the previous sprite, the
// object's destruction releases the last one, so the catalog's counts follow
// what is on screen. A load asked for before the component's creation step
// waits for it; only the last such request is carried out.
//
//     auto* loader = go->GetComponent<AddressableSpriteLoader>();
//     if (!loader) loader = go->AddComponent<AddressableSpriteLoader>();
//     loader->LoadSprite(path, [image](AddressableSpriteLoader::SpriteHandle h) {
//         if (h.Status() == Orvel::AddressableAssets::AsyncOperationStatus::Succeeded)
//             image->SetSprite(h.Result());
//     });
//
// Callers read the handle they are given and never release it. Main thread only.
#include <functional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Component.h"
#include "engine/Sprite.h"
#include "engine/addressables/AsyncOperationHandle.h"

class AddressableSpriteLoader : public Orvel::Behaviour {
public:
    using SpriteHandle = Orvel::AddressableAssets::AsyncOperationHandle<Orvel::Sprite>;
    using Callback = std::function<void(SpriteHandle)>;

    // Loads the sprite of the (converted) address for this object; cb gets
    // the component's current handle once the load has ended, successfully
    // or not, unless the component is destroyed first. cb is required
    // (std::invalid_argument). An exception from cb is logged.
    void LoadSprite(const std::string& spriteAtlasAddress, Callback cb);
    // The loads of a component that shows sprites by address: through the
    // loader of its object (added when there is none), show gets the sprite
    // once it is loaded, unless the component is gone by then; a failed load
    // logs "Sprite load failed ." and the address. Empty addresses are the
    // caller's to refuse.
    static void LoadSpriteFor(Orvel::Component* target, const std::string& address,
                              std::function<void(Orvel::Sprite*)> show);
    // Releases the current sprite, if any; nothing is released for it again.
    void ReleaseAsset();

    void Awake() override;
    void OnDestroy() override;

    SpriteHandle curOperationHandle;
    bool isAwake = false;
    bool inWait = false;
    std::string waitLoadSpriteAtlasAddress;
    Callback callBack;
};
