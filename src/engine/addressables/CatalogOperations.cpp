/*
 * Carries out catalog operations as steps that may be entered many times. The New functions only
 * fill in an operation; Run then advances it until it completes, fails, or has to wait for the
 * catalog, a bundle, another operation or a later frame. Asset, list and scene loads go through
 * RunOnBundles, and templates and scenes also load the assets they refer to through
 * ReferencedAssets before they are built. Progress lives in the operation's fields, so a repeated
 * Run must not redo a finished step. Released gives back what an operation holds on other
 * operations.
 */
#include "engine/addressables/CatalogOperations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "engine/ObjectTreeJson.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/addressables/AssetDecoder.h"

namespace Orvel::AddressableAssets {

// The size is taken by seeking to the end, so the limit is tested before memory is allocated. An
// empty file gives an empty vector; a failed open, an unknown size or a short read throws.
std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxSize) {
    // A folder opens as a stream too, one whose size reads as 2^63 - 1.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A missing path passes this test, because status reports through the error code instead of
    // throwing, and is then refused when the stream does not open.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw std::runtime_error("cannot read '" + path + "': not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + path + "'");
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) throw std::runtime_error("cannot read '" + path + "'");
    const auto size = static_cast<uint64_t>(end);
    if (size > maxSize) throw std::runtime_error("'" + path + "' is too large");
    in.seekg(0);
    std::vector<uint8_t> bytes(size);
    if (size && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        throw std::runtime_error("cannot read '" + path + "'");
    return bytes;
}

// Splits at the last '[' of a key that ends in ']'. For 'atlas[icon]' the length is 11 and open is
// 5, so the name takes 11 - 5 - 2 = 4 characters: 'atlas' and 'icon'. '[icon]' and 'atlas[]' come
// back whole with an empty name, the second because open + 2 = 7 exceeds the last index, 6. An
// empty key stops at the npos test, before back() is reached.
std::pair<std::string, std::string> SplitSubObjectKey(const std::string& key) {
    const size_t open = key.rfind('[');
    if (open == std::string::npos || open == 0 || key.back() != ']' || open + 2 > key.size() - 1)
        return {key, {}};
    return {key.substr(0, open), key.substr(open + 1, key.size() - open - 2)};
}

// The keys a and b give 'a', 'b'; an empty list gives an empty string.
std::string QuotedKeys(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& k : keys) out += (out.empty() ? "'" : ", '") + k + "'";
    return out;
}

namespace {

// The catalog's own data files are small; a bigger one is not ours.
constexpr uint64_t kMaxDataFileSize = 64ull << 20;

std::string ReadText(const std::string& path) {
    auto bytes = ReadFileBytes(path, kMaxDataFileSize);
    return {bytes.begin(), bytes.end()};
}

// Takes what follows the last '/' up to the first '.' after it, so 'Levels/Boss.v2.unity' gives
// 'Boss'. Without a slash, npos + 1 wraps to 0 and the whole key is searched; without a dot the
// name runs to the end.
std::string SceneNameOf(const std::string& key) {
    std::string name = key.substr(key.rfind('/') + 1);
    return name.substr(0, name.find('.'));
}

// The steps every operation that reads bundles shares: wait for the catalog,
// locate once, wait for the bundles, then `finish` (false: not done yet).
// Every failure goes to `fail`.
template <class Locate, class Finish, class FailWith>
void RunOnBundles(CatalogOperation& op, bool sync, Locate locate, Finish finish, FailWith fail) {
    if (op.Finished()) return;
    // Operations hold the catalog weakly. When it is gone the operation stays unsettled.
    auto impl = op.impl.lock();
    if (!impl) return;
    // Completing or failing runs callbacks that may release the operation, so it is kept alive
    // until this function returns.
    auto keep = op.shared_from_this();
    try {
        if (!impl->EnsureInitialized(op, sync)) return;
        // Called on every pass that gets this far. The callers guard it with a field of their own,
        // since locating again would acquire the bundles a second time.
        locate(*impl);
        std::exception_ptr error;
        switch (impl->CheckBundles(op, sync, error)) {
            case AddressablesImpl::Readiness::Pending:
                return;
            case AddressablesImpl::Readiness::Failed:
                fail(*impl, error);
                return;
            case AddressablesImpl::Readiness::Ready:
                break;
        }
        if (!finish(*impl)) return;
    } catch (const std::exception&) {
        fail(*impl, std::current_exception());
        return;
    }
    // Outside the try block, so an exception from a completed callback reaches the caller instead
    // of being treated as a failed load.
    op.Complete(AsyncOperationStatus::Succeeded);
}

class InitOperation final : public CatalogOperation {
public:
    // Loads wait on the initialisation even when its handles were released.
    void Run(bool) override {
        if (done) return;
        auto impl = this->impl.lock();
        if (!impl) return;
        try {
            // A locator that is already set is kept, and this operation hands out that same one.
            if (!impl->IsInitialized()) impl->SetLocator(LoadCatalog(*impl));
            result.locator = impl->Locator();
        } catch (const std::exception& e) {
            Fail(MakeError<OperationException>(
                std::string("the catalog could not be initialised: ") + e.what()));
            return;
        }
        Complete(AsyncOperationStatus::Succeeded);
    }

private:
    // Reads two files in order, because the settings name the catalog file. Both paths pass
    // through TransformInternalId first, so a redirected location applies to them as well.
    static std::shared_ptr<ContentCatalog> LoadCatalog(const AddressablesImpl& impl) {
        const std::string root = Addressables::RuntimePath();
        const ResourceLocation settings(root + "/settings.json", "AddressablesSettings",
                                        ResourceTypes::CatalogSettings);
        const std::string name =
            ContentCatalog::ParseSettings(ReadText(impl.TransformInternalId(settings)));
        const ResourceLocation catalog(root + "/" + name, ContentCatalog::kDefaultLocatorId,
                                       ResourceTypes::ContentCatalog);
        return ContentCatalog::Parse(ReadText(impl.TransformInternalId(catalog)), root);
    }
};

// Unlike ExceptionText, this gives 'unknown error' for a null pointer too, because its result is
// placed inside a longer message.
std::string MessageOf(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

// The assets that the fields of a template or scene refer to by address:
// ordinary loads, held by the file's operation from before the file is
// built until the operation is released.
class ReferencedAssets {
public:
    // Starts the loads at the first call. False while one of them runs (the
    // owner runs again when it ends); throws ProviderException when one
    // failed. `chain`: the templates whose references led here, refused
    // again so that references in a circle fail instead of loading forever.
    bool Ready(AddressablesImpl& impl, CatalogOperation& owner, bool sync,
               const std::vector<std::string>& addresses, const std::vector<std::string>& chain,
               const std::shared_ptr<ResourceLocation>& location);

    // Null for an address that was not loaded, failed, is still running or whose object has since
    // been destroyed; the result list holds objects weakly.
    Object* Find(std::string_view address) const {
        for (const auto& load : loads_)
            if (load.address == address && load.op->status == AsyncOperationStatus::Succeeded &&
                !load.op->result.objects.empty())
                return load.op->result.objects.front().Get();
        return nullptr;
    }
    // The returned function captures `this`, so it must not be used after the operation that
    // contains these references is gone.
    ObjectTreeJson::AssetLookup Lookup() const {
        return [this](std::string_view address) { return Find(address); };
    }

    // Undoes what Ready took for each load: one internal reference and one ordinary one. Loads
    // already destroyed are skipped, as their counts no longer matter, and clearing the list makes
    // a second call do nothing.
    void Release(AddressablesImpl& impl) {
        for (auto& load : loads_) {
            if (load.op->destroyed) continue;
            --load.op->internalRefs;
            impl.Release(*load.op);
        }
        loads_.clear();
    }

private:
    struct Load {
        std::string address;
        OperationPtr op;
        // Set once the owner's callback is attached, so repeated passes do not add another.
        bool waited = false;
    };
    std::vector<Load> loads_;
    bool started_ = false;
};

// Loads one asset, whose key may name a sub-object in brackets. Object templates take a longer
// path than other types: they are parsed, wait for the assets they refer to, and only then become
// an object.
class AssetOperation final : public CatalogOperation {
public:
    std::string key, type;
    std::shared_ptr<ResourceLocation> location;
    std::string subName;
    // Stays after the template object is built, because InstanceOperation builds every instance
    // from this tree and not by copying the object.
    std::shared_ptr<const ObjectTreeJson::Tree> tree;
    // Object templates: the templates whose references led to this load,
    // and the assets this one's fields refer to.
    std::vector<std::string> referrers;
    ReferencedAssets references;

    void Run(bool sync) override {
        RunOnBundles(
            *this, sync,
            [this](AddressablesImpl& impl) {
                if (!location) Locate(impl);
            },
            [this, sync](AddressablesImpl& impl) {
                // Only this branch can return false and be entered again; Decode finishes in one
                // pass.
                if (location->ResourceType() == ResourceTypes::GameObject)
                    return BuildTemplate(impl, sync);
                Decode(impl);
                return true;
            },
            [this](AddressablesImpl&, std::exception_ptr error) { Fail(std::move(error)); });
    }

    void Released(AddressablesImpl& impl) override {
        tree.reset();
        references.Release(impl);
    }

private:
    // Tries the part before the bracket first. If that finds nothing, the whole key is looked up,
    // so an address that really contains brackets still works. Among the candidates, the first one
    // that can provide the requested type wins.
    void Locate(AddressablesImpl& impl) {
        auto [address, sub] = SplitSubObjectKey(key);
        auto candidates = impl.Locate(address, {});
        if (sub.empty() || candidates.empty()) {
            sub.clear();
            candidates = impl.Locate(key, {});
        }
        for (const auto& c : candidates)
            if (AssetDecoder::Provides(c->ResourceType(), type, !sub.empty())) {
                location = c;
                break;
            }
        if (!location)
            throw InvalidKeyException("no asset answers the key '" + key + "'" +
                                      (type.empty() ? "" : " as " + type));
        subName = sub;
        // The order of the dependencies is kept, because later steps read the entry from
        // bundles.front(): the first dependency has to be the bundle that contains the asset.
        for (const auto& dep : location->Dependencies()) bundles.push_back(impl.AcquireBundle(dep));
    }

    [[noreturn]] void CannotLoad(const std::string& what) const {
        throw ProviderException(
            "cannot load '" + key + "' from bundle '" + bundles.front()->Name() + "': " + what,
            location);
    }

    // Parsed at once, built once the assets it refers to are loaded.
    bool BuildTemplate(AddressablesImpl& impl, bool sync) {
        try {
            // The parsed tree survives passes that end waiting for references, so the entry is
            // read once.
            if (!tree)
                tree = AssetDecoder::ReadTemplate(*bundles.front()->reader, location->InternalId());
        } catch (const std::invalid_argument& e) {
            CannotLoad(e.what());
        }
        // The chain ends with this key, which lets Ready name the referring template in its
        // messages and refuse a template that refers to itself.
        std::vector<std::string> chain = referrers;
        chain.push_back(key);
        if (!references.Ready(impl, *this, sync, tree->assetAddresses(), chain, location))
            return false;
        try {
            // Built under the catalog's template parent, with the referenced assets already loaded
            // so that the lookup can fill the fields.
            GameObject* root = ObjectTreeJson::Instantiate(*tree, impl.TemplateParent(), false,
                                                           references.Lookup());
            result.objects = {Ref<Object>(root)};
            owned = {Ref<Object>(root)};
        } catch (const std::invalid_argument& e) {
            CannotLoad(e.what());
        }
        return true;
    }

    void Decode(AddressablesImpl& impl) {
        const BundlePtr& bundle = bundles.front();
        try {
            DecodedAsset asset = AssetDecoder::Decode(*bundle->reader, location->InternalId(),
                                                      location->ResourceType(), type, subName,
                                                      impl.TemplateParent());
            // `result` is the one object the caller sees, while `owned` also covers objects made
            // along the way, which must go when the load is released.
            result.objects = {Ref<Object>(asset.result)};
            owned = std::move(asset.owned);
            tree = std::move(asset.tree);
        } catch (const std::invalid_argument& e) {
            throw ProviderException(
                "cannot load '" + key + "' from bundle '" + bundle->Name() + "': " + e.what(),
                location);
        }
    }
};

// If A refers to B and B to A, A starts B with the chain {A}. B then checks its own references
// against {A, B}, finds A and throws, so neither waits for the other.
bool ReferencedAssets::Ready(AddressablesImpl& impl, CatalogOperation& owner, bool sync,
                             const std::vector<std::string>& addresses,
                             const std::vector<std::string>& chain,
                             const std::shared_ptr<ResourceLocation>& location) {
    // Set before the loop, so a later pass goes straight to waiting. If the loop throws halfway,
    // the loads already started stay in loads_ for Release to give back.
    if (!std::exchange(started_, true)) {
        for (const auto& address : addresses) {
            if (std::find(chain.begin(), chain.end(), address) != chain.end())
                throw ProviderException(
                    "'" + chain.back() + "' refers to '" + address + "', which refers back to it",
                    location);
            OperationPtr op = impl.LoadAsset(address, {});
            ++op->internalRefs;
            // LoadAsset may return an operation that is already shared, and one that has a chain
            // keeps it.
            if (auto* asset = dynamic_cast<AssetOperation*>(op.get());
                asset && asset->referrers.empty())
                asset->referrers = chain;
            loads_.push_back({address, std::move(op)});
        }
    }
    // All loads were started above, so waiting for them one after another does not delay the later
    // ones. The pass stops at the first that is unfinished, and its completion runs the owner
    // again, which then moves past it.
    for (auto& load : loads_) {
        // This may return with the load still running when a download is needed; the callback
        // below then takes over.
        if (sync && !load.op->done) load.op->WaitForCompletion();
        if (!load.op->done) {
            if (!std::exchange(load.waited, true))
                load.op->AddCompleted([w = owner.weak_from_this()] {
                    if (auto op = w.lock()) op->Run(false);
                });
            return false;
        }
        if (load.op->status != AsyncOperationStatus::Succeeded)
            throw ProviderException("'" + chain.back() + "' refers to '" + load.address +
                                        "', which did not load: " + MessageOf(load.op->exception),
                                    location);
    }
    return true;
}

// Loads every asset that a set of keys selects, as one operation with one result list. Objects
// appear in the order in which the locations were found.
class ListOperation final : public CatalogOperation {
public:
    std::vector<std::string> keys;
    std::string type;
    std::function<void(Object*)> callback;
    MergeMode mode = MergeMode::Union;
    bool releaseDependenciesOnFailure = true;
    std::vector<std::shared_ptr<ResourceLocation>> locations;
    bool located = false;

    void Run(bool sync) override {
        RunOnBundles(
            *this, sync, [this](AddressablesImpl& impl) { if (!located) Locate(impl); },
            [this](AddressablesImpl& impl) {
                DecodeAll(impl);
                return true;
            },
            [this](AddressablesImpl& impl, std::exception_ptr error) { Failed(impl, std::move(error)); });
    }

private:
    // An empty result is no error here, since another key may still answer; Locate decides once
    // all keys are merged.
    std::vector<std::shared_ptr<ResourceLocation>> LocationsOf(AddressablesImpl& impl,
                                                               const std::string& key) const {
        std::vector<std::shared_ptr<ResourceLocation>> found;
        for (auto& c : impl.Locate(key, {}))
            if (AssetDecoder::Provides(c->ResourceType(), type, false)) found.push_back(c);
        return found;
    }

    void Locate(AddressablesImpl& impl) {
        // A flag is needed because, unlike a single location, the list itself does not tell a
        // first pass from a later one.
        located = true;
        // With key 1 finding {A, B} and key 2 finding {B, C}, Union gives A, B, C, Intersection
        // gives B, and UseFirst gives A, B without looking up key 2.
        for (size_t i = 0; i < keys.size(); ++i) {
            auto found = LocationsOf(impl, keys[i]);
            if (mode == MergeMode::UseFirst) {
                if (found.empty()) continue;
                locations = std::move(found);
                break;
            }
            // The first key fills the list through the code below and later keys only remove from
            // it, so one key that finds nothing empties the intersection. Locations are compared
            // by pointer.
            if (mode == MergeMode::Intersection && i > 0) {
                std::erase_if(locations, [&](const auto& l) {
                    return std::find(found.begin(), found.end(), l) == found.end();
                });
                continue;
            }
            for (auto& l : found)
                if (std::find(locations.begin(), locations.end(), l) == locations.end())
                    locations.push_back(l);
        }
        if (locations.empty())
            throw InvalidKeyException("no asset answers the keys " + QuotedKeys(keys) +
                                      (type.empty() ? "" : " as " + type));
        // Assets often share bundles, so each distinct dependency is acquired once and the release
        // of `bundles` stays balanced.
        std::set<ResourceLocation*> seen;
        for (const auto& l : locations)
            for (const auto& dep : l->Dependencies())
                if (seen.insert(dep.get()).second) bundles.push_back(impl.AcquireBundle(dep));
    }

    // Relies on Locate having acquired a bundle for every dependency of the location; the search
    // result is dereferenced without a check for the end. The first dependency is the bundle that
    // contains the asset.
    const BundleRecord& BundleOf(const ResourceLocation& location) const {
        const auto& own = location.Dependencies().front();
        return **std::find_if(bundles.begin(), bundles.end(),
                              [&](const BundlePtr& b) { return b->location == own; });
    }

    void DecodeAll(AddressablesImpl& impl) {
        for (const auto& l : locations) {
            const BundleRecord& bundle = BundleOf(*l);
            try {
                DecodedAsset asset =
                    AssetDecoder::Decode(*bundle.reader, l->InternalId(), l->ResourceType(), type,
                                         {}, impl.TemplateParent());
                result.objects.emplace_back(asset.result);
                owned.insert(owned.end(), asset.owned.begin(), asset.owned.end());
            } catch (const std::invalid_argument& e) {
                throw ProviderException("cannot load '" + l->PrimaryKey() + "' from bundle '" +
                                            bundle.Name() + "': " + e.what(),
                                        l);
            }
        }
        // Runs after the last asset is decoded, so a list that fails to decode never reaches the
        // callback. A std::exception thrown by the callback itself fails the operation.
        if (callback)
            for (const auto& obj : result.objects) callback(obj.Get());
    }

    // The result is emptied in either case, so a failed list shows no partial assets. With the
    // flag off, the objects decoded so far and the bundles stay with the operation; with it on,
    // the objects are destroyed before their bundles are released.
    void Failed(AddressablesImpl& impl, std::exception_ptr error) {
        result.objects.clear();
        if (releaseDependenciesOnFailure) {
            for (auto& obj : owned) DestroyLoaded(obj);
            owned.clear();
            for (auto& b : bundles) impl.ReleaseBundle(b);
            bundles.clear();
        }
        Fail(std::move(error));
    }
};

// Makes one instance of an object template. The template's load is held until this operation is
// released, because the fields of the instance refer to assets which that load keeps.
class InstanceOperation final : public CatalogOperation {
public:
    std::string key;
    OperationPtr templ;
    Ref<Transform> parent;
    // Tells a parent that was never given from one destroyed while the template was loading; the
    // reference reads null in both cases.
    bool hasParent = false;
    bool worldSpace = false;
    bool waiting = false;

    void Run(bool sync) override {
        if (Finished()) return;
        auto keep = shared_from_this();
        if (sync) templ->WaitForCompletion();
        if (!templ->done) {
            if (!std::exchange(waiting, true))
                templ->AddCompleted([w = weak_from_this()] {
                    if (auto op = w.lock()) op->Run(false);
                });
            return;
        }
        if (templ->status != AsyncOperationStatus::Succeeded) {
            // Passes the template's own exception on, so the caller sees why the asset did not
            // load.
            Fail(templ->exception);
            return;
        }
        try {
            if (hasParent && parent.IsNull())
                throw OperationException("cannot instantiate '" + key +
                                         "': the parent was destroyed");
            // The cast is unchecked: templ must come from NewAssetOperation, and its tree must
            // have been read.
            const auto& source = static_cast<const AssetOperation&>(*templ);
            GameObject* instance = ObjectTreeJson::Instantiate(
                *source.tree, parent.Get(), worldSpace, source.references.Lookup());
            owned = {Ref<Object>(instance)};
            result.objects = {Ref<Object>(instance)};
        } catch (const std::exception&) {
            Fail(std::current_exception());
            return;
        }
        Complete(AsyncOperationStatus::Succeeded);
    }

    // Gives back the template in the same order as ReferencedAssets: the internal count first,
    // then the reference.
    void Released(AddressablesImpl& impl) override {
        if (!templ || templ->destroyed) return;
        --templ->internalRefs;
        impl.Release(*templ);
    }
};

// Loads a scene in one of two ways. Additive scenes are built within a single pass once their
// assets are there, while a Single load goes through SceneManager and is polled on later frames.
class SceneOperation final : public CatalogOperation {
public:
    std::string key;
    LoadSceneMode mode = LoadSceneMode::Single;
    std::shared_ptr<ResourceLocation> location;
    std::optional<AsyncOperation> loading;
    // Filled by the scene builder, which runs inside the engine's load, and read once that load is
    // done.
    std::string buildError;
    std::shared_ptr<const ObjectTreeJson::Tree> tree;
    ReferencedAssets references;

    void Released(AddressablesImpl& impl) override { references.Release(impl); }

    // Scene loads need frames: WaitForCompletion leaves them running.
    void WaitForCompletion() override {}

    // Passes false for `sync` whatever the caller asked, so neither bundles nor referenced assets
    // are completed on the spot.
    void Run(bool) override {
        RunOnBundles(
            *this, false, [this](AddressablesImpl& impl) { if (!location) Locate(impl); },
            [this](AddressablesImpl& impl) { return Loaded(impl); },
            [this](AddressablesImpl&, std::exception_ptr error) { Fail(std::move(error)); });
    }

private:
    void Locate(AddressablesImpl& impl) {
        for (const auto& c : impl.Locate(key, ResourceTypes::Scene)) {
            location = c;
            break;
        }
        if (!location) throw InvalidKeyException("no scene answers the key '" + key + "'");
        for (const auto& dep : location->Dependencies()) bundles.push_back(impl.AcquireBundle(dep));
    }

    // Reading and parsing are separate steps with separate messages: 'cannot load' points to the
    // bundle entry, 'cannot build' to the JSON inside it. No template parent is needed, as
    // decoding a scene is used only for its text.
    std::shared_ptr<const ObjectTreeJson::Tree> SceneTree() const {
        const auto& bundle = *bundles.front();
        std::string json;
        try {
            json = AssetDecoder::Decode(*bundle.reader, location->InternalId(),
                                        ResourceTypes::Scene, {}, {}, nullptr)
                       .sceneJson;
        } catch (const std::invalid_argument& e) {
            throw ProviderException(
                "cannot load scene '" + key + "' from bundle '" + bundle.Name() + "': " + e.what(),
                location);
        }
        try {
            return ObjectTreeJson::ParseScene(json);
        } catch (const std::invalid_argument& e) {
            throw ProviderException("cannot build scene '" + key + "': " + e.what(), location);
        }
    }

    // True once the scene is there; polls the engine's load frame by frame.
    // The assets its fields refer to load first.
    bool Loaded(AddressablesImpl& impl) {
        if (!tree) tree = SceneTree();
        // The chain holds just the scene's key, which serves as the referrer in messages and as
        // the start of the chain for the templates it uses.
        if (!references.Ready(impl, *this, false, tree->assetAddresses(), {key}, location))
            return false;
        if (mode == LoadSceneMode::Additive) {
            Scene& scene = AdditiveScene(impl);
            try {
                ObjectTreeJson::BuildScene(*tree, scene, references.Lookup());
            } catch (const std::invalid_argument& e) {
                throw ProviderException("cannot build scene '" + key + "': " + e.what(), location);
            }
            Settle(impl, scene, false);
            return true;
        }
        if (!loading) {
            // The builder can run after this operation is gone, so it holds the operation weakly
            // and the tree strongly. In that case the scene is still built, but with an empty
            // lookup. A build failure is stored instead of thrown through SceneManager.
            SceneManager::RegisterSceneBuilder(key, [w = weak_from_this(),
                                                     tree = tree](Scene& scene) {
                auto op = std::static_pointer_cast<SceneOperation>(w.lock());
                try {
                    ObjectTreeJson::BuildScene(
                        *tree, scene, op ? op->references.Lookup() : ObjectTreeJson::AssetLookup());
                } catch (const std::invalid_argument& e) {
                    if (op) op->buildError = e.what();
                }
            });
            loading = SceneManager::LoadSceneAsync(key);
        }
        // Asks for another pass on a later frame; the next one finds `loading` set and only checks
        // it again.
        if (!loading->isDone()) {
            RunLater();
            return false;
        }
        // Both errors are tested before Settle, so a scene that failed is not registered with the
        // catalog.
        if (!loading->error().empty())
            throw ProviderException("cannot load scene '" + key + "': " + loading->error(),
                                    location);
        if (!buildError.empty())
            throw ProviderException("cannot build scene '" + key + "': " + buildError, location);
        Settle(impl, SceneManager::GetActiveScene(), true);
        return true;
    }

    // The first loaded scene with the same name decides: it is reused if it has no root objects
    // and no live load claims it, and otherwise the load is refused. With no such scene a new one
    // is created.
    Scene& AdditiveScene(AddressablesImpl& impl) {
        const std::string name = SceneNameOf(key);
        for (Scene* s : SceneManager::GetLoadedScenes()) {
            if (s->name() != name) continue;
            // An earlier unload leaves its emptied scene behind; it is reused.
            const bool ours =
                std::any_of(impl.Live().begin(), impl.Live().end(), [&](const OperationPtr& op) {
                    auto* sceneOp = dynamic_cast<SceneOperation*>(op.get());
                    return sceneOp && impl.SceneOf(sceneOp->sceneId) == s;
                });
            if (s->rootCount() == 0 && !ours) return *s;
            throw OperationException("cannot load scene '" + key + "': a scene named '" + name +
                                     "' is already loaded");
        }
        return SceneManager::CreateScene(name);
    }

    // The id is stored in the operation as well as in the result, because UnloadOperation and
    // AdditiveScene find the scene through sceneId.
    void Settle(AddressablesImpl& impl, Scene& scene, bool replacesOthers) {
        sceneId = impl.AddScene(&scene, replacesOthers);
        result.scene = AddressablesImpl::MakeSceneInstance(&scene, sceneId);
    }
};

// Unloads a scene: its objects are destroyed at the end of this frame, and
// the operation completes in the next one.
class UnloadOperation final : public CatalogOperation {
public:
    uint64_t target = 0;  // the scene, when no load is known
    OperationPtr load;    // the scene load, when known
    bool autoRelease = true;
    bool started = false;
    bool waiting = false;

    void Run(bool) override {
        if (Finished()) return;
        auto impl = this->impl.lock();
        if (!impl) return;
        auto keep = shared_from_this();
        // A scene cannot be unloaded while it is still loading, so the unload waits for the load
        // to settle, whether it succeeds or fails.
        if (load && !load->Finished()) {
            if (!std::exchange(waiting, true))
                load->AddCompleted([w = weak_from_this()] {
                    if (auto op = w.lock()) op->Run(false);
                });
            return;
        }
        if (!started) {
            started = true;
            // The id exists only once the load has succeeded, so the target given at creation is
            // replaced here. After a failed load it stays as it was.
            if (load && load->status == AsyncOperationStatus::Succeeded) target = load->sceneId;
            if (Scene* scene = impl->SceneOf(target)) {
                const auto roots = scene->GetRootGameObjects();
                for (GameObject* root : roots) Object::Destroy(root);
            }
            // The catalog forgets the scene in this pass, and the operation completes in the next,
            // when the destroyed objects are gone.
            impl->RemoveScene(target);
            RunLater();
            return;
        }
        // Callbacks run before the release below, so they still see a valid handle. They may also
        // release either operation themselves, which is why `destroyed` is tested each time.
        Complete(AsyncOperationStatus::Succeeded);
        if (!autoRelease) return;
        if (load && !load->destroyed) impl->ReleaseAll(*load);
        if (!destroyed) impl->ReleaseAll(*this);
    }
};

}  // namespace

OperationPtr NewInitOperation() {
    return std::make_shared<InitOperation>();
}

OperationPtr NewAssetOperation(std::string key, std::string type) {
    auto op = std::make_shared<AssetOperation>();
    op->key = std::move(key);
    op->type = std::move(type);
    return op;
}

OperationPtr NewListOperation(std::vector<std::string> keys, std::string type,
                              std::function<void(Object*)> callback, MergeMode mode,
                              bool releaseDependenciesOnFailure) {
    auto op = std::make_shared<ListOperation>();
    op->keys = std::move(keys);
    op->type = std::move(type);
    op->callback = std::move(callback);
    op->mode = mode;
    op->releaseDependenciesOnFailure = releaseDependenciesOnFailure;
    return op;
}

// Raises only the internal count. The ordinary reference that Released gives back must already
// have been taken by the caller, and templ must not be null.
OperationPtr NewInstanceOperation(std::string key, OperationPtr templ, Transform* parent,
                                  bool worldSpace, bool track) {
    auto op = std::make_shared<InstanceOperation>();
    op->key = std::move(key);
    op->templ = std::move(templ);
    ++op->templ->internalRefs;
    op->parent = parent;
    op->hasParent = parent != nullptr;
    op->worldSpace = worldSpace;
    op->trackedInstance = track;
    return op;
}

OperationPtr NewSceneOperation(std::string key, LoadSceneMode mode) {
    auto op = std::make_shared<SceneOperation>();
    op->key = std::move(key);
    op->mode = mode;
    return op;
}

OperationPtr NewUnloadOperation(uint64_t sceneId, OperationPtr load, bool autoRelease) {
    auto op = std::make_shared<UnloadOperation>();
    op->logged = false;
    op->target = sceneId;
    op->load = std::move(load);
    op->autoRelease = autoRelease;
    return op;
}

// Lets code outside this file recognise a scene load, since the class itself is local to it.
bool IsSceneLoad(const CatalogOperation& op) {
    return dynamic_cast<const SceneOperation*>(&op) != nullptr;
}

}  // namespace Orvel::AddressableAssets
