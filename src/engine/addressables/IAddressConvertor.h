#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/addressables/ResourceLocation.h"

namespace Orvel::AddressableAssets {

// The hook the bundle loader consults before it opens any bundle. Called on
// the main thread only.
class IAddressConvertor {
public:
    virtual ~IAddressConvertor() = default;

    // Where the bundle of `location` is read from. Called once per bundle
    // load. An exception fails that bundle load with the exception.
    virtual void GetAddress(const ResourceLocation& location, AddressType& addressType,
                            std::string& address, std::string& basePath) = 0;
    // Brings the bundle onto the device (AssetPack and Web answers) and calls
    // back with true on success, false on failure, possibly in a later frame.
    virtual void Download(AddressType addressType, const std::string& basePath,
                          const std::string& address, std::function<void(bool)> callback) = 0;
    // The local file of a downloaded bundle; nothing when there is none.
    virtual std::optional<std::string> GetLocalPath(AddressType addressType,
                                                    const std::string& basePath,
                                                    const std::string& address) = 0;
};

}  // namespace Orvel::AddressableAssets
