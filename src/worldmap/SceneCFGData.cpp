/*
 * Builds a SceneCFGData from the node tree of a data asset and refuses inconsistent input while
 * reading. FromDataAsset takes the world rectangle and leaf limit from the root, then passes each
 * section that is present to its own reader, which works down to the kinds and their LOD tables.
 * Problems found here end in Fail, whose exception leaves the caller with no partly filled object.
 */
#include "worldmap/SceneCFGData.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/DataAsset.h"

namespace {

using Orvel::DataNode;

// Prefixes the node's own location, so callers pass the node they are reading and describe only
// the problem.
[[noreturn]] void Fail(const DataNode& node, const std::string& problem) {
    throw std::invalid_argument(node.where() + ": " + problem);
}

void CheckSameLength(const DataNode& node, size_t a, const char* aName, size_t b,
                     const char* bName) {
    // Three indices for four matrices reads "texIndexArray has 3 entries for 4 of SceneDataTRS".
    if (a == b) return;
    Fail(node, std::string(aName) + " has " + std::to_string(a) + " entries for " +
                   std::to_string(b) + " of " + bName);
}

std::vector<WorldLodConfig> ReadLodTable(const DataNode& node, std::string_view key) {
    std::vector<WorldLodConfig> table;
    for (const auto& entry : node.GetNodes(key)) {
        // Table entries are plain values with no way to be absent, so a null is an error here,
        // unlike in DataArr.
        if (!entry) Fail(node, std::string(key) + " holds a null entry");
        table.push_back({entry->GetFloat("cameraHeight"), entry->GetInt("status"),
                         entry->GetString("lodResName")});
    }
    return table;
}

SceneExportData ReadSceneryKind(const DataNode& node) {
    SceneExportData kind;
    kind.ResName = node.GetString("ResName");
    kind.templatePath = node.GetString("templatePath");
    kind.SceneDataTRS = node.GetMatrices("SceneDataTRS");
    kind.texIndexArray = node.GetInt16s("texIndexArray");
    kind.lodInfoArray = ReadLodTable(node, "lodInfoArray");
    // Index i belongs to matrix i, so a differing length would leave placements without an index
    // or the reverse.
    CheckSameLength(node, kind.texIndexArray.size(), "texIndexArray", kind.SceneDataTRS.size(),
                    "SceneDataTRS");
    return kind;
}

SceneExportDataContainer ReadScenery(const DataNode& node) {
    SceneExportDataContainer container;
    // A null entry becomes an empty optional rather than being skipped, which keeps the later
    // kinds at their original positions.
    for (auto& entry : node.GetNodes("DataArr"))
        container.DataArr.push_back(entry ? std::optional(ReadSceneryKind(*entry)) : std::nullopt);
    return container;
}

SceneExportShadowData ReadShadows(const DataNode& node) {
    SceneExportShadowData shadows;
    for (auto& entry : node.GetNodes("shadowSingleDatas")) {
        if (!entry) Fail(node, "shadowSingleDatas holds a null entry");
        shadows.shadowSingleDatas.push_back({entry->GetString("templatePath"),
                                             entry->GetMatrices("SceneDataTRS"),
                                             entry->GetFloat("cameraHeight")});
    }
    return shadows;
}

SceneExportBigMountainSingleData ReadMountainKind(const DataNode& node) {
    SceneExportBigMountainSingleData kind;
    kind.ResPath = node.GetString("ResPath");
    kind.idList = node.GetInts("idList");
    kind.TRS = node.GetMatrices("TRS");
    kind.quadTreePos = node.GetVector2s("quadTreePos");
    kind.idPosList = node.GetInts("idPosList");
    kind.lodInfoArray = ReadLodTable(node, "lodInfoArray");
    // The two arrays are read as pairs: entry j of idPosList names the placement that stands at
    // quadTreePos[j]. The length of idList is not compared.
    CheckSameLength(node, kind.idPosList.size(), "idPosList", kind.quadTreePos.size(),
                    "quadTreePos");
    return kind;
}

SceneExportBigMountainData ReadMountains(const DataNode& node) {
    SceneExportBigMountainData mountains;
    mountains.quadTreeMaxLevel = node.GetInt("quadTreeMaxLevel");
    // Tested before the kinds are read. The upper bound equals QuadTree::kMaxSpliceLevel; raising
    // it alone would admit depths that SpliceToMaxDepthLevel rejects.
    if (mountains.quadTreeMaxLevel < 0 ||
        mountains.quadTreeMaxLevel > SceneCFGData::kMaxMountainQuadTreeLevel)
        Fail(node, "quadTreeMaxLevel " + std::to_string(mountains.quadTreeMaxLevel) +
                       " is outside 0.." + std::to_string(SceneCFGData::kMaxMountainQuadTreeLevel));
    for (auto& entry : node.GetNodes("mountainDataList"))
        mountains.mountainDataList.push_back(entry ? std::optional(ReadMountainKind(*entry))
                                                   : std::nullopt);
    return mountains;
}

bool IsFinite(Orvel::Rect r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

}  // namespace

// Converting an out-of-range float to int is undefined, so the range is tested first. The largest
// int32_t rounds up to 2147483648 as a float, which is why the comparison is strict. 6.9 gives 6,
// and -0.5 gives 0.
int32_t SceneCFGData::BodyLimitOf(Orvel::Vector2 quadTreeInfo) {
    const float x = quadTreeInfo.x;
    const bool fits = std::isfinite(x) &&
                      x > static_cast<float>(std::numeric_limits<int32_t>::min()) &&
                      x < static_cast<float>(std::numeric_limits<int32_t>::max());
    if (!fits)
        throw std::invalid_argument("QuadTreeInfo.x " + std::to_string(x) +
                                    " is not a body limit an int can hold");
    return static_cast<int32_t>(x);
}

std::shared_ptr<const SceneCFGData> SceneCFGData::FromDataAsset(const Orvel::DataAsset& asset) {
    const DataNode root = asset.root();
    auto data = std::make_shared<SceneCFGData>();
    data->WorldSize = root.GetRect("WorldSize");
    data->QuadTreeInfo = root.GetVector2("QuadTreeInfo");
    if (!IsFinite(data->WorldSize)) Fail(root, "WorldSize is not finite");
    try {
        // Called only for its check: the result is dropped and QuadTreeInfo stays as read. The
        // catch rethrows through Fail to add the location that BodyLimitOf cannot know.
        BodyLimitOf(data->QuadTreeInfo);
    } catch (const std::invalid_argument& e) {
        Fail(root, e.what());
    }
    // A section without a node leaves its optional empty, which differs from a section that is
    // present with an empty list.
    if (auto node = root.GetNode("CollectSceneTrimCFG"))
        data->CollectSceneTrimCFG = ReadScenery(*node);
    if (auto node = root.GetNode("ShadowCFG")) data->ShadowCFG = ReadShadows(*node);
    if (auto node = root.GetNode("BigMountainCFG")) data->BigMountainCFG = ReadMountains(*node);
    return data;
}
