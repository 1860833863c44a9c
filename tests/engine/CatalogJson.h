#pragma once
// The asset-bundle catalog's two data files, as the tests write them.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace CatalogJson {

struct Asset {
    std::string address, type, bundle, entry;
    std::vector<std::string> labels{}, dependencies{};
};

// "aa/catalog.json": the bundles (name -> record) and the assets in them.
inline std::string Catalog(const std::map<std::string, nlohmann::json>& bundles,
                           const std::vector<Asset>& assets) {
    nlohmann::json catalog = {{"bundles", nlohmann::json::array()},
                              {"entries", nlohmann::json::array()}};
    for (const auto& [_, bundle] : bundles) catalog["bundles"].push_back(bundle);
    for (const Asset& a : assets)
        catalog["entries"].push_back({{"address", a.address},
                                      {"type", a.type},
                                      {"bundle", a.bundle},
                                      {"entry", a.entry},
                                      {"labels", a.labels},
                                      {"dependencies", a.dependencies}});
    return catalog.dump(1);
}

// "aa/settings.json".
inline constexpr const char* kSettings = R"({"catalog": "catalog.json"})";

}  // namespace CatalogJson
