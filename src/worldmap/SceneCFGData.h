#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Matrix4x4.h"
#include "worldmap/WorldLodConfig.h"

namespace Orvel {
class DataAsset;
}

// The world-map scene's baked decoration data, as the content tools export
// it: instanced scenery kinds, terrain shadow sets and big-mountain kinds.
// Plain data; the classes that draw it read it at set-up.

// One scenery kind: a template drawn at every placement.
struct SceneExportData {
    std::string ResName;                         // the kind's key, unique within its container
    std::string templatePath;                    // catalog address of the template
    std::vector<Orvel::Matrix4x4> SceneDataTRS;  // one world transform per placement
    std::vector<int16_t> texIndexArray;          // one texture-array index per placement
    std::vector<WorldLodConfig> lodInfoArray;
};

struct SceneExportDataContainer {
    std::vector<std::optional<SceneExportData>> DataArr;  // an entry may be absent
};

// One shadow set, drawn only while the camera is lower than cameraHeight.
struct SceneExportShadowSingleData {
    std::string templatePath;
    std::vector<Orvel::Matrix4x4> SceneDataTRS;
    float cameraHeight = 0;
};

struct SceneExportShadowData {
    std::vector<SceneExportShadowSingleData> shadowSingleDatas;
};

// One big-mountain kind. A placement may be registered in the mountain
// quadtree at several positions: quadTreePos[j] stands for placement
// idPosList[j], an index into TRS.
struct SceneExportBigMountainSingleData {
    std::string ResPath;                // catalog address of the template
    std::vector<int32_t> idList;        // its length is the number of placements
    std::vector<Orvel::Matrix4x4> TRS;  // placements, indexed by placement id
    std::vector<Orvel::Vector2> quadTreePos;
    std::vector<int32_t> idPosList;  // parallel to quadTreePos
    std::vector<WorldLodConfig> lodInfoArray;
};

struct SceneExportBigMountainData {
    int32_t quadTreeMaxLevel = 0;  // depth of the (completely pre-split) mountain quadtree
    std::vector<std::optional<SceneExportBigMountainSingleData>>
        mountainDataList;  // may hold absent kinds
};

struct SceneCFGData {
    // The deepest mountain quadtree accepted: it is split completely, into
    // 4^level leaves, before anything is added.
    static constexpr int32_t kMaxMountainQuadTreeLevel = 10;

    std::optional<SceneExportDataContainer> CollectSceneTrimCFG;
    Orvel::Rect WorldSize;        // x and world z; root bounds of every decoration quadtree
    Orvel::Vector2 QuadTreeInfo;  // x, truncated: bodies per leaf of the scenery and shadow trees
    std::optional<SceneExportShadowData> ShadowCFG;
    std::optional<SceneExportBigMountainData> BigMountainCFG;

    // Reads a data asset whose JSON mirrors these structs field by field
    // (numeric arrays inline or in the binary companion; a WorldLodConfig is
    // {"cameraHeight", "status", "lodResName"}). Throws std::invalid_argument
    // naming the place for data the decorations could not use safely:
    // wrongly typed values, a texIndexArray or idPosList whose length differs
    // from SceneDataTRS or quadTreePos, a non-finite world rectangle or
    // leaf limit, a null shadow set, a mountain depth outside
    // 0..kMaxMountainQuadTreeLevel.
    static std::shared_ptr<const SceneCFGData> FromDataAsset(const Orvel::DataAsset& asset);

    // The body limit per leaf that QuadTreeInfo gives: its x truncated
    // toward zero. Throws std::invalid_argument when that is no int32_t.
    static int32_t BodyLimitOf(Orvel::Vector2 quadTreeInfo);
};
