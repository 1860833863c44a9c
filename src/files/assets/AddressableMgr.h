#pragma once
// The one place that decides where the catalog reads each bundle from: the
// package, the applied-patch folder, the developer override folder, an asset
// pack or a web copy. It is the catalog's address convertor, and its
// internal-id transform lets a patch replace the catalog's own settings and
// content catalogue.
//
//     co_await AddressableMgr::Instance()->InitializeAsync();   // first boot
//     co_await AddressableMgr::Instance()->ReInitialzie();      // re-entry
//
// Nothing but the catalog's runtime path is kept: every answer is asked of
// the file system, the folders, the packs and the web copies afresh, so a
// file placed there is found by the next bundle load. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Task.h"
#include "engine/addressables/IAddressConvertor.h"
#include "engine/addressables/ResourceLocation.h"

class AddressableMgr final : public Orvel::AddressableAssets::IAddressConvertor {
public:
    using AddressType = Orvel::AddressableAssets::AddressType;
    using ResourceLocation = Orvel::AddressableAssets::ResourceLocation;

    // The process's convertor, made on first use and never destroyed: the
    // catalog holds it by pointer.
    static const std::shared_ptr<AddressableMgr>& Instance();

    // Registers this convertor and the transform on the catalog, then
    // initialises the catalog; ends with the catalog's error when that fails.
    Orvel::Task<void> InitializeAsync();
    // UnInit, then InitializeAsync on the fresh catalog.
    Orvel::Task<void> ReInitialzie();
    // Closes every open bundle (keeping loaded objects), releases what the
    // catalog still tracks and replaces it by a fresh one, and empties the
    // path cache.
    void UnInit();

    // Local or Inner (address = a path or the internal id, no base path), or
    // AssetPack / Web (address = the bundle's logical name, base path = the
    // pack or the web base path). A logical name that would leave a folder
    // it is joined to throws std::invalid_argument.
    void GetAddress(const ResourceLocation& location, AddressType& addressType,
                    std::string& address, std::string& basePath) override;
    // AssetPack and Web only; every other kind does nothing and never calls
    // back. A pack download that fails on the platform's side calls back
    // with false.
    void Download(AddressType addressType, const std::string& basePath, const std::string& address,
                  std::function<void(bool)> callback) override;
    // Where Download put the bundle; nothing for any other kind.
    std::optional<std::string> GetLocalPath(AddressType addressType, const std::string& basePath,
                                            const std::string& address) override;

    const std::string& GetRuntimePath();
    // The package catalogue's pack of every listed name kept in a pack, in
    // order, duplicates kept; whether the pack is on the device is not asked.
    std::vector<std::string> GetAssetPackList(const std::vector<std::string>& files) const;
    // The override copy, else the applied-patch copy, of a bundle or of the
    // catalog's own files, when one exists; otherwise the internal id. A copy's
    // path is interned: the same text on every call until UnInit.
    const std::string& TransformInternalId(const ResourceLocation& location);

private:
    // The bundle's name in the file catalogue, built in nameBuilder_;
    // nothing when the location is not under the runtime path.
    const std::string* LogicalName(const std::string& internalId);
    // folder + "/" + name, interned, when that file exists.
    const std::string* ExistingCopy(const std::string& folder, const std::string& name);

    std::string RuntimePath;
    // Reused for every name and candidate path, so that resolving a bundle
    // again allocates nothing new.
    std::string nameBuilder_;
    std::string pathBuilder_;
};
