/*
 * Loads a mask from a data asset, taking its bytes either from a range of the binary companion or
 * from an inline integer array. Both forms are checked before use and report bad data through
 * Fail. The array length is not compared with width × height here, so users of the mask must bound
 * their own reads.
 */
#include "worldmap/pathfind/WorldMapTileMaskData.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/DataAsset.h"

namespace {

[[noreturn]] void Fail(const Orvel::DataNode& node, const std::string& problem) {
    throw std::invalid_argument(node.where() + ": 'maskArray' " + problem);
}

// {"bin": offset, "count": bytes}: the bytes as they lie in the companion.
std::vector<uint8_t> CompanionBytes(const Orvel::DataAsset& asset, const Orvel::DataNode& ref) {
    // The default of -1 sends a missing key into the same check as a negative one.
    const int32_t offset = ref.GetInt("bin", -1);
    const int32_t count = ref.GetInt("count", -1);
    if (offset < 0 || count < 0)
        Fail(ref, "must name its bytes as {\"bin\": offset, \"count\": n}");
    const std::vector<uint8_t>& bytes = asset.companion();
    // Widened before adding, so the sum cannot overflow; a range ending exactly at the last byte
    // passes.
    if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) > bytes.size())
        Fail(ref, "reaches past the companion: " + std::to_string(count) + " bytes at " +
                      std::to_string(offset) + " of " + std::to_string(bytes.size()));
    return {bytes.begin() + offset, bytes.begin() + offset + count};
}

std::vector<uint8_t> InlineBytes(const Orvel::DataNode& root) {
    std::vector<uint8_t> bytes;
    const std::vector<int32_t> values = root.GetInts("maskArray");
    bytes.reserve(values.size());
    for (const int32_t v : values) {
        // Checked before narrowing, which would turn 256 into 0.
        if (v < 0 || v > 255) Fail(root, "holds " + std::to_string(v) + ", not a byte");
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return bytes;
}

}  // namespace

std::shared_ptr<const WorldMapTileMaskData> WorldMapTileMaskData::FromDataAsset(
    const Orvel::DataAsset& asset) {
    const Orvel::DataNode root = asset.root();
    auto data = std::make_shared<WorldMapTileMaskData>();
    data->name = asset.GetName();
    data->cellSize = root.GetFloat("cellSize");
    data->width = root.GetInt("width");
    data->height = root.GetInt("height");
    // The node reader answers objects only; an inline array is the other form.
    std::optional<Orvel::DataNode> ref;
    try {
        ref = root.GetNode("maskArray");
    } catch (const std::invalid_argument&) {
        data->maskArray = InlineBytes(root);
        return data;
    }
    // Kept outside the try: a failure in CompanionBytes has the same exception type and would be
    // mistaken for the inline form.
    if (ref) data->maskArray = CompanionBytes(asset, *ref);
    return data;
}
