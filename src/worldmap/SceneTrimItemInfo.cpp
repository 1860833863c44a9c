/*
 * Culls the placements of one scenery kind and records the visible ones as instanced draws. Init
 * stores the placements where the quadtree can point at them and starts the template load.
 * OnCameraMove only notes the new view and level; OnUpdate runs the culling later, once enough
 * time has gathered. RequestCulling cuts the result into parallel batches of matrices and texture
 * indices, which both render methods reuse until they are rebuilt. No draw is recorded until the
 * template's mesh and material are there.
 */
#include "worldmap/SceneTrimItemInfo.h"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "worldmap/QuadTreeStorageOrder.h"

namespace {

constexpr int32_t kQuadTreeMaxLevel = 7;
constexpr int32_t kVisibleListCapacity = 128;

// The staging array of one draw's texture indices, shared by every kind.
std::array<float, SceneTrimItemInfo::IndexPool::kBatchSize>& IndexStaging() {
    static std::array<float, SceneTrimItemInfo::IndexPool::kBatchSize> staging{};
    return staging;
}

}  // namespace

SceneTrimItemInfo::SceneTrimItemInfo() = default;

SceneTrimItemInfo::~SceneTrimItemInfo() {
    if (load_) load_->Release();
}

void SceneTrimItemInfo::Init(const SceneExportData& sdData, Orvel::Rect worldSize,
                             Orvel::Vector2 quadTreeInfo) {
    if (sdData.texIndexArray.size() != sdData.SceneDataTRS.size())
        throw std::invalid_argument("SceneTrimItemInfo '" + sdData.ResName +
                                    "': " + std::to_string(sdData.texIndexArray.size()) +
                                    " texture indices for " +
                                    std::to_string(sdData.SceneDataTRS.size()) + " placements");
    resName_ = sdData.ResName;
    lodConfig_ = sdData.lodInfoArray;
    // The old tree goes before bodies_ is refilled, so a second Init leaves no tree pointing at
    // replaced bodies.
    quadTree_ = std::make_unique<QuadTree>(worldSize, SceneCFGData::BodyLimitOf(quadTreeInfo),
                                           kQuadTreeMaxLevel);
    // Stored leaf by leaf, added in data order: the tree is the same, and a
    // culling reads its bodies from sequential memory.
    std::vector<Orvel::Vector2> positions;
    positions.reserve(sdData.SceneDataTRS.size());
    for (const Orvel::Matrix4x4& trs : sdData.SceneDataTRS) positions.push_back({trs.m03, trs.m23});
    // slots[i] is the storage place of placement i. With slots {2, 0, 1}, placement 0 lands in
    // bodies_[2], 1 in bodies_[0] and 2 in bodies_[1]; the last loop then adds bodies_[2], [0],
    // [1], which is data order again.
    const std::vector<uint32_t> slots =
        QuadTreeStorageSlots(positions, worldSize, kQuadTreeMaxLevel);
    bodies_.assign(sdData.SceneDataTRS.size(), {});
    for (size_t i = 0; i < positions.size(); ++i)
        bodies_[slots[i]] = {sdData.SceneDataTRS[i], positions[i],
                             static_cast<float>(sdData.texIndexArray[i])};
    for (uint32_t slot : slots) quadTree_->AddBody(&bodies_[slot], false);
    ReleaseInstancingBuffer();
    if (m_noNeedCullingList.buffer.empty())
        m_noNeedCullingList = BetterList<Orvel::Matrix4x4>(kVisibleListCapacity);
    if (m_noNeedCullingTexIndexList.buffer.empty())
        m_noNeedCullingTexIndexList = BetterList<float>(kVisibleListCapacity);
    if (load_) load_->Release();
    load_ = SceneTemplateLoad::Start(sdData.templatePath, SceneTemplateLoad::Search::Root);
}

void SceneTrimItemInfo::OnCameraMove(Orvel::Rect viewRect, float cameraHeight) {
    m_needCullingDirty = true;
    m_mainCameraViewRect = viewRect;
    lodIndex_ = SelectWorldLod(lodConfig_, cameraHeight);
}

void SceneTrimItemInfo::OnUpdate(float dt) {
    // A hidden kind gathers no time and keeps its dirty flag, so a move made meanwhile is still
    // culled after it shows again.
    if (IsHidden()) return;
    currentCullingFrameTime_ += dt;
    // Time also gathers while the camera rests. At 0.05 s per frame the sum passes the interval on
    // the fourth update (0.20 s), and a camera that moves after a longer rest is culled at once.
    if (currentCullingFrameTime_ > cullingFrameIntervalTime && m_needCullingDirty) {
        currentCullingFrameTime_ = 0;
        RequestCulling();
        m_needCullingDirty = false;
    }
}

void SceneTrimItemInfo::RequestCulling() {
    if (!quadTree_) return;
    m_noNeedCullingList.Clear();
    m_noNeedCullingTexIndexList.Clear();
    quadTree_->GetBodiesExt(m_mainCameraViewRect, m_noNeedCullingList, m_noNeedCullingTexIndexList);
    // Must come before the batches are rebuilt: the sizes below are appended, and old counts would
    // end up beside the wrong batches.
    ReleaseInstancingBuffer();
    const auto visible = static_cast<size_t>(m_noNeedCullingList.size);
    MatrixPool::Cut(std::span(m_noNeedCullingList.buffer.data(), visible), m_instancingBuffer);
    IndexPool::Cut(std::span(m_noNeedCullingTexIndexList.buffer.data(), visible),
                   m_instancingTexIndexBuffer);
    // 2500 visible placements give the counts 1023, 1023 and 454; none visible gives no batch.
    for (size_t offset = 0; offset < visible; offset += MatrixPool::kBatchSize)
        m_instancingBufferSize.push_back(
            static_cast<int32_t>(std::min<size_t>(MatrixPool::kBatchSize, visible - offset)));
}

void SceneTrimItemInfo::ReleaseInstancingBuffer() {
    MatrixPool::GiveAll(m_instancingBuffer);
    IndexPool::GiveAll(m_instancingTexIndexBuffer);
    m_instancingBufferSize.clear();
}

void SceneTrimItemInfo::Render(Orvel::CommandBuffer& cmd) {
    RecordBatches(cmd, kColorPass);
}

void SceneTrimItemInfo::RenderPreDepth(Orvel::CommandBuffer& cmd) {
    // This is also true while the template is still loading; the missing mesh then stops
    // RecordBatches.
    if (!isPreDepth()) return;
    RecordBatches(cmd, kDepthPrePass);
}

void SceneTrimItemInfo::RecordBatches(Orvel::CommandBuffer& cmd, int32_t shaderPass) {
    Orvel::Mesh* mesh = DrawMesh();
    Orvel::Material* material = DrawMat();
    if (IsHidden() || !mesh || !material || mesh->subMeshCount() == 0) return;
    for (size_t i = 0; i < m_instancingBuffer.size(); ++i) {
        const int32_t count = m_instancingBufferSize[i];
        if (!m_instancingBuffer[i] || count == 0) continue;
        // All batches share one property block, so it is refilled right before the draw that uses
        // it.
        UpdateTexArrayIndexMaterialPropertyBlock(*m_instancingTexIndexBuffer[i]);
        cmd.DrawMeshInstanced(mesh, 0, material, shaderPass, *m_instancingBuffer[i], count,
                              &materialBlock_);
    }
}

// The whole array goes along: only the batch's first entries mean anything,
// the rest are left over from earlier batches.
void SceneTrimItemInfo::UpdateTexArrayIndexMaterialPropertyBlock(const IndexPool::Array& indices) {
    auto& staging = IndexStaging();
    staging = indices;
    materialBlock_.SetFloatArray(kTexIndexProperty, staging);
}

// load_ itself is kept, but a released load hands out no mesh or material, so later render calls
// record nothing.
void SceneTrimItemInfo::OnDestroy() {
    if (load_) load_->Release();
}
