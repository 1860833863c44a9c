/*
 * Holds one kind's placements and turns the ids reported by its manager into instanced draws.
 * OnCameraMove picks the level and resets the selection, AddRenderItem marks ids without
 * duplicates, CullingRenderList copies their matrices, and OnRender draws them once the template
 * has supplied a mesh and a material. Each of these steps checks the hidden level for itself.
 */
#include "worldmap/TerrainBigMountainSingle.h"

#include <algorithm>
#include <span>

TerrainBigMountainSingle::~TerrainBigMountainSingle() {
    if (load_) load_->Release();
}

void TerrainBigMountainSingle::Init(const std::optional<SceneExportBigMountainSingleData>& data) {
    if (!data) return;
    placementCount_ = static_cast<int32_t>(data->idList.size());
    // 499 placements still use flags; 500 use the id set.
    usesDictionary_ = placementCount_ >= kDictionaryFrom;
    curRenderList_.assign(usesDictionary_ ? 0 : data->idList.size(), false);
    curRenderDic_.clear();
    curRenderDicOrder_.clear();
    if (usesDictionary_) {
        curRenderDic_.reserve(128);
        curRenderDicOrder_.reserve(128);
    }
    rtsList_ = data->TRS;
    lodConfig_ = data->lodInfoArray;
    if (load_) load_->Release();
    load_ = SceneTemplateLoad::Start(data->ResPath, SceneTemplateLoad::Search::Descendants);
}

void TerrainBigMountainSingle::OnCameraMove(float cameraHeight) {
    // At or below the ground the last entry holds.
    int32_t k = static_cast<int32_t>(lodConfig_.size());
    // Finds the first entry above the camera and takes the one before it, which needs ascending
    // heights. With heights 0, 100 and 300, a camera at 150 stops at index 2 and gets level 1.
    // Below the first entry, or with an empty table, the level is -1.
    for (size_t i = 0; i < lodConfig_.size(); ++i) {
        if (cameraHeight > 0 && lodConfig_[i].cameraHeight > cameraHeight) {
            k = static_cast<int32_t>(i);
            break;
        }
    }
    lodIndex_ = k - 1;
    // A hidden kind keeps its old selection and matrices; OnRender tests the level again, so they
    // are not drawn.
    if (IsHidden()) return;
    std::fill(curRenderList_.begin(), curRenderList_.end(), false);
    curRenderDic_.clear();
    curRenderDicOrder_.clear();
    curRenderRts_.Clear();
}

void TerrainBigMountainSingle::AddRenderItem(const QuadTreeBodyWithIdAndType& item) {
    if (IsHidden()) return;
    if (usesDictionary_) {
        // The set rejects repeated ids, and the vector keeps a draw order that does not depend on
        // hashing.
        if (curRenderDic_.insert(item.id).second) curRenderDicOrder_.push_back(item.id);
        return;
    }
    if (item.id >= 0 && static_cast<size_t>(item.id) < curRenderList_.size())
        curRenderList_[static_cast<size_t>(item.id)] = true;
}

void TerrainBigMountainSingle::CullingRenderList() {
    if (IsHidden()) return;
    // Only one of the two containers is ever filled, so one of these loops has nothing to do.
    for (size_t id = 0; id < curRenderList_.size(); ++id)
        if (curRenderList_[id]) CullingItem(static_cast<int32_t>(id));
    for (int32_t id : curRenderDicOrder_) CullingItem(id);
}

void TerrainBigMountainSingle::CullingItem(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= rtsList_.size()) return;
    curRenderRts_.Add(rtsList_[static_cast<size_t>(index)]);
}

void TerrainBigMountainSingle::OnRender(Orvel::CommandBuffer& cmd) {
    Orvel::Mesh* mesh = DrawMesh();
    Orvel::Material* material = DrawMat();
    if (IsHidden() || curRenderRts_.size == 0 || !mesh || !material || mesh->subMeshCount() == 0)
        return;
    const std::span<const Orvel::Matrix4x4> all(curRenderRts_.buffer.data(),
                                                static_cast<size_t>(curRenderRts_.size));
    // 2500 matrices at 1023 per draw go out as 1023, 1023 and 454.
    for (size_t offset = 0; offset < all.size(); offset += Orvel::CommandBuffer::kMaxInstances) {
        const size_t n = std::min<size_t>(Orvel::CommandBuffer::kMaxInstances, all.size() - offset);
        cmd.DrawMeshInstanced(mesh, 0, material, 0, all.subspan(offset, n),
                              static_cast<int32_t>(n));
    }
}

void TerrainBigMountainSingle::Destory() {
    if (load_) load_->Release();
}
