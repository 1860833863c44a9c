/*
 * Keeps one sprite load current per component. A request made before Awake is parked in the
 * component's fields and replayed by Awake; later ones go straight to ResMgr's typed load, whose
 * handle becomes curOperationHandle. LoadSpriteFor finds or adds the component on the target's
 * object and wraps show in a callback that reads the handle's status.
 */
#include "files/assets/AddressableSpriteLoader.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "core/Singleton.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/addressables/Addressables.h"
#include "files/assets/ResMgr.h"

using Orvel::AddressableAssets::Addressables;

void AddressableSpriteLoader::LoadSprite(const std::string& spriteAtlasAddress, Callback cb) {
    if (!cb)
        throw std::invalid_argument("AddressableSpriteLoader.LoadSprite: a callback is required");
    if (!isAwake) {
        // A second early request overwrites the first, whose callback is then dropped without
        // being called.
        inWait = true;
        waitLoadSpriteAtlasAddress = spriteAtlasAddress;
        callBack = std::move(cb);
        return;
    }
    inWait = false;
    // The new reference is taken before the old one goes, so that loading
    // the sprite already shown keeps its atlas loaded.
    const SpriteHandle previous = curOperationHandle;
    curOperationHandle =
        Singleton<ResMgr>::Instance()->LoadAssetAsync<Orvel::Sprite>(spriteAtlasAddress);
    if (previous.IsValid()) Addressables::Release(previous);
    curOperationHandle.Completed([self = Orvel::Ref<AddressableSpriteLoader>(this),
                                  cb = std::move(cb)](SpriteHandle) {
        // A destroyed image has nothing to show; its handle is gone already.
        if (self.IsNull()) return;
        try {
            // The field is read when the load ends, so if a newer load has replaced this one, cb
            // gets the newer handle, which may still be running.
            cb(self->curOperationHandle);
        } catch (const std::exception& e) {
            Orvel::Debug::LogError(std::string("AddressableSpriteLoader.LoadSprite: ") + e.what());
        }
    });
}

void AddressableSpriteLoader::LoadSpriteFor(Orvel::Component* target, const std::string& address,
                                            std::function<void(Orvel::Sprite*)> show) {
    Orvel::GameObject* owner = target->gameObject();
    auto* loader = owner->GetComponent<AddressableSpriteLoader>();
    if (!loader) loader = owner->AddComponent<AddressableSpriteLoader>();
    loader->LoadSprite(address, [self = Orvel::Ref<Orvel::Component>(target), address,
                                 show = std::move(show)](SpriteHandle handle) {
        if (self.IsNull()) return;
        switch (handle.Status()) {
            case Orvel::AddressableAssets::AsyncOperationStatus::Succeeded:
                if (Orvel::Sprite* sprite = handle.Result()) show(sprite);
                return;
            case Orvel::AddressableAssets::AsyncOperationStatus::Failed:
                Orvel::Debug::LogError("Sprite load failed ." + address);
                return;
            // Reached when the current handle is still running because a newer request replaced
            // this one; that request's own completion shows its sprite.
            default:
                return;
        }
    });
}

void AddressableSpriteLoader::ReleaseAsset() {
    if (!curOperationHandle.IsValid()) return;
    Addressables::Release(curOperationHandle);
    // Clearing the field makes a repeat call return early, for instance when OnDestroy follows an
    // explicit release.
    curOperationHandle = {};
}

void AddressableSpriteLoader::Awake() {
    // Set before the replay, since LoadSprite would otherwise park the request again.
    isAwake = true;
    if (!inWait) return;
    const std::string address = std::move(waitLoadSpriteAtlasAddress);
    LoadSprite(address, std::move(callBack));
}

void AddressableSpriteLoader::OnDestroy() {
    ReleaseAsset();
}
