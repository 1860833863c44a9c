/*
 * Puts the bodies of all mountain kinds into one quadtree, where each body carries its kind's list
 * index and its placement id, and keeps one drawing object per kind. A camera move runs in a fixed
 * order: each kind picks its level and empties its selection, the tree finds the bodies near the
 * view centre, each hit is passed to its kind, and the kinds then collect their matrices. OnRender
 * only draws what the last camera move collected, so Init and a camera move have to come first.
 */
#include "worldmap/TerrainBigMountainManager.h"

#include <algorithm>
#include <string>

#include "engine/Debug.h"

namespace {

// Whether a body's placement id names a placement the kind has: an index
// into both its TRS and its selection flags.
bool IsPlacement(const SceneExportBigMountainSingleData& kind, int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < kind.TRS.size() &&
           static_cast<size_t>(id) < kind.idList.size();
}

size_t BodyCount(const SceneExportBigMountainData& data) {
    size_t count = 0;
    // Positions and ids are paired by index, so only the shorter length counts: 5 positions with 3
    // ids give 3. Skipped ids are still counted, which makes the result an upper bound.
    for (const auto& kind : data.mountainDataList)
        if (kind) count += std::min(kind->quadTreePos.size(), kind->idPosList.size());
    return count;
}

}  // namespace

void TerrainBigMountainManager::Init(const SceneExportBigMountainData& pData,
                                     Orvel::Rect worldSize) {
    // The old tree is replaced before bodies_ is cleared, because it points into that vector.
    m_QuadTree = std::make_unique<QuadTree>(worldSize, kMaxBodiesPerNode, pData.quadTreeMaxLevel);
    m_QuadTree->SpliceToMaxDepthLevel();
    mountainList_.clear();
    mountainList_.reserve(std::max<size_t>(64, pData.mountainDataList.size()));
    mountainRenderList_ = nullptr;
    maxCameraHeigh_ = 0;
    bodies_.clear();
    // The tree stores addresses of elements, so the vector must not reallocate while it is being
    // filled.
    bodies_.reserve(BodyCount(pData));
    size_t skipped = 0;
    std::string firstSkipped;
    for (size_t i = 0; i < pData.mountainDataList.size(); ++i) {
        const auto& entry = pData.mountainDataList[i];
        auto single = std::make_unique<TerrainBigMountainSingle>();
        single->Init(entry);
        // An absent entry still gets its empty object, so that a body's type i stays the index
        // into mountainList_.
        mountainList_.push_back(std::move(single));
        if (!entry) continue;
        const size_t n = std::min(entry->quadTreePos.size(), entry->idPosList.size());
        for (size_t j = 0; j < n; ++j) {
            const int32_t id = entry->idPosList[j];
            if (!IsPlacement(*entry, id)) {
                if (skipped++ == 0)
                    firstSkipped = "kind " + std::to_string(i) + " ('" + entry->ResPath +
                                   "'), id " + std::to_string(id);
                continue;
            }
            bodies_.emplace_back(entry->quadTreePos[j], id, static_cast<int32_t>(i));
            m_QuadTree->AddBody(&bodies_.back(), false);
        }
        for (const WorldLodConfig& lod : entry->lodInfoArray)
            if (lod.status == WorldLodConfig::kHiddenStatus)
                maxCameraHeigh_ = std::max(maxCameraHeigh_, lod.cameraHeight);
    }
    if (skipped > 0)
        Orvel::Debug::LogError("TerrainBigMountainManager: skipped " + std::to_string(skipped) +
                               " mountain bodies whose placement id is outside TRS or idList "
                               "(first: " +
                               firstSkipped + ")");
}

void TerrainBigMountainManager::OnCameraMove(Orvel::Rect viewRect, int32_t Range,
                                             float cameraHeight) {
    for (auto& mountain : mountainList_) mountain->OnCameraMove(cameraHeight);
    // The kinds have already updated their levels by now; only the query is skipped, and
    // mountainRenderList_ keeps its previous value.
    if (cameraHeight >= maxCameraHeigh_ || !m_QuadTree) return;
    mountainRenderList_ = &m_QuadTree->GetBodies(viewRect.center(), static_cast<float>(Range));
    for (int32_t i = 0; i < mountainRenderList_->size; ++i) {
        // Every body of this tree is one of ours.
        const auto* body = static_cast<const QuadTreeBodyWithIdAndType*>(
            mountainRenderList_->buffer[static_cast<size_t>(i)]);
        if (body->type >= 0 && static_cast<size_t>(body->type) < mountainList_.size())
            mountainList_[static_cast<size_t>(body->type)]->AddRenderItem(*body);
    }
    // Collecting waits until all hits are marked, so a placement reached through several bodies
    // yields one matrix.
    for (auto& mountain : mountainList_) mountain->CullingRenderList();
}

void TerrainBigMountainManager::OnRender(Orvel::CommandBuffer& cmd) {
    for (auto& mountain : mountainList_) mountain->OnRender(cmd);
}

void TerrainBigMountainManager::Destroy() {
    for (auto& mountain : mountainList_) mountain->Destory();
}
