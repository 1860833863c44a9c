// Feeds each input to the asset catalog's two data files: as catalog settings
// and as a content catalogue. Refusals are expected; a settings file that
// reads must name a catalogue inside the runtime path, and a catalogue that
// reads must answer every key it lists with well-formed locations.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/addressables/ContentCatalog.h"

using namespace Orvel::AddressableAssets;

namespace {

const std::string kRuntimePath = "/device/streaming/aa";

// Never returns, so a check that calls it also guards the lines after it; abort makes the fuzzer
// record the input.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "content_catalog: %s\n", what.c_str());
    std::abort();
}

// Judged component by component, not the way the reader judges it.
bool StaysInside(const std::string& name) {
    // An empty name has no front(), so the empty test must come first.
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    while (true) {
        // For the last component end is npos, and compare cuts the huge count down to the rest of
        // the name. "a/../b" fails at start 2, while "a..b" is one component and passes. After a
        // trailing slash start equals the size, which compare still accepts as an empty component.
        const size_t end = name.find('/', start);
        if (name.compare(start, end - start, "..") == 0) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

void CheckSettings(std::string_view text) {
    std::string name;
    try {
        name = ContentCatalog::ParseSettings(text);
    } catch (const std::invalid_argument&) {
        return;
    }
    if (!StaysInside(name)) Fail("settings name a catalogue outside the runtime path: " + name);
}

void CheckBundle(const ResourceLocation& bundle) {
    // Must precede the bundle name check, which dereferences Data().
    if (!bundle.Data()) Fail("a bundle has no request options");
    if (!bundle.Dependencies().empty()) Fail("a bundle has dependencies");
    if (bundle.Data()->BundleName != bundle.PrimaryKey()) Fail("a bundle's options name another");
    if (bundle.InternalId().find("{RuntimePath}") != std::string::npos)
        Fail("a bundle's internal id keeps its placeholder: " + bundle.InternalId());
}

void CheckAsset(const ResourceLocation& asset) {
    if (asset.Data()) Fail("an asset has bundle request options");
    const auto& deps = asset.Dependencies();
    if (deps.empty()) Fail("an asset has no bundle");
    for (size_t i = 0; i < deps.size(); ++i) {
        if (!deps[i] || deps[i]->ResourceType() != ResourceTypes::AssetBundle)
            Fail("an asset depends on something other than a bundle");
        // Searches only the entries before i. At i = 0 that range is empty and find returns its
        // end, so the first entry passes; in A, B, A the third is found at 0 and fails.
        if (std::find(deps.begin(), deps.begin() + i, deps[i]) != deps.begin() + i)
            Fail("an asset lists one bundle twice");
    }
}

void CheckCatalog(std::string_view text) {
    // Declared outside the try so that the checks run after it: an invalid_argument thrown by Keys
    // or Locate is then a fault, not a refusal.
    std::shared_ptr<ContentCatalog> catalog;
    try {
        catalog = ContentCatalog::Parse(text, kRuntimePath);
    } catch (const std::invalid_argument&) {
        return;
    }
    if (!catalog) Fail("a catalogue read as null");
    if (catalog->LocatorId().empty()) Fail("a catalogue has no locator id");
    for (const std::string& key : catalog->Keys()) {
        std::vector<std::shared_ptr<ResourceLocation>> found;
        if (!catalog->Locate(key, {}, found) || found.empty()) Fail("a listed key locates nothing");
        for (const auto& location : found) {
            if (!location) Fail("a key locates null");
            // Every type other than a bundle is held to the asset rules, so it needs at least one
            // bundle.
            if (location->ResourceType() == ResourceTypes::AssetBundle)
                CheckBundle(*location);
            else
                CheckAsset(*location);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A refusal returns only from its own check, so the same bytes always reach the catalogue
    // reader too.
    CheckSettings(text);
    CheckCatalog(text);
    return 0;
}
