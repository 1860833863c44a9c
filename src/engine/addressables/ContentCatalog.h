#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/addressables/Addressables.h"

namespace Orvel::AddressableAssets {

// The parsed content catalogue ("aa/catalog.json", see Addressables.h):
// every address and label mapped to its asset locations, each of which
// lists its own bundle first and then the bundles that one needs.
class ContentCatalog final : public ResourceLocator {
public:
    static constexpr const char* kDefaultLocatorId = "AddressablesMainContentCatalog";

    // Throws std::invalid_argument naming what is wrong. "{RuntimePath}" in a
    // bundle's internal id becomes runtimePath.
    static std::shared_ptr<ContentCatalog> Parse(std::string_view json,
                                                 const std::string& runtimePath);
    // The catalogue's file name from the catalog settings (relative to the
    // runtime path). Throws std::invalid_argument.
    static std::string ParseSettings(std::string_view json);

    const std::string& LocatorId() const override { return id_; }
    bool Locate(const std::string& key, std::string_view type,
                std::vector<std::shared_ptr<ResourceLocation>>& locations) const override;
    std::vector<std::string> Keys() const override;

private:
    std::string id_ = kDefaultLocatorId;
    std::map<std::string, std::vector<std::shared_ptr<ResourceLocation>>, std::less<>> byKey_;
};

}  // namespace Orvel::AddressableAssets
