/*
 * Tells the asset catalog where a bundle or data file is: at its built-in address, in a local
 * copy, or in a pack or web download still to be made. InitializeAsync installs this object as
 * address convertor and id transform before the catalog starts. GetAddress and TransformInternalId
 * then turn an internal id into a logical name and look for copies of it. Download and
 * GetLocalPath take the kind, base and name that GetAddress answered. Names and paths are built in
 * two member strings, so calls on one instance must not run at the same time.
 */
#include "files/assets/AddressableMgr.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "core/AppPath.h"
#include "core/Singleton.h"
#include "engine/addressables/Addressables.h"
#include "files/DynamicStringCachingManager.h"
#include "files/FileSystem.h"
#include "files/FileUtils.h"
#include "files/assets/AssetPackMgr.h"
#include "files/assets/WebAssetMgr.h"
#include "files/dev/RemoteDebugUtils.h"
#include "native/PackageReader.h"

namespace {

using Orvel::AddressableAssets::Addressables;
using Orvel::AddressableAssets::AddressType;
using Orvel::AddressableAssets::ResourceLocation;
using PathType = FileDatabase::PathType;
using Entry = FileDatabase::Entry;

// Bundles and the catalog's own data files may be replaced by copies;
// nothing else the catalog reads is a file of ours.
bool Qualifies(const ResourceLocation& location) {
    const std::string& type = location.ResourceType();
    return location.Data() != nullptr ||
           type == Orvel::AddressableAssets::ResourceTypes::CatalogSettings ||
           type == Orvel::AddressableAssets::ResourceTypes::ContentCatalog;
}

// Logical names come from downloaded catalogues: joined to a folder, one
// must never reach outside it.
bool StaysInFolder(const std::string& name) {
    return Native::PackageReader::IsAcceptableName(name);
}

void Join(std::string& out, const std::string& folder, const std::string& name) {
    if (!StaysInFolder(name))
        throw std::invalid_argument("invalid bundle name \"" + name + "\": it leaves its folder");
    // name must not be the same string as out, which is overwritten before name is read. That is
    // why logical names and paths have separate builders.
    out.assign(folder).append("/").append(name);
}

// The convertor's three outputs.
struct Answer {
    // These refer to the caller's own variables, so a copied Answer still writes to the same
    // place. Each method sets all three, leaving nothing of an earlier answer behind.
    AddressType& type;
    std::string& address;
    std::string& basePath;

    void Inner(const std::string& internalId) {
        type = AddressType::Inner;
        address = internalId;
        basePath.clear();
    }
    void Local(const std::string& path) {
        type = AddressType::Local;
        address = path;
        basePath.clear();
    }
    // Here address is the logical name, not a path, and basePath says where it comes from: the
    // pack's name or the web base.
    void Remote(AddressType kind, const std::string& name, const std::string& base) {
        type = kind;
        address = name;
        basePath = base;
    }
};

// Picks the answer for one catalogue entry. A branch that finds nothing returns without touching
// the answer, so the caller must have set a default first. It keeps references to the name and the
// path buffer and must not outlive them.
class Decision {
public:
    Decision(const std::string& name, Answer answer, std::string& path)
        : name_(name), answer_(answer), path_(path) {}

    // entry must not be null.
    void Decide(const Framework::FileSystem& fs, const Entry& entry) {
        switch (entry->PathType) {
            case PathType::RemoteDebug:
                return FromOverride();
            case PathType::BaseContent:
            case PathType::AssetPack:
                return FromPatchOrPack(fs, entry);
            case PathType::Web:
                return FromWeb(entry->BasePathWeb);
            case PathType::Mix:
                return FromWebOrIdenticalPack(fs, entry);
            default:
                return;
        }
    }

private:
    // The override folder is anyone's who can write the data folder: its
    // copies count only while the host allows overrides.
    void FromOverride() {
        if (!RemoteDebugUtils::IsOverrideAllowed()) return;
        if (HasCopyIn(RemoteDebugUtils::RemoteDebugPath())) answer_.Local(path_);
    }

    void FromPatchOrPack(const Framework::FileSystem& fs, const Entry& entry) {
        // A copy in the persistent folder wins over the pack, whether or not that pack has been
        // downloaded.
        if (HasCopyIn(AppPath::updatePersistentDataPath())) return answer_.Local(path_);
        const Entry builtIn = fs.GetBuiltInFileDescription(entry);
        // Without a pack entry in the built-in catalogue the default answer stands, so the file
        // loads from its built-in address.
        if (!builtIn || builtIn->PathType != PathType::AssetPack) return;
        const std::string& pack = builtIn->BasePathAssetPack;
        if (!Packs().IsAssetPackDownloaded(pack))
            return answer_.Remote(AddressType::AssetPack, name_, pack);
        answer_.Local(InPack(pack));
    }

    void FromWeb(const std::string& webBase) {
        if (HasWebCopy(webBase)) return answer_.Local(path_);
        answer_.Remote(AddressType::Web, name_, webBase);
    }

    // A pack copy serves only when it is the very file the working
    // catalogue lists.
    void FromWebOrIdenticalPack(const Framework::FileSystem& fs, const Entry& entry) {
        if (HasWebCopy(entry->BasePathWeb)) return answer_.Local(path_);
        const Entry builtIn = fs.GetBuiltInFileDescription(entry);
        // Both hash and size must match. If the working catalogue lists 1200 bytes and the
        // built-in one 1000, the pack holds another version and the web answer below is given.
        if (builtIn && builtIn->MD5 == entry->MD5 && builtIn->Size == entry->Size &&
            Packs().IsAssetPackDownloaded(builtIn->BasePathAssetPack))
            return answer_.Local(InPack(builtIn->BasePathAssetPack));
        answer_.Remote(AddressType::Web, name_, entry->BasePathWeb);
    }

    // Leaves the joined path in path_ even when no file is there, so callers may use path_ only
    // after a true result. An unacceptable name throws from Join.
    bool HasCopyIn(const std::string& folder) {
        Join(path_, folder, name_);
        return Framework::FileUtils::IsFileExists(path_);
    }
    bool HasWebCopy(const std::string& webBase) {
        // path_ is passed along to receive the copy's path, which the callers then give as the
        // local answer.
        return WebAssetMgr::Instance()->IsWebAssetDownloaded(webBase, name_, path_);
    }
    const std::string& InPack(const std::string& pack) {
        Join(path_, Packs().GetAssetPackPath(pack), name_);
        return path_;
    }
    static AssetPackMgr& Packs() { return *AssetPackMgr::Instance(); }

    const std::string& name_;
    Answer answer_;
    std::string& path_;
};

// Calls back with false when the platform fails the download, so that the
// bundle load waiting for it fails instead of waiting for ever.
Orvel::Task<void> DownloadPack(std::string pack, std::function<void(bool)> callback) {
    // The flag is shared because end is moved into the download, while this coroutine must still
    // know afterwards whether it ran.
    auto ended = std::make_shared<bool>(false);
    auto end = [ended, callback](bool ok) {
        *ended = true;
        if (callback) callback(ok);
    };
    bool failed = false;
    try {
        auto download = AssetPackMgr::Instance()->DownloadAssetPack(pack, std::move(end));
        co_await download;
    } catch (const std::exception&) {
        failed = true;  // the download has logged it
    }
    // Reports the failure only if end has not already done so, so a download that calls back and
    // then throws does not call the callback twice.
    if (failed && !*ended && callback) callback(false);
}

Framework::DynamicStringCaching& PathCache() {
    return Singleton<Framework::DynamicStringCachingManager>::Instance()
        ->ResourceLocationPathCaching();
}

}  // namespace

const std::shared_ptr<AddressableMgr>& AddressableMgr::Instance() {
    static const std::shared_ptr<AddressableMgr> instance = std::make_shared<AddressableMgr>();
    return instance;
}

Orvel::Task<void> AddressableMgr::InitializeAsync() {
    // Installed before the catalog starts, so that its own settings and catalog files can already
    // be replaced by copies. Both hooks hold a bare pointer to this object, which must therefore
    // outlive them.
    Addressables::SetAddressConvertor(this);
    // Added after what is installed: the catalog uses the last answer.
    Addressables::SetInternalIdTransformFunc([previous = Addressables::InternalIdTransformFunc(),
                                              this](const ResourceLocation& location) {
        if (previous) previous(location);
        return std::string(TransformInternalId(location));
    });
    const auto init = Addressables::InitializeAsync();
    co_await init;
    // Status and exception are read before Release, after which the handle may no longer be used.
    const bool ok = init.Status() == Orvel::AddressableAssets::AsyncOperationStatus::Succeeded;
    std::exception_ptr failure = init.OperationException();
    Addressables::Release(init);
    if (ok) co_return;
    // A failure that carries no exception still has to reach the awaiting caller as one.
    if (!failure)
        failure = std::make_exception_ptr(
            std::runtime_error("the asset catalog could not be initialised"));
    std::rethrow_exception(failure);
}

Orvel::Task<void> AddressableMgr::ReInitialzie() {
    UnInit();
    auto init = InitializeAsync();
    co_await init;
}

void AddressableMgr::UnInit() {
    Orvel::AssetBundle::UnloadAllAssetBundles(false);
    Orvel::AddressableAssets::AddressableUninitialize::Uninitialize();
    // Ends the life of the paths ExistingCopy handed out, so a reference returned by
    // TransformInternalId must not be kept across this call. The installed transform copies its
    // text at once.
    PathCache().Clear();
    // The fresh catalog's path is read again when next needed.
    RuntimePath.clear();
}

void AddressableMgr::GetAddress(const ResourceLocation& location, AddressType& addressType,
                                std::string& address, std::string& basePath) {
    Answer answer{addressType, address, basePath};
    // The default comes first: each early return below, and each undecided case in Decision,
    // leaves the built-in address standing.
    answer.Inner(location.InternalId());
    if (!Qualifies(location)) return;
    const std::string* name = LogicalName(location.InternalId());
    if (!name) return;
    const auto fs = Singleton<Framework::FileSystem>::Instance();
    const Entry entry = fs->GetFileDescription(*name);
    if (!entry) return;
    Decision(*name, answer, pathBuilder_).Decide(*fs, entry);
}

// For a pack, basePath names the whole pack to fetch and address is not used. Inner and Local
// addresses need no download: the call then does nothing and does not invoke the callback.
void AddressableMgr::Download(AddressType addressType, const std::string& basePath,
                              const std::string& address, std::function<void(bool)> callback) {
    switch (addressType) {
        case AddressType::Web:
            return WebAssetMgr::Instance()->DownloadWithBasePath(basePath, address,
                                                                 std::move(callback));
        case AddressType::AssetPack:
            // The task is dropped, so the outcome reaches the caller through the callback alone.
            DownloadPack(basePath, std::move(callback));
            return;
        default:
            return;
    }
}

// Gives the place where a downloaded file belongs; for a pack it does not check that the file
// exists. Kinds that are not downloaded give nullopt.
std::optional<std::string> AddressableMgr::GetLocalPath(AddressType addressType,
                                                        const std::string& basePath,
                                                        const std::string& address) {
    std::string path;
    switch (addressType) {
        case AddressType::Web:
            return WebAssetMgr::Instance()->GetWebLocalPath(basePath, address);
        case AddressType::AssetPack:
            Join(path, AssetPackMgr::Instance()->GetAssetPackPath(basePath), address);
            return path;
        default:
            return std::nullopt;
    }
}

const std::string& AddressableMgr::GetRuntimePath() {
    // An empty string means "not read yet", which is how UnInit forces a new read.
    if (RuntimePath.empty()) RuntimePath = Addressables::RuntimePath();
    return RuntimePath;
}

// Lists packs in the order of the files and keeps duplicates: two files from one pack name it
// twice. Files unknown to the catalogue, or coming from the web or an override, add nothing.
std::vector<std::string> AddressableMgr::GetAssetPackList(
    const std::vector<std::string>& files) const {
    const auto fs = Singleton<Framework::FileSystem>::Instance();
    std::vector<std::string> packs;
    for (const std::string& file : files) {
        const Entry entry = fs->GetFileDescription(file);
        if (!entry) continue;
        if (entry->PathType != PathType::BaseContent && entry->PathType != PathType::AssetPack)
            continue;
        const Entry builtIn = fs->GetBuiltInFileDescription(entry);
        if (builtIn && builtIn->PathType == PathType::AssetPack)
            packs.push_back(builtIn->BasePathAssetPack);
    }
    return packs;
}

// Swaps an internal id for the path of a copy on disk, the override folder before the persistent
// one. Unlike GetAddress it does not consult the file catalogue: the presence of the file decides.
// The result refers to the location's own id or to cached text.
const std::string& AddressableMgr::TransformInternalId(const ResourceLocation& location) {
    const std::string& internalId = location.InternalId();
    if (!Qualifies(location)) return internalId;
    const std::string* name = LogicalName(internalId);
    // A name that would leave the folders is never looked for in them.
    if (!name || !StaysInFolder(*name)) return internalId;
    if (RemoteDebugUtils::IsOverrideAllowed())
        if (const std::string* copy = ExistingCopy(RemoteDebugUtils::RemoteDebugPath(), *name))
            return *copy;
    if (const std::string* copy = ExistingCopy(AppPath::updatePersistentDataPath(), *name))
        return *copy;
    return internalId;
}

// Replaces the runtime path at the front with "aa": with runtime path "/app/aa", the id
// "/app/aa/x.bundle" becomes "aa/x.bundle". Ids elsewhere give null. The result points into
// nameBuilder_ and holds until the next call.
const std::string* AddressableMgr::LogicalName(const std::string& internalId) {
    const std::string& runtimePath = GetRuntimePath();
    if (!internalId.starts_with(runtimePath)) return nullptr;
    nameBuilder_.assign("aa").append(internalId, runtimePath.size());
    return &nameBuilder_;
}

// Returns cached text rather than pathBuilder_, which the next lookup overwrites. The name is
// joined unchecked here, so callers must test it with StaysInFolder first.
const std::string* AddressableMgr::ExistingCopy(const std::string& folder,
                                                const std::string& name) {
    pathBuilder_.assign(folder).append("/").append(name);
    // The cache holds the text until UnInit empties it.
    const auto path = PathCache().GetOrNew(pathBuilder_);
    return Framework::FileUtils::IsFileExists(*path) ? path.get() : nullptr;
}
