#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/addressables/AsyncOperationHandle.h"
#include "engine/addressables/IAddressConvertor.h"
#include "engine/addressables/ResourceLocation.h"

// The engine's asset-bundle catalog: assets, object templates and scenes
// loaded by address (or label) from zip bundles under the runtime path
// ({streamingAssetsPath}/aa), as the content catalogue lists them.
//
// Package layout:
//   aa/settings.json   {"catalog": "catalog.json"}  (the catalogue's file, relative to aa/)
//   aa/catalog.json    {"locatorId"?: "...",
//                       "bundles": [{"name", "internalId" ("{RuntimePath}/x.bundle"),
//                                    "crc"? (0 = unchecked), "size"?, "useWebRequest"?}...],
//                       "entries": [{"address", "type" (ResourceTypes), "bundle",
//                                    "entry" (name inside the bundle), "labels"?,
//                                    "dependencies"? (further bundle names)}...]}
//   aa/x.bundle        the bundles: zip files whose entries are the asset files
// Both data files are read through the internal-id transform (locations of
// type CatalogSettings and ContentCatalog).
// An entry's asset: "*.prefab.json" object template (GameObject), "*.scene.json"
// scene, "*.png" Texture2D (or Sprite of the whole texture), "*.txt"/"*.bytes"
// TextAsset, "*.mat.json" Material, "X.spriteatlas" (PNG) with "X.spriteatlas.json"
// ({"sprites": [{"name", "x", "y", "width", "height"}...]}) beside it:
// "<address>[name]" loads one sprite of an atlas.
//
// Everything asynchronous completes on the main thread in a later frame; the
// completed callbacks run then (or at once for an operation already done).
// Two loads of one key and type share one operation with two references.
// Release gives a reference back; at 0 the operation's assets are destroyed
// (a render pipeline the graphics or quality settings name stays with them)
// and its bundles' references drop; a bundle at 0 is closed. Main thread only.
// The catalog outlives Engine::Reset: tests start and end with
// AddressableUninitialize::Uninitialize() to get a fresh one.
namespace Orvel {
class GameObject;
class Transform;
class Sprite;
class Texture2D;
class TextAsset;
class Material;
class RenderPipelineAsset;
class DataAsset;
class Mesh;
class SdfFontAsset;
class SdfSettings;
}  // namespace Orvel

namespace Orvel::AddressableAssets {

// How a list load combines the keys' locations.
enum class MergeMode { None = 0, UseFirst = 0, Union = 1, Intersection = 2 };
// Single replaces every loaded scene but the persistent one; Additive adds one.
enum class LoadSceneMode { Single = 0, Additive = 1 };

// The content catalogue: which locations answer a key (an address, a label,
// or a bundle's name). Made by the catalog's initialisation.
class ResourceLocator {
public:
    virtual ~ResourceLocator() = default;
    virtual const std::string& LocatorId() const = 0;
    // Appends the locations of `key` whose resource type is `type` (any type
    // when empty); false when there is none.
    virtual bool Locate(const std::string& key, std::string_view type,
                        std::vector<std::shared_ptr<ResourceLocation>>& locations) const = 0;
    virtual std::vector<std::string> Keys() const = 0;
};

// The location transform: answers the internal id to read for a location.
using InternalIdTransform = std::function<std::string(const ResourceLocation&)>;

template <class T>
constexpr const char* ResourceTypeOf() {
    if constexpr (std::is_same_v<T, GameObject>)
        return ResourceTypes::GameObject;
    else if constexpr (std::is_same_v<T, Sprite>)
        return ResourceTypes::Sprite;
    else if constexpr (std::is_same_v<T, Texture2D>)
        return ResourceTypes::Texture2D;
    else if constexpr (std::is_same_v<T, TextAsset>)
        return ResourceTypes::TextAsset;
    else if constexpr (std::is_same_v<T, Material>)
        return ResourceTypes::Material;
    else if constexpr (std::is_same_v<T, RenderPipelineAsset>)
        return ResourceTypes::RenderPipelineAsset;
    else if constexpr (std::is_same_v<T, DataAsset>)
        return ResourceTypes::DataAsset;
    else if constexpr (std::is_same_v<T, Mesh>)
        return ResourceTypes::Mesh;
    else if constexpr (std::is_same_v<T, SdfFontAsset>)
        return ResourceTypes::SdfFontAsset;
    else if constexpr (std::is_same_v<T, SdfSettings>)
        return ResourceTypes::SdfSettings;
    else
        return "";  // Object: whatever the key holds
}

class Addressables {
public:
    Addressables() = delete;

    // Reads the catalog settings and the content catalogue (both through the
    // internal-id transform). Later loads wait for it; they start it
    // themselves when nobody did. The result is the content catalogue's
    // locator; a missing or malformed file fails the operation. The handle
    // is the caller's to release.
    static AsyncOperationHandle<ResourceLocator> InitializeAsync();

    // The asset of `key` as a T (an engine object type; Object for any).
    // A key unknown for T fails with InvalidKeyException.
    template <class T>
    static AsyncOperationHandle<T> LoadAssetAsync(const std::string& key) {
        return AsyncOperationHandle<>(LoadAsset(key, ResourceTypeOf<T>())).template Convert<T>();
    }

    // Every asset that the keys answer, combined by `mode` (Union: any key;
    // Intersection: every key; UseFirst: the first key that answers).
    // `callback` (may be empty) gets each asset as it loads. When a location
    // fails, the operation fails; with releaseDependenciesOnFailure what it
    // loaded is released at once, otherwise on Release.
    template <class T>
    static AsyncOperationHandle<std::vector<T*>> LoadAssetsAsync(
        const std::vector<std::string>& keys, std::function<void(T*)> callback, MergeMode mode,
        bool releaseDependenciesOnFailure = true) {
        std::function<void(Object*)> each;
        if (callback)
            each = [callback = std::move(callback)](Object* obj) {
                callback(dynamic_cast<T*>(obj));
            };
        return AsyncOperationHandle<>(LoadAssets(keys, ResourceTypeOf<T>(), std::move(each), mode,
                                                 releaseDependenciesOnFailure))
            .template Convert<std::vector<T*>>();
    }

    // A new instance of the object template of `key` under `parent` (the
    // active scene's root when null), keeping its local transform values
    // unless instantiateInWorldSpace. With trackHandle, ReleaseInstance(obj)
    // finds the operation. Release (of the handle or the instance) destroys
    // the instance and drops the template's reference.
    static AsyncOperationHandle<GameObject> InstantiateAsync(const std::string& key,
                                                             Transform* parent = nullptr,
                                                             bool instantiateInWorldSpace = false,
                                                             bool trackHandle = true);
    // Releases the instantiation that made `instance`; false (nothing done)
    // for an object the catalog did not instantiate or does not track.
    static bool ReleaseInstance(GameObject* instance);

    // Loads the scene of `key`. activateOnLoad and priority are accepted for
    // callers' sake; this engine activates every scene as it loads it and
    // has one loader, so neither changes anything.
    static AsyncOperationHandle<SceneInstance> LoadSceneAsync(
        const std::string& key, LoadSceneMode loadMode = LoadSceneMode::Single,
        bool activateOnLoad = true, int32_t priority = 100);
    // Unloads the scene of a scene load (destroys its objects). With
    // autoReleaseHandle the load's handle is released once the unload is
    // done; the returned handle is then released too. A handle that is not
    // a scene load (or already released) fails the returned operation.
    static AsyncOperationHandle<SceneInstance> UnloadSceneAsync(
        const AsyncOperationHandle<>& sceneLoad, bool autoReleaseHandle = true);
    static AsyncOperationHandle<SceneInstance> UnloadSceneAsync(const SceneInstance& scene,
                                                                bool autoReleaseHandle = true);

    // Gives back one reference of the handle's operation. An invalid handle
    // logs an error and does nothing.
    static void Release(const AsyncOperationHandle<>& handle);
    // Gives back one reference of the latest operation whose result is
    // `asset`; logs an error when no operation holds it.
    static void Release(const Object* asset);

    // The resource types of every location of `key`, over all locators
    // (empty when no locator knows the key; initialises synchronously first
    // when that has not happened yet).
    static std::vector<std::string> ResourceTypesForKey(const std::string& key);

    // streamingAssetsPath + "/aa".
    static std::string RuntimePath();

    // The internal-id transform (empty: none). Every location the catalog
    // reads (settings, catalogue, bundles) goes through it. To combine,
    // read the current one and install one that calls it first.
    static InternalIdTransform InternalIdTransformFunc();
    static void SetInternalIdTransformFunc(InternalIdTransform transform);
    // The location's internal id after the transform.
    static std::string TransformInternalId(const ResourceLocation& location);

    // The address convertor the bundle loader consults (null: none). Not
    // owned; it must outlive its registration.
    static IAddressConvertor* AddressConvertor();
    static void SetAddressConvertor(IAddressConvertor* convertor);

    // Counts for checks and tests.
    static bool IsInitialized();
    static int32_t OpenBundleCount();
    // References on the bundle named `bundleName` (0 when it is not open).
    static int32_t BundleReferenceCount(const std::string& bundleName);
    // Operations not yet released to 0 (asset loads, instances, scenes, lists).
    static int32_t LiveOperationCount();

private:
    friend class AddressableUninitialize;
    static std::shared_ptr<detail::OperationCore> LoadAsset(const std::string& key,
                                                            std::string_view type);
    static std::shared_ptr<detail::OperationCore> LoadAssets(const std::vector<std::string>& keys,
                                                             std::string_view type,
                                                             std::function<void(Object*)> callback,
                                                             MergeMode mode,
                                                             bool releaseDependenciesOnFailure);
};

// Tears the catalog down: every result it still tracks is written to the
// error log as "<result> 需要释放" and released; then the catalog is
// replaced by a fresh one (no convertor, no transform, not initialised).
class AddressableUninitialize {
public:
    AddressableUninitialize() = delete;
    static void Uninitialize();
};

}  // namespace Orvel::AddressableAssets

namespace Orvel {

class AssetBundle {
public:
    AssetBundle() = delete;
    // Closes every open bundle. unloadAllObjects also destroys the assets
    // loaded from them (their handles stay valid and read null); otherwise
    // the loaded assets stay. Later loads open the bundles again.
    static void UnloadAllAssetBundles(bool unloadAllObjects = false);
};

}  // namespace Orvel
