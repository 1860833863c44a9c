/*
 * Hands each public call to the catalog that AddressablesImpl::Current() holds at that moment and
 * wraps the operation it returns in a typed handle. Handles that come back are resolved to their
 * operation and to the catalog that made it, which may no longer be the current one. Uninitialize
 * swaps the catalog, so nothing here keeps a pointer to it between calls.
 */
#include "engine/addressables/Addressables.h"

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/addressables/CatalogOperations.h"

namespace Orvel::AddressableAssets {
namespace {

// Looked up afresh for each call. Don't hold the reference across Uninitialize, which puts another
// object behind Current().
AddressablesImpl& Impl() {
    return *AddressablesImpl::Current();
}

// The operation behind a handle, with the catalog it belongs to (which may
// be an earlier, uninitialised one: then there is nothing left to do).
std::pair<CatalogOperation*, std::shared_ptr<AddressablesImpl>> Resolve(
    const AsyncOperationHandle<>& handle) {
    // The cast gives null for an empty core as well as for an operation of another kind, so one
    // test covers both.
    auto* op = dynamic_cast<CatalogOperation*>(handle.Core().get());
    if (!op || !handle.IsValid()) return {nullptr, nullptr};
    // Operations refer to their catalog weakly. A non-null op with a null catalog therefore means
    // that the catalog has been destroyed, which callers must tell apart from an invalid handle.
    return {op, op->impl.lock()};
}

}  // namespace

AsyncOperationHandle<ResourceLocator> Addressables::InitializeAsync() {
    return AsyncOperationHandle<ResourceLocator>(Impl().Initialize());
}

std::shared_ptr<detail::OperationCore> Addressables::LoadAsset(const std::string& key,
                                                               std::string_view type) {
    return Impl().LoadAsset(key, type);
}

std::shared_ptr<detail::OperationCore> Addressables::LoadAssets(
    const std::vector<std::string>& keys, std::string_view type,
    std::function<void(Object*)> callback, MergeMode mode, bool releaseDependenciesOnFailure) {
    return Impl().LoadAssets(keys, type, std::move(callback), mode, releaseDependenciesOnFailure);
}

AsyncOperationHandle<GameObject> Addressables::InstantiateAsync(const std::string& key,
                                                                Transform* parent,
                                                                bool instantiateInWorldSpace,
                                                                bool trackHandle) {
    return AsyncOperationHandle<GameObject>(
        Impl().Instantiate(key, parent, instantiateInWorldSpace, trackHandle));
}

bool Addressables::ReleaseInstance(GameObject* instance) {
    return Impl().ReleaseInstance(instance);
}

AsyncOperationHandle<SceneInstance> Addressables::LoadSceneAsync(const std::string& key,
                                                                 LoadSceneMode loadMode, bool,
                                                                 int32_t) {
    return AsyncOperationHandle<SceneInstance>(Impl().LoadScene(key, loadMode));
}

AsyncOperationHandle<SceneInstance> Addressables::UnloadSceneAsync(
    const AsyncOperationHandle<>& sceneLoad, bool autoReleaseHandle) {
    auto [op, impl] = Resolve(sceneLoad);
    auto& current = Impl();
    // A scene load from a replaced catalog is refused too: the current catalog does not track that
    // scene.
    if (!op || impl.get() != &current || !IsSceneLoad(*op)) {
        // The error travels in an ordinary tracked operation, so the caller gets a handle to check
        // and release and no exception is thrown here.
        auto failed = current.UnloadScene(0, nullptr, false);
        failed->Fail(std::make_exception_ptr(
            OperationException("UnloadSceneAsync needs a valid handle of a scene load")));
        return AsyncOperationHandle<SceneInstance>(failed);
    }
    return AsyncOperationHandle<SceneInstance>(
        current.UnloadScene(0, op->shared_from_this(), autoReleaseHandle));
}

AsyncOperationHandle<SceneInstance> Addressables::UnloadSceneAsync(const SceneInstance& scene,
                                                                   bool autoReleaseHandle) {
    auto& impl = Impl();
    // The load operation is preferred because autoReleaseHandle needs it. Once the load has been
    // released, the scene can still be found by its id.
    if (auto load = impl.FindSceneLoad(scene.id_))
        return AsyncOperationHandle<SceneInstance>(impl.UnloadScene(0, load, autoReleaseHandle));
    return AsyncOperationHandle<SceneInstance>(
        impl.UnloadScene(scene.id_, nullptr, autoReleaseHandle));
}

void Addressables::Release(const AsyncOperationHandle<>& handle) {
    auto [op, impl] = Resolve(handle);
    if (!op) {
        Debug::LogError(
            "Addressables.Release: the handle is not valid (never set, or already released)");
        return;
    }
    // The reference goes back to the catalog that made the operation, not to the current one. When
    // that catalog is gone there is nothing to give back and no error is logged.
    if (impl) impl->Release(*op);
}

void Addressables::Release(const Object* asset) {
    if (!Impl().ReleaseObject(asset))
        Debug::LogError("Addressables.Release: no catalog operation holds this object");
}

std::vector<std::string> Addressables::ResourceTypesForKey(const std::string& key) {
    auto& impl = Impl();
    // Without a locator, Locate answers nothing for every key, so the catalogue has to be read
    // first.
    if (!impl.IsInitialized()) {
        // Nobody keeps this handle: the catalogue itself stays loaded.
        auto init = impl.Initialize();
        init->WaitForCompletion();
        impl.Release(*init);
    }
    std::vector<std::string> types;
    auto add = [&](const std::string& type) {
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    };
    // For "icons[sword]" the atlas location of "icons" is enough to report Sprite; whether the
    // atlas holds "sword" is not checked here.
    const auto [address, sprite] = SplitSubObjectKey(key);
    if (!sprite.empty() && !impl.Locate(address, ResourceTypes::SpriteAtlas).empty())
        add(ResourceTypes::Sprite);
    for (const auto& l : impl.Locate(key, {})) add(l->ResourceType());
    return types;
}

std::string Addressables::RuntimePath() {
    return Application::streamingAssetsPath() + "/aa";
}

InternalIdTransform Addressables::InternalIdTransformFunc() {
    // Returned by value, so a new transform can capture this one and still call it after the
    // stored one is overwritten.
    return Impl().transform;
}

void Addressables::SetInternalIdTransformFunc(InternalIdTransform transform) {
    Impl().transform = std::move(transform);
}

std::string Addressables::TransformInternalId(const ResourceLocation& location) {
    return Impl().TransformInternalId(location);
}

IAddressConvertor* Addressables::AddressConvertor() {
    return Impl().convertor;
}

void Addressables::SetAddressConvertor(IAddressConvertor* convertor) {
    // Read when a bundle starts and again when its download ends. Setting null between the two
    // fails that bundle.
    Impl().convertor = convertor;
}

bool Addressables::IsInitialized() {
    return Impl().IsInitialized();
}

int32_t Addressables::OpenBundleCount() {
    return Impl().OpenBundleCount();
}

int32_t Addressables::BundleReferenceCount(const std::string& bundleName) {
    return Impl().BundleReferenceCount(bundleName);
}

int32_t Addressables::LiveOperationCount() {
    int32_t count = 0;
    // Release marks an operation destroyed before taking it off the list, so a count made during a
    // release must skip it. Initialisation is not on the list.
    for (const auto& op : Impl().Live()) count += op->destroyed ? 0 : 1;
    return count;
}

void AddressableUninitialize::Uninitialize() {
    auto& current = AddressablesImpl::Current();
    // The copy keeps the old catalog alive through Shutdown and the swap. During Shutdown it is
    // still the current one, so calls made from there reach it and not the fresh catalog.
    auto old = current;
    old->Shutdown();
    current = std::make_shared<AddressablesImpl>();
}

}  // namespace Orvel::AddressableAssets

namespace Orvel {

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    AddressableAssets::AddressablesImpl::Current()->UnloadAllBundles(unloadAllObjects);
}

}  // namespace Orvel
