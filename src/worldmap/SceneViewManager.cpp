/*
 * Turns the map camera into one shared ground view and drives the instanced scenery with it. Awake
 * registers the instance and finds the path finder, Start builds the scenery kinds and managers
 * from the scene data, and Update refreshes the view before it passes on the frame time, so a
 * culling in that tick already sees the moved camera. The other public methods are switches and
 * path queries, which do nothing or answer with a fixed value when their target is absent.
 */
#include "worldmap/SceneViewManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "core/Log.h"
#include "engine/ComponentFields.h"
#include "engine/DataAsset.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "worldmap/SceneCFGData.h"
#include "worldmap/SceneTrimItemInfo.h"
#include "worldmap/TerrainBigMountainManager.h"
#include "worldmap/TerrainShadowManager.h"
#include "worldmap/WorldCameraSystem.h"
#include "worldmap/pathfind/WorldMapPathFind.h"

Orvel::Ref<SceneViewManager> SceneViewManager::_instance;

namespace {

// Truncated toward zero; a width beyond int32 (a camera looking almost
// along the ground) saturates instead of converting out of range.
int32_t TruncateToInt32(float value) {
    // 2^31 is exact as a float, while the largest int32 is not, so the upper test is >= and the
    // lower one is < (-2^31 itself still fits). A width of 41.9 becomes 41, and 3e9 becomes
    // 2147483647.
    constexpr float kLimit = 2147483648.0f;  // 2^31
    if (value >= kLimit) return std::numeric_limits<int32_t>::max();
    if (value < -kLimit) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A linear search, because the dictionary is a vector that keeps the kinds in scene-data order.
bool HasKind(const SceneViewManager::SceneTrimDict& dict, const std::string& resName) {
    return std::any_of(dict.begin(), dict.end(),
                       [&resName](const auto& entry) { return entry.first == resName; });
}

void SetActiveAll(const std::vector<Orvel::Ref<Orvel::GameObject>>& objects, bool active) {
    for (const auto& object : objects)
        if (Orvel::GameObject* o = object.Get()) o->SetActive(active);
}

}  // namespace

SceneViewManager::SceneViewManager() = default;

// Defined here, where the scenery kind and both managers are complete types: the header only
// forward-declares them, and unique_ptr needs the full type to delete its object.
SceneViewManager::~SceneViewManager() = default;

void SceneViewManager::SetWorldMapGroundBg(bool isActive) {
    SetActiveAll(groundList, isActive);
}

void SceneViewManager::SetWorldMapLodBgAlpha(float alpha) {
    // The whole color is written, so any tint the renderer had turns white.
    for (const auto& renderer : lodBgRenderers)
        if (Orvel::SpriteRenderer* r = renderer.Get()) r->color = {1, 1, 1, alpha};
}

void SceneViewManager::SetWorldMapLodBgVisible(bool isActive) {
    // Switches the renderer's whole game object, and with it whatever else sits on that object.
    for (const auto& renderer : lodBgRenderers)
        if (Orvel::SpriteRenderer* r = renderer.Get()) r->gameObject()->SetActive(isActive);
}

void SceneViewManager::SetWorldMapShadowRenderTag(bool isEnable) {
    if (terrainShadowManager) terrainShadowManager->SetRenderEnable(isEnable);
}

void SceneViewManager::SetWorldMapVolumeActive(bool isActive) {
    // An unset list and an empty one come to the same here: nothing is switched.
    if (volumeObjs) SetActiveAll(*volumeObjs, isActive);
}

int32_t SceneViewManager::FindPath(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                                   int32_t endY, const Lua::Table& result) {
    WorldMapPathFind* finder = mapPathFind.Get();
    return finder ? finder->FindPath(value, startX, startY, endX, endY, result) : 0;
}

int32_t SceneViewManager::FindMaskPath(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                                       int32_t endY, const Lua::Table& result) {
    WorldMapPathFind* finder = mapPathFind.Get();
    return finder ? finder->FindMaskPath(value, startX, startY, endX, endY, result) : 0;
}

int32_t SceneViewManager::FindPathByJPS(int32_t value, int32_t startX, int32_t startY, int32_t endX,
                                        int32_t endY, const Lua::Table& result) {
    WorldMapPathFind* finder = mapPathFind.Get();
    return finder ? finder->FindPathByJPS(value, startX, startY, endX, endY, result) : 0;
}

int32_t SceneViewManager::GetMaskValue(int32_t x, int32_t y) {
    WorldMapPathFind* finder = mapPathFind.Get();
    return finder ? finder->GetMaskValue(x, y) : -1;
}

int32_t SceneViewManager::GetAreaValue(float x, float y) {
    WorldMapPathFind* finder = mapPathFind.Get();
    return finder ? finder->GetAreaValue(x, y) : 1;
}

void SceneViewManager::ApplyFields(const Orvel::ComponentFields& fields) {
    // Scene data already set in code survives when the field holds no asset; the three references
    // below are assigned in any case.
    if (const auto* asset = fields.GetAsset<Orvel::DataAsset>("CurrentSceneCFGData"))
        CurrentSceneCFGData = SceneCFGData::FromDataAsset(*asset);
    m_mainCamera = fields.GetComponent<Orvel::Camera>("m_mainCamera");
    sceneMist = fields.GetObject("sceneMist");
    volume = fields.GetObject("volume");
}

void SceneViewManager::Awake() {
    _instance = this;
    mapPathFind = gameObject()->GetComponent<WorldMapPathFind>();
    if (const Orvel::Camera* camera = m_mainCamera.Get())
        worldCameraSystem = camera->gameObject()->GetComponent<WorldCameraSystem>();
}

void SceneViewManager::Start() {
    SetUpSceneData();
}

void SceneViewManager::SetUpSceneData() {
    // Dropping the kinds also releases their template loads, through their destructors. This
    // happens before the check for scene data, so without data no old kind stays behind.
    m_sceneOriginTrimResDict.clear();
    if (!CurrentSceneCFGData) return;
    const SceneCFGData& data = *CurrentSceneCFGData;
    if (data.CollectSceneTrimCFG) {
        for (const auto& entry : data.CollectSceneTrimCFG->DataArr) {
            // A kind without placements would draw nothing, so it is not created and its template
            // is never requested.
            if (!entry || entry->SceneDataTRS.empty()) continue;
            // One kind per key: a second entry would stand for the same kind twice.
            if (HasKind(m_sceneOriginTrimResDict, entry->ResName)) {
                Common::Log::Error("SceneViewManager: the scenery kind '" + entry->ResName +
                                   "' is listed more than once; only its first entry is drawn");
                continue;
            }
            auto kind = std::make_unique<SceneTrimItemInfo>();
            // Init throws when placements and texture indices differ in number; the kind is listed
            // only afterwards, so a half-built one never gets into the dictionary.
            kind->Init(*entry, data.WorldSize, data.QuadTreeInfo);
            m_sceneOriginTrimResDict.emplace_back(entry->ResName, std::move(kind));
        }
    }
    // A manager exists only when its configuration does, which is why its users test the pointer
    // first.
    if (data.ShadowCFG) {
        terrainShadowManager = std::make_unique<TerrainShadowManager>();
        terrainShadowManager->Init(*data.ShadowCFG, data.WorldSize, data.QuadTreeInfo);
    }
    if (data.BigMountainCFG) {
        terrainBigMountainManager = std::make_unique<TerrainBigMountainManager>();
        terrainBigMountainManager->Init(*data.BigMountainCFG, data.WorldSize);
    }
    // Makes the next UpdateView compute a view even if the camera reports no change, so that the
    // consumers just built get their first OnCameraMove. The early return for absent scene data
    // skips this, and the flag then keeps its initial true.
    m_hasFirstRender = false;
}

void SceneViewManager::Update() {
    UpdateView();
    TickConsumers(Orvel::Time::deltaTime());
}

void SceneViewManager::UpdateView() {
    Orvel::Camera* camera = m_mainCamera.Get();
    if (!camera) return;
    Orvel::Transform* transform = camera->transform();
    if (m_hasFirstRender && !transform->hasChanged()) return;
    // Unseen ground keeps the last view, and the next frame tries again.
    if (!ComputeView()) return;
    // Cleared only after a view was found. Cleared any earlier, the flag would be down on the next
    // frame, and the check above would end the retry.
    transform->SetHasChanged(false);
    MoveConsumers();
}

bool SceneViewManager::ComputeView() {
    const Orvel::Camera* camera = WorldCameraSystem::mainCamera.Get();
    if (!camera) return false;
    // Nothing is stored until this has given a result, so readers of the getters never see parts
    // of two different views.
    const auto view = WorldCameraSystem::ComputeGroundView(*camera, sceneViewScale);
    if (!view) return false;
    m_lastCameraFocusCenter2D = {view->focus.x, view->focus.z};
    m_lastCameraFocusCenter = view->focus;
    m_mainCameraViewRect = view->rect;
    viewPoints = view->points;
    m_quadTreeRenderRange = TruncateToInt32(view->rect.xMax() - view->rect.xMin());
    // From now on only a camera move triggers a new computation, and IsWorldMapInitFinish answers
    // true.
    m_hasFirstRender = true;
    m_cameraHeigh = camera->transform()->position().y;
    return true;
}

void SceneViewManager::MoveConsumers() {
    for (const auto& [name, kind] : m_sceneOriginTrimResDict)
        kind->OnCameraMove(m_mainCameraViewRect, m_cameraHeigh);
    // Only the mountain manager is given the view's width as an integer besides the rectangle; it
    // gets no frame time in TickConsumers.
    if (terrainBigMountainManager)
        terrainBigMountainManager->OnCameraMove(m_mainCameraViewRect, m_quadTreeRenderRange,
                                                m_cameraHeigh);
    if (terrainShadowManager)
        terrainShadowManager->OnCameraMove(m_mainCameraViewRect, m_cameraHeigh);
}

void SceneViewManager::TickConsumers(float dt) {
    for (const auto& [name, kind] : m_sceneOriginTrimResDict) kind->OnUpdate(dt);
    if (terrainShadowManager) terrainShadowManager->OnUpdate(dt);
}

void SceneViewManager::OnDestroy() {
    // Another view may have registered itself in its own Awake since; its registration must
    // survive the end of this one.
    if (_instance == this) _instance = nullptr;
    for (const auto& [name, kind] : m_sceneOriginTrimResDict) kind->OnDestroy();
    m_sceneOriginTrimResDict.clear();
    // The managers are torn down here but stay allocated until the view itself is destroyed, so
    // their getters still return them in between.
    if (terrainShadowManager) terrainShadowManager->Destroy();
    if (terrainBigMountainManager) terrainBigMountainManager->Destroy();
}
