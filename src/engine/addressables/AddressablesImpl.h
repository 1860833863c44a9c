#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ZipArchive.h"
#include "engine/addressables/Addressables.h"
#include "engine/addressables/ContentCatalog.h"

namespace Orvel::AddressableAssets {

class AddressablesImpl;

// Destroys an object a load made, as the load lets go of it. A render
// pipeline that the graphics or quality settings still name stays with them.
void DestroyLoaded(const Ref<Object>& obj);

// One bundle file as the loader sees it, shared by every load that needs it.
struct BundleRecord {
    enum class State { Queued, Downloading, Opening, Open, Failed };

    std::shared_ptr<ResourceLocation> location;
    State state = State::Queued;
    int32_t refCount = 0;
    std::string path;  // the resolved path once known
    std::optional<ZipReader> reader;
    std::exception_ptr error;
    std::vector<std::function<void()>> waiters;  // run once the bundle is open or failed

    const std::string& Name() const { return location->PrimaryKey(); }
};
using BundlePtr = std::shared_ptr<BundleRecord>;

// The catalog's operations share this base; each kind moves itself on in
// Run() whenever something it waits for is ready.
class CatalogOperation : public detail::OperationCore,
                         public std::enable_shared_from_this<CatalogOperation> {
public:
    std::weak_ptr<AddressablesImpl> impl;
    std::vector<BundlePtr> bundles;  // references held on bundles
    std::vector<Ref<Object>> owned;  // destroyed on release
    bool logged = true;              // listed by the uninitialise call
    int32_t internalRefs = 0;        // references held by other operations
    std::string shareKey;            // asset loads shared by key and type
    bool trackedInstance = false;    // instantiations ReleaseInstance may find
    uint64_t sceneId = 0;            // scene loads: the scene they made
    bool waitsForInit = false;
    std::vector<BundleRecord*> waitingOn;  // bundles this operation asked to be told about

    void WaitForCompletion() override { Run(true); }
    virtual void Run(bool sync) = 0;
    // At the last release: kind-specific clean-up.
    virtual void Released(AddressablesImpl&) {}
    void Fail(std::exception_ptr error) {
        Complete(AsyncOperationStatus::Failed, std::move(error));
    }
    // Run(false) in a later frame, on the main thread.
    void RunLater();
    bool Finished() const { return done || destroyed; }
};
using OperationPtr = std::shared_ptr<CatalogOperation>;

class AddressablesImpl : public std::enable_shared_from_this<AddressablesImpl> {
public:
    static std::shared_ptr<AddressablesImpl>& Current();

    IAddressConvertor* convertor = nullptr;
    InternalIdTransform transform;

    // Initialisation.
    OperationPtr Initialize();
    bool IsInitialized() const { return static_cast<bool>(locator_); }
    const std::shared_ptr<ContentCatalog>& Locator() const { return locator_; }
    void SetLocator(std::shared_ptr<ContentCatalog> locator) { locator_ = std::move(locator); }
    // True once the catalogue is loaded. Otherwise starts the initialisation
    // (or runs it now when sync) and has `op` run again when it ends; an
    // initialisation that failed fails `op` with its error.
    bool EnsureInitialized(CatalogOperation& op, bool sync);

    // Loads.
    OperationPtr LoadAsset(const std::string& key, std::string_view type);
    OperationPtr LoadAssets(const std::vector<std::string>& keys, std::string_view type,
                            std::function<void(Object*)> callback, MergeMode mode,
                            bool releaseDependenciesOnFailure);
    OperationPtr Instantiate(const std::string& key, Transform* parent, bool worldSpace,
                             bool track);
    OperationPtr LoadScene(const std::string& key, LoadSceneMode mode);
    OperationPtr UnloadScene(uint64_t sceneId, OperationPtr load, bool autoRelease);

    void Release(CatalogOperation& op);
    void ReleaseAll(CatalogOperation& op);
    bool ReleaseInstance(GameObject* instance);
    bool ReleaseObject(const Object* asset);
    OperationPtr FindSceneLoad(uint64_t sceneId) const;

    std::string TransformInternalId(const ResourceLocation& location) const;
    std::vector<std::shared_ptr<ResourceLocation>> Locate(const std::string& key,
                                                          std::string_view type) const;

    // Bundles.
    BundlePtr AcquireBundle(const std::shared_ptr<ResourceLocation>& location);
    void ReleaseBundle(const BundlePtr& bundle);
    enum class Readiness { Ready, Pending, Failed };
    // Whether every bundle is open; registers `op` to run again when one of
    // them is not; with sync, opens them now.
    Readiness CheckBundles(CatalogOperation& op, bool sync, std::exception_ptr& error);
    void UnloadAllBundles(bool unloadAllObjects);
    int32_t OpenBundleCount() const;
    int32_t BundleReferenceCount(const std::string& name) const;

    // Scenes.
    uint64_t AddScene(Scene* scene, bool replacesOthers);
    Scene* SceneOf(uint64_t id) const;
    static SceneInstance MakeSceneInstance(Scene* scene, uint64_t id) { return {scene, id}; }
    void RemoveScene(uint64_t id) { scenes_.erase(id); }

    // Template objects live under an inactive holder so they never wake.
    Transform* TemplateParent();

    const std::vector<OperationPtr>& Live() const { return live_; }
    // The uninitialise call's half that concerns this instance.
    void Shutdown();

private:
    // Tracks a new operation and starts it in a later frame.
    OperationPtr Adopt(OperationPtr op, std::string debugName);
    void StartBundle(const BundlePtr& bundle, bool sync);
    void OpenBundle(const BundlePtr& bundle, const std::string& path);
    void Downloaded(const BundlePtr& bundle, bool ok);
    void FailBundle(const BundlePtr& bundle, std::exception_ptr error);
    void Notify(const BundlePtr& bundle);
    bool IsCurrent(const BundlePtr& bundle) const;
    void Untrack(const CatalogOperation& op);

    std::shared_ptr<ContentCatalog> locator_;
    OperationPtr init_;
    std::map<std::string, BundlePtr> bundles_;
    std::map<std::string, std::weak_ptr<CatalogOperation>> shared_;  // type + '\n' + key
    std::vector<OperationPtr> live_;
    std::map<uint64_t, Scene*> scenes_;
    uint64_t nextSceneId_ = 1;
    Ref<GameObject> templateHolder_;
};

}  // namespace Orvel::AddressableAssets
