/*
 * Runs the catalog: it tracks reference-counted operations, shares open bundles between them and
 * maps ids to loaded scenes. A new operation is adopted into the live list and first runs from a
 * posted main-thread task. CheckBundles parks it on bundles that are not open yet, and Notify runs
 * it again when one opens or fails. Posted steps hold the catalog or operation weakly, and bundle
 * steps recheck the record's state, so work that was released or finished in between is skipped.
 * At zero references Release gives the bundles back and destroys the owned assets.
 */
#include "engine/addressables/AddressablesImpl.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/MainThread.h"
#include "engine/Material.h"
#include "engine/RenderPipelineAsset.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"
#include "engine/addressables/BundleFile.h"
#include "engine/addressables/CatalogOperations.h"

namespace Orvel::AddressableAssets {
namespace {

bool IsUrl(const std::string& path) {
    const size_t scheme = path.find("://");
    return scheme != std::string::npos && scheme > 0;
}

// The bundle loader's choice for a resolved address (Local and Inner answers).
LoadType ChooseLocalLoad(const AssetBundleRequestOptions& options, std::string& path) {
    path = options.m_Address;
    if (path.empty()) return LoadType::None;
    if (path.rfind("jar:", 0) == 0)
        return options.UseWebRequestForLocalBundles ? LoadType::Web : LoadType::Local;
    if (IsUrl(path)) return LoadType::Web;
    if (options.UseWebRequestForLocalBundles) {
        // A file URL has no working directory to resolve against, so a relative path is made
        // absolute first.
        path = "file:///" + std::filesystem::absolute(path).string();
        return LoadType::Web;
    }
    return LoadType::Local;
}

// Only Local and Inner fill in path. NotExsit leaves it empty, and StartBundle's error then quotes
// ''.
LoadType ChooseLoad(const AssetBundleRequestOptions& options, std::string& path) {
    switch (options.m_AddressType) {
        case AddressType::Local:
        case AddressType::Inner:
            return ChooseLocalLoad(options, path);
        case AddressType::AssetPack:
        case AddressType::Web:
            return LoadType::Custom;
        case AddressType::NotExsit:
            break;
    }
    return LoadType::None;
}

std::string TypeNameOf(const Object* obj) {
    if (dynamic_cast<const GameObject*>(obj)) return "GameObject";
    if (dynamic_cast<const Sprite*>(obj)) return "Sprite";
    if (dynamic_cast<const Texture2D*>(obj)) return "Texture2D";
    if (dynamic_cast<const TextAsset*>(obj)) return "TextAsset";
    if (dynamic_cast<const Material*>(obj)) return "Material";
    if (dynamic_cast<const RenderPipelineAsset*>(obj)) return "RenderPipelineAsset";
    return "Object";
}

// What the uninitialise call's log line names for a tracked result.
std::string ResultText(const CatalogOperation& op) {
    // A list of three reads "3 assets (LoadAssetsAsync, ...)". A single object is named itself,
    // and if it has been destroyed meanwhile the text falls back to the operation's name.
    if (op.result.objects.size() > 1)
        return std::to_string(op.result.objects.size()) + " assets (" + op.debugName + ")";
    if (!op.result.objects.empty()) {
        const Object* obj = op.result.objects.front().Get();
        if (obj) return obj->GetName() + " (" + TypeNameOf(obj) + ")";
    }
    return op.debugName;
}

}  // namespace

void DestroyLoaded(const Ref<Object>& obj) {
    // A pipeline may still be in use by the graphics or quality settings, so it is handed to
    // ReleaseFromLoader and not destroyed outright.
    if (auto* pipeline = dynamic_cast<RenderPipelineAsset*>(obj.Get())) {
        pipeline->ReleaseFromLoader();
        return;
    }
    Object::Destroy(obj.Get());
}

void CatalogOperation::RunLater() {
    // The weak pointer means the queued task does not prolong the operation's life; if it is gone
    // by then, nothing runs.
    MainThread::Post([w = weak_from_this()] {
        if (auto op = w.lock()) op->Run(false);
    });
}

// ---------------------------------------------------------------- catalog

std::shared_ptr<AddressablesImpl>& AddressablesImpl::Current() {
    // Returned by reference so that Uninitialize can replace the pointer for every later caller.
    static std::shared_ptr<AddressablesImpl> current = std::make_shared<AddressablesImpl>();
    return current;
}

std::string AddressablesImpl::TransformInternalId(const ResourceLocation& location) const {
    return transform ? transform(location) : location.InternalId();
}

std::vector<std::shared_ptr<ResourceLocation>> AddressablesImpl::Locate(
    const std::string& key, std::string_view type) const {
    std::vector<std::shared_ptr<ResourceLocation>> found;
    // An empty answer also comes back before initialisation, so callers that must tell "unknown
    // key" from "not loaded yet" check for that first.
    if (locator_) locator_->Locate(key, type, found);
    return found;
}

OperationPtr AddressablesImpl::Initialize() {
    // A running or successful initialisation is shared and gains a reference. A failed or released
    // one is replaced, so calling again after a missing file reads the files anew.
    const bool reusable = init_ && !init_->destroyed &&
                          !(init_->done && init_->status != AsyncOperationStatus::Succeeded);
    if (reusable) {
        ++init_->refCount;
        return init_;
    }
    // Set up by hand and not through Adopt: it stays out of live_, so LiveOperationCount does not
    // count it and Shutdown treats it separately.
    auto op = NewInitOperation();
    op->impl = weak_from_this();
    op->debugName = "InitializeAsync";
    op->logged = false;
    init_ = op;
    op->RunLater();
    return op;
}

// True means the locator is ready. False means that op has failed or is waiting and will be run or
// failed when initialisation ends, so the caller should simply return.
bool AddressablesImpl::EnsureInitialized(CatalogOperation& op, bool sync) {
    if (locator_) return true;
    const bool failed = init_ && init_->done && init_->status != AsyncOperationStatus::Succeeded;
    // The exact opposite of reusable in Initialize, so the call below always creates a new
    // operation and resetting its count takes away nobody's reference.
    if (!init_ || init_->destroyed || failed) {
        Initialize();
        // A later InitializeAsync raises it to 1, and that caller's release brings it back to 0.
        // Left as it was, one reference would never be returned.
        init_->refCount = 0;  // nobody holds a handle to an initialisation started by a load
    }
    if (sync) init_->Run(true);
    if (locator_) return true;
    // Finished without a locator means it failed, so the load fails with the same exception.
    if (init_->done) {
        op.Fail(init_->exception);
        return false;
    }
    // An operation can be run several times while it waits; the flag keeps it from registering a
    // second callback.
    if (!op.waitsForInit) {
        op.waitsForInit = true;
        // Both pointers are weak. A strong one to the initialisation would sit in its own callback
        // list and keep it alive.
        init_->AddCompleted(
            [w = op.weak_from_this(), init = std::weak_ptr<CatalogOperation>(init_)] {
                auto waiting = w.lock();
                auto done = init.lock();
                if (!waiting || !done) return;
                // On failure the load is failed directly. Running it would lead back into this
                // method, which would see a failed initialisation and start another.
                if (done->status == AsyncOperationStatus::Succeeded)
                    waiting->Run(false);
                else
                    waiting->Fail(done->exception);
            });
    }
    return false;
}

// live_ owns the operation until its release, even if no handle is kept. It stays in creation
// order, which the newest-first searches and Shutdown rely on.
OperationPtr AddressablesImpl::Adopt(OperationPtr op, std::string debugName) {
    op->impl = weak_from_this();
    op->debugName = std::move(debugName);
    live_.push_back(op);
    op->RunLater();
    return op;
}

OperationPtr AddressablesImpl::LoadAsset(const std::string& key, std::string_view type) {
    // The line break keeps type and key apart, so type "A" with key "BC" cannot collide with "AB"
    // and "C". One key loaded as two types gives two operations.
    const std::string sharedKey = std::string(type) + '\n' + key;
    if (auto it = shared_.find(sharedKey); it != shared_.end()) {
        auto op = it->second.lock();
        // A failed or destroyed operation is not shared: the load is tried again and the new
        // operation takes over the map entry.
        if (op && !op->destroyed && op->status != AsyncOperationStatus::Failed) {
            ++op->refCount;
            return op;
        }
    }
    auto op = Adopt(NewAssetOperation(key, std::string(type)), "LoadAssetAsync, " + key);
    op->shareKey = sharedKey;
    shared_[sharedKey] = op;
    return op;
}

OperationPtr AddressablesImpl::LoadAssets(const std::vector<std::string>& keys,
                                          std::string_view type,
                                          std::function<void(Object*)> callback, MergeMode mode,
                                          bool releaseDependenciesOnFailure) {
    return Adopt(NewListOperation(keys, std::string(type), std::move(callback), mode,
                                  releaseDependenciesOnFailure),
                 "LoadAssetsAsync, " + QuotedKeys(keys));
}

OperationPtr AddressablesImpl::Instantiate(const std::string& key, Transform* parent,
                                           bool worldSpace, bool track) {
    // The template's LoadAsset is evaluated before the instance is adopted, so the template stands
    // earlier in live_. Shutdown goes backwards and therefore reaches the instance first.
    return Adopt(NewInstanceOperation(key, LoadAsset(key, ResourceTypes::GameObject), parent,
                                      worldSpace, track),
                 "InstantiateAsync, " + key);
}

OperationPtr AddressablesImpl::LoadScene(const std::string& key, LoadSceneMode mode) {
    return Adopt(NewSceneOperation(key, mode), "LoadSceneAsync, " + key);
}

OperationPtr AddressablesImpl::UnloadScene(uint64_t sceneId, OperationPtr load, bool autoRelease) {
    // The scene is named either by its load operation with id 0, or by its id with a null load.
    return Adopt(NewUnloadOperation(sceneId, std::move(load), autoRelease), "UnloadSceneAsync");
}

OperationPtr AddressablesImpl::FindSceneLoad(uint64_t sceneId) const {
    // Finds nothing once the load has been released, even if its scene is still loaded; callers
    // then go by the id.
    for (const auto& op : live_) {
        if (IsSceneLoad(*op) && !op->destroyed && op->sceneId == sceneId) return op;
    }
    return nullptr;
}

void AddressablesImpl::Release(CatalogOperation& op) {
    // Releasing again after the count reached 0 does nothing.
    if (op.destroyed) return;
    if (--op.refCount > 0) return;
    // Untrack may drop the last other owner, and op is a plain reference, so this copy keeps it
    // alive to the end of the method.
    auto keep = op.shared_from_this();
    // Set before any cleanup, so a nested release of the same operation returns at once.
    op.destroyed = true;
    // Leaves before the callbacks are cleared: loads waiting for initialisation are registered
    // there and would never be woken.
    if (keep == init_) return;  // the catalogue it loaded stays
    op.completed.clear();
    // The operation's own cleanup comes first, while its bundles and assets still exist.
    op.Released(*this);
    for (auto& bundle : op.bundles) ReleaseBundle(bundle);
    op.bundles.clear();
    for (auto& obj : op.owned) DestroyLoaded(obj);
    op.owned.clear();
    if (!op.shareKey.empty()) {
        auto it = shared_.find(op.shareKey);
        // After a failed load was retried, the entry belongs to the newer operation and must stay
        // when the older one is released.
        if (it != shared_.end() && it->second.lock() == keep) shared_.erase(it);
    }
    Untrack(op);
}

void AddressablesImpl::ReleaseAll(CatalogOperation& op) {
    if (op.destroyed) return;
    // Forces the next decrement to reach 0 however many references are out: a count of 3 becomes
    // 1, then 0.
    op.refCount = 1;
    Release(op);
}

void AddressablesImpl::Untrack(const CatalogOperation& op) {
    std::erase_if(live_, [&](const OperationPtr& p) { return p.get() == &op; });
}

bool AddressablesImpl::ReleaseInstance(GameObject* instance) {
    if (!instance) return false;
    for (auto it = live_.rbegin(); it != live_.rend(); ++it) {
        CatalogOperation* op = it->get();
        if (op->destroyed || !op->trackedInstance || op->result.objects.empty()) continue;
        if (op->result.objects.front().Get() != instance) continue;
        // The instance is going away, so all references are dropped together. This also changes
        // live_ and invalidates the iterator, hence the immediate return.
        ReleaseAll(*op);
        return true;
    }
    return false;
}

bool AddressablesImpl::ReleaseObject(const Object* asset) {
    if (!asset) return false;
    for (auto it = live_.rbegin(); it != live_.rend(); ++it) {
        const auto& objects = (*it)->result.objects;
        const bool holds = std::any_of(objects.begin(), objects.end(),
                                       [&](const Ref<Object>& o) { return o.Get() == asset; });
        if ((*it)->destroyed || !holds) continue;
        // Gives back a single reference of the newest holder: for an asset loaded alone and then
        // through a list, the list's goes first. live_ may have changed, so the loop must not
        // continue.
        Release(**it);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- bundles

bool AddressablesImpl::IsCurrent(const BundlePtr& bundle) const {
    auto it = bundles_.find(bundle->Name());
    // Comparing the pointer matters, not just the name: after a failure, a release or an unload, a
    // new record may stand under the same name, and late steps of the old one must not touch it.
    return it != bundles_.end() && it->second == bundle;
}

BundlePtr AddressablesImpl::AcquireBundle(const std::shared_ptr<ResourceLocation>& location) {
    // A reference into the map: a missing name gets an empty slot here, filled just below. Later
    // callers share the record whatever state it is in.
    BundlePtr& bundle = bundles_[location->PrimaryKey()];
    if (!bundle) {
        bundle = std::make_shared<BundleRecord>();
        bundle->location = location;
        // Posted, so the bundle starts after the current call. A synchronous load may have started
        // it by then, which the Queued test catches.
        MainThread::Post([w = weak_from_this(), b = bundle] {
            auto impl = w.lock();
            if (impl && b->state == BundleRecord::State::Queued && impl->IsCurrent(b))
                impl->StartBundle(b, false);
        });
    }
    ++bundle->refCount;
    return bundle;
}

void AddressablesImpl::ReleaseBundle(const BundlePtr& bundle) {
    // The record may already have left the map through a failure or UnloadAllBundles, so only the
    // current one is erased. Dropping the waiters means nobody is run for a bundle without users.
    if (--bundle->refCount > 0) return;
    if (IsCurrent(bundle)) bundles_.erase(bundle->Name());
    bundle->reader.reset();
    bundle->waiters.clear();
}

void AddressablesImpl::StartBundle(const BundlePtr& bundle, bool sync) {
    const auto& location = bundle->location;
    AssetBundleRequestOptions* options = location->Data();
    if (!options) {
        FailBundle(bundle,
                   MakeError<ProviderException>(
                       "invalid bundle path '' for bundle '" + bundle->Name() + "'", location));
        return;
    }
    try {
        // The transform and the convertor are supplied from outside and may throw; that becomes
        // the bundle's failure. The transform is called here only when no convertor is set.
        if (!convertor) {
            options->m_AddressType = AddressType::Inner;
            options->m_Address = TransformInternalId(*location);
            options->m_BasePath.clear();
        } else {
            // Starting from NotExsit means that a convertor which leaves the type alone fails the
            // load. The locals keep options unchanged if it throws halfway.
            AddressType type = AddressType::NotExsit;
            std::string address, basePath;
            convertor->GetAddress(*location, type, address, basePath);
            options->m_AddressType = type;
            options->m_Address = std::move(address);
            options->m_BasePath = std::move(basePath);
        }
    } catch (const std::exception&) {
        FailBundle(bundle, std::current_exception());
        return;
    }
    std::string path;
    switch (ChooseLoad(*options, path)) {
        case LoadType::None:
            bundle->path = path;
            FailBundle(bundle,
                       MakeError<ProviderException>(
                           "invalid bundle path '" + path + "' for bundle '" + bundle->Name() + "'",
                           location));
            return;
        case LoadType::Web:
            bundle->path = path;
            FailBundle(bundle, MakeError<ProviderException>(
                                   "web bundle loads are not supported by this engine: bundle '" +
                                       bundle->Name() + "' at '" + path + "'",
                                   location));
            return;
        case LoadType::Local:
            bundle->path = path;
            // A waiting caller needs the file now. Otherwise opening is posted as a second step,
            // and the Opening state lets a synchronous CheckBundles overtake it.
            if (sync) {
                OpenBundle(bundle, path);
                return;
            }
            bundle->state = BundleRecord::State::Opening;
            MainThread::Post([w = weak_from_this(), bundle] {
                auto impl = w.lock();
                if (impl && bundle->state == BundleRecord::State::Opening &&
                    impl->IsCurrent(bundle))
                    impl->OpenBundle(bundle, bundle->path);
            });
            return;
        case LoadType::Custom:
            // A download needs frames: a caller waiting for completion
            // leaves the bundle queued for the operation's next ordinary run.
            if (sync) return;
            // Set before the call because the convertor may answer from inside Download, and
            // Downloaded ignores an answer in any other state.
            bundle->state = BundleRecord::State::Downloading;
            // A convertor that cannot start the download fails the load: no
            // callback would ever end it. A late answer finds it failed.
            try {
                convertor->Download(
                    options->m_AddressType, options->m_BasePath, options->m_Address,
                    [w = weak_from_this(), bundle, called = false](bool ok) mutable {
                        // The first answer sees false and sets the flag; a repeated one sees true
                        // and is dropped.
                        if (std::exchange(called, true)) return;
                        auto impl = w.lock();
                        if (impl) impl->Downloaded(bundle, ok);
                    });
            } catch (const std::exception&) {
                FailBundle(bundle, std::current_exception());
            }
            return;
    }
}

void AddressablesImpl::Downloaded(const BundlePtr& bundle, bool ok) {
    // The bundle may have been released or failed while the download ran; the answer then has no
    // one to serve.
    if (bundle->state != BundleRecord::State::Downloading || !IsCurrent(bundle)) return;
    const auto& location = bundle->location;
    const AssetBundleRequestOptions& options = *location->Data();
    if (!ok) {
        FailBundle(bundle, MakeError<RemoteProviderException>(
                               Debug::Format("failed to load assetbundle '{0}' frum custom loader.",
                                             options.m_Address),
                               location));
        return;
    }
    std::optional<std::string> local;
    try {
        // The convertor can be unset at any time, including during the download, and without it
        // the local path cannot be asked for.
        if (!convertor)
            throw ProviderException("bundle '" + bundle->Name() +
                                        "': the address convertor was removed during its download",
                                    location);
        local =
            convertor->GetLocalPath(options.m_AddressType, options.m_BasePath, options.m_Address);
    } catch (const std::exception&) {
        FailBundle(bundle, std::current_exception());
        return;
    }
    // No value and an empty string count alike as no path.
    if (!local || local->empty()) {
        FailBundle(
            bundle,
            MakeError<ProviderException>(
                "bundle '" + bundle->Name() + "' has no local path after its download", location));
        return;
    }
    // Stored on the record because two routes read it: the posted step and a synchronous
    // CheckBundles that finds the bundle Opening.
    bundle->path = *local;
    bundle->state = BundleRecord::State::Opening;
    MainThread::Post([w = weak_from_this(), bundle] {
        auto impl = w.lock();
        if (impl && bundle->state == BundleRecord::State::Opening && impl->IsCurrent(bundle))
            impl->OpenBundle(bundle, bundle->path);
    });
}

void AddressablesImpl::OpenBundle(const BundlePtr& bundle, const std::string& path) {
    const auto& location = bundle->location;
    try {
        // The catalogue's checksum goes in with the path, so a mismatch shows up on opening and
        // not at the first read. It has its own handler to report both values.
        bundle->reader.emplace(BundleFile::Open(path, location->Data()->Crc));
    } catch (const BundleFile::CrcMismatch& e) {
        FailBundle(bundle, MakeError<ProviderException>(
                               Debug::Format("bundle '{0}' at '{1}' failed its CRC check "
                                             "(expected {2}, found {3})",
                                             bundle->Name(), path, e.expected, e.found),
                               location));
        return;
    } catch (const ZipError& e) {
        FailBundle(bundle, MakeError<ProviderException>("bundle '" + bundle->Name() +
                                                            "' cannot be opened from '" + path +
                                                            "': " + e.what(),
                                                        location));
        return;
    }
    // The state must change before Notify: the woken operations look at it again, and they don't
    // register twice on one bundle.
    bundle->state = BundleRecord::State::Open;
    Notify(bundle);
}

void AddressablesImpl::FailBundle(const BundlePtr& bundle, std::exception_ptr error) {
    // State and error are set before Notify, because woken operations take the error from the
    // record in CheckBundles.
    bundle->state = BundleRecord::State::Failed;
    bundle->error = std::move(error);
    // The next load of the bundle tries again.
    if (IsCurrent(bundle)) bundles_.erase(bundle->Name());
    Notify(bundle);
}

void AddressablesImpl::Notify(const BundlePtr& bundle) {
    // Moved out first: a waiter may release the bundle, which clears the list, or add to it, and
    // either would disturb the loop.
    auto waiters = std::move(bundle->waiters);
    bundle->waiters.clear();
    for (auto& waiter : waiters) waiter();
}

// Ready needs every bundle open, and one failure decides at once. With states Open, Opening,
// Failed the answer is Failed, although the second bundle was still pending.
AddressablesImpl::Readiness AddressablesImpl::CheckBundles(CatalogOperation& op, bool sync,
                                                           std::exception_ptr& error) {
    Readiness readiness = Readiness::Ready;
    for (const BundlePtr& bundle : op.bundles) {
        using State = BundleRecord::State;
        // A local bundle goes from Queued to Open or Failed within this call; one that needs a
        // download stays Queued. The next line finishes a bundle whose opening was already posted.
        if (sync && bundle->state == State::Queued) StartBundle(bundle, true);
        if (sync && bundle->state == State::Opening) OpenBundle(bundle, bundle->path);
        if (bundle->state == State::Failed) {
            error = bundle->error;
            return Readiness::Failed;
        }
        if (bundle->state == State::Open) continue;
        // A download needs frames, so a caller waiting for completion leaves
        // the operation running: it may be shared with a caller who waits
        // for it the ordinary way.
        readiness = Readiness::Pending;
        // Registers once per bundle. An operation waiting for two is woken by the first, finds the
        // second still pending and keeps its existing place there. The raw pointers are just
        // compared; op.bundles keeps the records alive.
        if (std::find(op.waitingOn.begin(), op.waitingOn.end(), bundle.get()) ==
            op.waitingOn.end()) {
            op.waitingOn.push_back(bundle.get());
            bundle->waiters.push_back([w = op.weak_from_this()] {
                if (auto waiting = w.lock()) waiting->Run(false);
            });
        }
    }
    return readiness;
}

void AddressablesImpl::UnloadAllBundles(bool unloadAllObjects) {
    // A load still under way keeps its bundles: it reads from them next.
    std::set<const BundleRecord*> needed;
    for (const auto& op : live_)
        if (!op->done)
            for (const auto& bundle : op->bundles) needed.insert(bundle.get());
    // Operations still hold the erased records and return their references later, when IsCurrent
    // finds them gone from the map. A new load gets a new record and opens the file again.
    std::erase_if(bundles_, [&](const auto& entry) {
        if (entry.second->state != BundleRecord::State::Open || needed.count(entry.second.get()))
            return false;
        entry.second->reader.reset();
        return true;
    });
    if (!unloadAllObjects) return;
    // The operations stay live with their references; just the objects go, and each handle must
    // still be released.
    for (const auto& op : live_)
        for (auto& obj : op->owned) DestroyLoaded(obj);
}

int32_t AddressablesImpl::OpenBundleCount() const {
    return static_cast<int32_t>(std::count_if(bundles_.begin(), bundles_.end(), [](const auto& e) {
        return e.second->state == BundleRecord::State::Open;
    }));
}

int32_t AddressablesImpl::BundleReferenceCount(const std::string& name) const {
    // Looks up without creating an entry. A bundle that is still queued, downloading or opening
    // also answers with its count.
    auto it = bundles_.find(name);
    return it == bundles_.end() ? 0 : it->second->refCount;
}

// ---------------------------------------------------------------- scenes

uint64_t AddressablesImpl::AddScene(Scene* scene, bool replacesOthers) {
    // A replacing load leaves no earlier scene to look up. Ids go on counting: with 4 and 5
    // registered, the next gets 6, so an old SceneInstance finds nothing and not someone else's
    // scene.
    if (replacesOthers) scenes_.clear();
    const uint64_t id = nextSceneId_++;
    scenes_[id] = scene;
    return id;
}

Scene* AddressablesImpl::SceneOf(uint64_t id) const {
    auto it = scenes_.find(id);
    return it == scenes_.end() ? nullptr : it->second;
}

Transform* AddressablesImpl::TemplateParent() {
    // Made on first use, and again if something destroyed it. The holder is inactive, so templates
    // under it are not active in the scene, and it survives scene changes because templates
    // outlive the scene they were loaded in.
    if (templateHolder_.IsNull()) {
        GameObject* holder = GameObject::Create("[AddressableTemplates]");
        holder->SetActive(false);
        SceneManager::DontDestroyOnLoad(holder);
        templateHolder_ = holder;
    }
    return templateHolder_->transform();
}

// ---------------------------------------------------------------- teardown

void AddressablesImpl::Shutdown() {
    // A copy, because each release removes entries from live_; it also keeps the operations alive
    // until the end.
    const auto tracked = live_;
    // Logged before anything is released, while the objects still have names. References within
    // internalRefs don't count: 1 against 1 stays silent, 2 against 1 is reported.
    for (const auto& op : tracked)
        if (op->logged && !op->destroyed && op->status == AsyncOperationStatus::Succeeded &&
            op->refCount > op->internalRefs)
            Debug::LogError(ResultText(*op) + " 需要释放");
    // Newest first, so an instance gives its template back before the
    // template itself is released.
    for (auto it = tracked.rbegin(); it != tracked.rend(); ++it) ReleaseAll(**it);
    live_.clear();
    shared_.clear();
    bundles_.clear();
    scenes_.clear();
    // Initialisation is not in live_, so the loop above missed it.
    if (init_) init_->destroyed = true;
    // Comes last, after the operations have released the templates parented to it.
    if (GameObject* holder = templateHolder_.Get()) Object::Destroy(holder);
}

}  // namespace Orvel::AddressableAssets
