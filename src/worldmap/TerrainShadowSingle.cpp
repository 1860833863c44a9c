/*
 * Keeps one shadow template's placements in a quadtree and cuts the visible matrices into pooled
 * batches for instanced drawing. RequestCulling rebuilds the batches and Render replays them until
 * the next culling, so the two share the batch list, the list of batch sizes and the last camera
 * height. Init has to come first, as culling does nothing without a tree.
 */
#include "worldmap/TerrainShadowSingle.h"

#include <algorithm>
#include <span>

#include "worldmap/QuadTreeStorageOrder.h"

namespace {

constexpr int32_t kQuadTreeMaxLevel = 7;
constexpr int32_t kVisibleListCapacity = 128;

}  // namespace

TerrainShadowSingle::~TerrainShadowSingle() {
    if (load_) load_->Release();
}

void TerrainShadowSingle::Init(const SceneExportShadowSingleData& data, Orvel::Rect worldSize,
                               Orvel::Vector2 quadTreeInfo) {
    lodCameraHeight_ = data.cameraHeight;
    quadTree_ = std::make_unique<QuadTree>(worldSize, SceneCFGData::BodyLimitOf(quadTreeInfo),
                                           kQuadTreeMaxLevel);
    // Stored leaf by leaf, added in data order (see SceneTrimItemInfo::Init).
    std::vector<Orvel::Vector2> positions;
    positions.reserve(data.SceneDataTRS.size());
    // The ground point is the matrix's translation in x and z.
    for (const Orvel::Matrix4x4& trs : data.SceneDataTRS) positions.push_back({trs.m03, trs.m23});
    const std::vector<uint32_t> slots =
        QuadTreeStorageSlots(positions, worldSize, kQuadTreeMaxLevel);
    // The vector gets its final size before any address goes into the tree; resizing it later
    // would leave the tree with dangling pointers.
    bodies_.assign(data.SceneDataTRS.size(), {});
    for (size_t i = 0; i < positions.size(); ++i)
        bodies_[slots[i]] = {data.SceneDataTRS[i], positions[i]};
    for (uint32_t slot : slots) quadTree_->AddBody(&bodies_[slot], false);
    // Batches built from the previous data go back to the pool, so nothing of the old set is drawn
    // before the next culling.
    MatrixPool::GiveAll(m_instancingBuffer);
    m_instancingBufferSize.clear();
    if (m_noNeedCullingList.buffer.empty())
        m_noNeedCullingList = BetterList<Orvel::Matrix4x4>(kVisibleListCapacity);
    if (load_) load_->Release();
    load_ = SceneTemplateLoad::Start(data.templatePath, SceneTemplateLoad::Search::Root);
}

void TerrainShadowSingle::RequestCulling(Orvel::Rect viewRect, float cameraHeight) {
    // Stored before the early return, because Render compares this height with the limit to stop
    // drawing the old batches.
    cameraHeight_ = cameraHeight;
    if (cameraHeight >= lodCameraHeight_ || !quadTree_) return;
    m_noNeedCullingList.Clear();
    quadTree_->GetBodiesExt(viewRect, m_noNeedCullingList);
    // The old arrays are handed back before new ones are cut, so that the pool can use them again.
    MatrixPool::GiveAll(m_instancingBuffer);
    m_instancingBufferSize.clear();
    const auto visible = static_cast<size_t>(m_noNeedCullingList.size);
    MatrixPool::Cut(std::span(m_noNeedCullingList.buffer.data(), visible), m_instancingBuffer);
    // Sizes are pushed in the same order as the batches, so index i in both lists means the same
    // draw. For a batch size B, 2B + 5 visible matrices give B, B and 5.
    for (size_t offset = 0; offset < visible; offset += MatrixPool::kBatchSize)
        m_instancingBufferSize.push_back(
            static_cast<int32_t>(std::min<size_t>(MatrixPool::kBatchSize, visible - offset)));
}

void TerrainShadowSingle::Render(Orvel::CommandBuffer& cmd) {
    Orvel::Mesh* mesh = DrawMesh();
    Orvel::Material* material = DrawMat();
    if (lodCameraHeight_ <= cameraHeight_ || !mesh || !material || mesh->subMeshCount() == 0)
        return;
    for (size_t i = 0; i < m_instancingBuffer.size(); ++i) {
        const int32_t count = m_instancingBufferSize[i];
        if (!m_instancingBuffer[i] || count == 0) continue;
        cmd.DrawMeshInstanced(mesh, 0, material, 0, *m_instancingBuffer[i], count);
    }
}

void TerrainShadowSingle::OnDestroy() {
    if (load_) load_->Release();
}
