/*
 * Turns the content catalogue's JSON text into an index from key to resource locations, and
 * answers lookups against it. Parse builds the bundle locations first, because asset entries refer
 * to bundles by name and share those same location objects. The checking helpers report bad input
 * by throwing std::invalid_argument, so a half-built catalogue is never returned. Once Parse has
 * returned, lookups only read the index. Reading the catalogue's file name from the settings text
 * is a separate step that touches no catalogue.
 */
#include "engine/addressables/ContentCatalog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace Orvel::AddressableAssets {
namespace {

using nlohmann::json;

[[noreturn]] void Bad(const std::string& what) {
    throw std::invalid_argument("malformed content catalogue: " + what);
}

// The returned reference points into obj, so obj must outlive it. The where text only serves the
// error message.
const json& Member(const json& obj, const char* key, json::value_t type, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) Bad(where + " has no \"" + key + "\"");
    // The parser stores 5 as unsigned, -5 as signed and 5.0 as floating point, so a field asked
    // for as unsigned refuses the last two.
    const bool ok =
        type == json::value_t::number_unsigned ? it->is_number_unsigned() : it->type() == type;
    if (!ok) Bad(where + ": \"" + key + "\" has the wrong type");
    return *it;
}

std::string Text(const json& obj, const char* key, const std::string& where) {
    std::string value = Member(obj, key, json::value_t::string, where).get<std::string>();
    if (value.empty()) Bad(where + ": \"" + key + "\" is empty");
    return value;
}

// A missing key gives an empty list, but a key that is present must hold an array of non-empty
// strings; even null is refused.
std::vector<std::string> Texts(const json& obj, const char* key, const std::string& where) {
    std::vector<std::string> values;
    auto it = obj.find(key);
    if (it == obj.end()) return values;
    if (!it->is_array()) Bad(where + ": \"" + key + "\" is not a list");
    for (const json& v : *it) {
        if (!v.is_string() || v.get_ref<const std::string&>().empty())
            Bad(where + ": \"" + key + "\" holds something other than a name");
        values.push_back(v.get<std::string>());
    }
    return values;
}

bool KnownAssetType(const std::string& type) {
    // AssetBundle, CatalogSettings and ContentCatalog are left out, so an asset entry that claims
    // one of them is rejected.
    static const std::set<std::string, std::less<>> known{
        ResourceTypes::GameObject,   ResourceTypes::Sprite,
        ResourceTypes::SpriteAtlas,  ResourceTypes::Texture2D,
        ResourceTypes::TextAsset,    ResourceTypes::Material,
        ResourceTypes::Scene,        ResourceTypes::RenderPipelineAsset,
        ResourceTypes::DataAsset,    ResourceTypes::Mesh,
        ResourceTypes::SdfFontAsset, ResourceTypes::SdfSettings};
    return known.count(type) != 0;
}

std::string Expand(std::string id, const std::string& runtimePath) {
    static constexpr std::string_view kPlaceholder = "{RuntimePath}";
    // The search resumes behind the inserted text. With runtimePath "/data", "{RuntimePath}/a"
    // becomes "/data/a" and the search goes on from index 5. A runtimePath that itself held the
    // placeholder would otherwise be expanded without end.
    for (size_t at = id.find(kPlaceholder); at != std::string::npos;
         at = id.find(kPlaceholder, at + runtimePath.size()))
        id.replace(at, kPlaceholder.size(), runtimePath);
    return id;
}

using BundleMap = std::map<std::string, std::shared_ptr<ResourceLocation>, std::less<>>;

BundleMap ParseBundles(const json& root, const std::string& runtimePath) {
    BundleMap bundles;
    const json& list = Member(root, "bundles", json::value_t::array, "the catalogue");
    for (const json& b : list) {
        if (!b.is_object()) Bad("a bundle is not an object");
        const std::string name = Text(b, "name", "a bundle");
        const std::string where = "bundle '" + name + "'";
        auto options = std::make_shared<AssetBundleRequestOptions>();
        options->BundleName = name;
        if (b.contains("crc")) {
            // Read as 64 bits so that a value too large is refused, not truncated: 4294967296
            // would otherwise become 0, which means the checksum is not checked.
            const uint64_t crc =
                Member(b, "crc", json::value_t::number_unsigned, where).get<uint64_t>();
            if (crc > UINT32_MAX) Bad(where + ": \"crc\" is out of range");
            options->Crc = static_cast<uint32_t>(crc);
        }
        if (b.contains("size")) {
            const uint64_t size =
                Member(b, "size", json::value_t::number_unsigned, where).get<uint64_t>();
            if (size > static_cast<uint64_t>(INT64_MAX)) Bad(where + ": \"size\" is out of range");
            options->BundleSize = static_cast<int64_t>(size);
        }
        if (b.contains("useWebRequest"))
            options->UseWebRequestForLocalBundles =
                Member(b, "useWebRequest", json::value_t::boolean, where).get<bool>();
        auto location = std::make_shared<ResourceLocation>(
            Expand(Text(b, "internalId", where), runtimePath), name, ResourceTypes::AssetBundle,
            std::move(options));
        // emplace leaves the first bundle in place and reports false for a second one of the same
        // name. Names must be unique because entries find their bundles by name alone.
        if (!bundles.emplace(name, std::move(location)).second) Bad(where + " is listed twice");
    }
    return bundles;
}

// The entry's own bundle goes in first and the others follow in listed order. Bundle "a" with
// dependencies "b", "a", "b" gives a, b. Comparing pointers is enough to drop repeats, since each
// bundle name has exactly one location object.
std::vector<std::shared_ptr<ResourceLocation>> BundlesOf(const json& e, const BundleMap& bundles,
                                                         const std::string& where) {
    std::vector<std::shared_ptr<ResourceLocation>> deps;
    auto find = [&](const std::string& name) {
        auto it = bundles.find(name);
        if (it == bundles.end()) Bad(where + " names the unknown bundle '" + name + "'");
        return it->second;
    };
    deps.push_back(find(Text(e, "bundle", where)));
    for (const std::string& name : Texts(e, "dependencies", where)) {
        auto dep = find(name);
        if (std::find(deps.begin(), deps.end(), dep) == deps.end()) deps.push_back(dep);
    }
    return deps;
}

}  // namespace

std::shared_ptr<ContentCatalog> ContentCatalog::Parse(std::string_view text,
                                                      const std::string& runtimePath) {
    // The false argument makes the parser return a discarded value instead of throwing its own
    // exception type, so callers see only std::invalid_argument for bad syntax.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) Bad("not JSON");
    if (!root.is_object()) Bad("not an object");
    auto catalog = std::make_shared<ContentCatalog>();
    if (root.contains("locatorId")) catalog->id_ = Text(root, "locatorId", "the catalogue");
    const BundleMap bundles = ParseBundles(root, runtimePath);
    // Bundle names are keys too. An address or label equal to a bundle name shares its list, with
    // the bundle's location in front.
    for (const auto& [name, location] : bundles) catalog->byKey_[name].push_back(location);
    for (const json& e : Member(root, "entries", json::value_t::array, "the catalogue")) {
        if (!e.is_object()) Bad("an entry is not an object");
        const std::string address = Text(e, "address", "an entry");
        const std::string where = "entry '" + address + "'";
        const std::string type = Text(e, "type", where);
        if (!KnownAssetType(type)) Bad(where + " has the unknown type '" + type + "'");
        auto location = std::make_shared<ResourceLocation>(Text(e, "entry", where), address, type,
                                                           nullptr, BundlesOf(e, bundles, where));
        // Several entries may have the same address; their locations are kept in catalogue order.
        catalog->byKey_[address].push_back(location);
        for (const std::string& label : Texts(e, "labels", where)) {
            auto& list = catalog->byKey_[label];
            // A label that is repeated, or equal to the entry's own address, would otherwise list
            // this location twice under one key.
            if (std::find(list.begin(), list.end(), location) == list.end())
                list.push_back(location);
        }
    }
    return catalog;
}

std::string ContentCatalog::ParseSettings(std::string_view text) {
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        throw std::invalid_argument("malformed catalog settings: not a JSON object");
    auto it = root.find("catalog");
    if (it == root.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        throw std::invalid_argument("malformed catalog settings: no \"catalog\" file name");
    // The name is known to be non-empty here, which front() needs. The test is on the text alone:
    // "../x", "a/.." and "a/../b" are refused, the last although it resolves to a plain "b", while
    // "a..b" passes.
    std::string name = it->get<std::string>();
    // The name is joined to the runtime path: it must stay inside it.
    const bool escapes = name.front() == '/' || name.find('\\') != std::string::npos ||
                         name == ".." || name.rfind("../", 0) == 0 ||
                         name.find("/../") != std::string::npos ||
                         (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0);
    if (escapes)
        throw std::invalid_argument("malformed catalog settings: catalogue name '" + name +
                                    "' leaves the runtime path");
    return name;
}

// Matches are appended, and what locations already holds stays. An empty type accepts every
// location of the key. The result is false when the key is unknown or when none of its locations
// has the type.
bool ContentCatalog::Locate(const std::string& key, std::string_view type,
                            std::vector<std::shared_ptr<ResourceLocation>>& locations) const {
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return false;
    bool found = false;
    for (const auto& location : it->second) {
        if (!type.empty() && location->ResourceType() != type) continue;
        locations.push_back(location);
        found = true;
    }
    return found;
}

// The keys come out sorted, each once, with bundle names and labels among the addresses.
std::vector<std::string> ContentCatalog::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(byKey_.size());
    for (const auto& [key, _] : byKey_) keys.push_back(key);
    return keys;
}

}  // namespace Orvel::AddressableAssets
