#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/Material.h"
#include "engine/Matrix4x4.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Mesh.h"
#include "worldmap/BetterList.h"
#include "worldmap/QuadTreeBodyWithIdAndType.h"
#include "worldmap/SceneCFGData.h"
#include "worldmap/SceneTemplateLoad.h"
#include "worldmap/WorldLodConfig.h"

// One big-mountain kind: the placements its manager selects at each camera
// move, each once however many of its quadtree bodies were reached, drawn
// instanced. A kind of fewer than kDictionaryFrom placements keeps its
// selection as one flag per placement (drawn in ascending id order); a
// larger one as a set of ids in the order of first selection, so that a
// camera move does not clear a large array. Main thread only.
class TerrainBigMountainSingle {
public:
    static constexpr int32_t kDictionaryFrom = 500;

    TerrainBigMountainSingle() = default;
    ~TerrainBigMountainSingle();
    TerrainBigMountainSingle(const TerrainBigMountainSingle&) = delete;
    TerrainBigMountainSingle& operator=(const TerrainBigMountainSingle&) = delete;

    // Keeps the entry and starts loading its template; with no entry the
    // kind stays empty (no level: never selects nor draws).
    void Init(const std::optional<SceneExportBigMountainSingleData>& data);
    // Selects the level; unless it is hidden, empties the selection.
    void OnCameraMove(float cameraHeight);
    // Selects the body's placement (nothing at a hidden level). The id must
    // be a placement of the kind (the manager checks at set-up).
    void AddRenderItem(const QuadTreeBodyWithIdAndType& item);
    // Collects the matrices of the selected placements.
    void CullingRenderList();
    // Records the collected matrices in draws of at most 1023 instances.
    void OnRender(Orvel::CommandBuffer& cmd);
    // Gives back the template load.
    void Destory();

    // The number of placements (the length of idList).
    int32_t placementCount() const { return placementCount_; }
    int32_t lodIndex() const { return lodIndex_; }
    bool IsHidden() const { return IsHiddenWorldLod(lodConfig_, lodIndex_); }
    bool usesDictionary() const { return usesDictionary_; }
    // The matrices collected by the last CullingRenderList.
    const BetterList<Orvel::Matrix4x4>& curRenderRts() const { return curRenderRts_; }
    Orvel::Mesh* DrawMesh() const { return load_ ? load_->mesh() : nullptr; }
    Orvel::Material* DrawMat() const { return load_ ? load_->material() : nullptr; }
    const std::shared_ptr<SceneTemplateLoad>& templateLoad() const { return load_; }

private:
    void CullingItem(int32_t index);

    std::shared_ptr<SceneTemplateLoad> load_;
    std::vector<Orvel::Matrix4x4> rtsList_;
    int32_t placementCount_ = 0;
    bool usesDictionary_ = false;
    // The selection, when usesDictionary_: the ids, and their insertion order.
    std::unordered_set<int32_t> curRenderDic_;
    std::vector<int32_t> curRenderDicOrder_;
    // The selection otherwise: one flag per placement.
    std::vector<bool> curRenderList_;
    BetterList<Orvel::Matrix4x4> curRenderRts_{128};
    int32_t lodIndex_ = -1;
    std::vector<WorldLodConfig> lodConfig_;
};
