#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/ObjectTreeJson.h"
#include "engine/ZipArchive.h"

namespace Orvel {
class Transform;
}

namespace Orvel::AddressableAssets {

// What decoding one bundle entry produced. `owned` lists every object made
// (the result included), destroyed when the load is released.
struct DecodedAsset {
    Object* result = nullptr;
    std::vector<Ref<Object>> owned;
    std::shared_ptr<const ObjectTreeJson::Tree> tree;  // object templates
    std::string sceneJson;                             // scenes
};

// Turns bundle entries into engine objects by the resource type the content
// catalogue gives them. Throws std::invalid_argument naming the entry and
// what is wrong with it.
class AssetDecoder {
public:
    AssetDecoder() = delete;

    // Largest entry read, so a hostile bundle cannot ask for unbounded memory.
    static constexpr uint64_t kMaxEntrySize = 256ull << 20;

    // locationType: the catalogue's type; requested: what the caller asked
    // for ("" = the entry's own type); subName: a sprite of an atlas.
    // Object templates are built under templateParent (inactive), so their
    // components do not wake.
    static DecodedAsset Decode(const ZipReader& bundle, const std::string& entry,
                               std::string_view locationType, std::string_view requested,
                               const std::string& subName, Transform* templateParent);
    // The parsed object template of an entry, not yet built.
    static std::shared_ptr<const ObjectTreeJson::Tree> ReadTemplate(const ZipReader& bundle,
                                                                    const std::string& entry);
    // Whether a location of locationType can answer a load of `requested`.
    static bool Provides(std::string_view locationType, std::string_view requested,
                         bool hasSubName);
};

}  // namespace Orvel::AddressableAssets
