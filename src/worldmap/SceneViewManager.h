#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace Lua {
class Table;
}

namespace Orvel {
class Camera;
class ComponentFields;
class GameObject;
class SpriteRenderer;
}  // namespace Orvel

struct SceneCFGData;
class SceneTrimItemInfo;
class TerrainBigMountainManager;
class TerrainShadowManager;
class WorldCameraSystem;
class WorldMapPathFind;

// The world-map view: whenever the map camera has moved it projects the
// screen onto the ground (y = 0) and keeps the view rectangle, the visible
// ground trapezoid, the focus point and the camera height for the rest of
// the world map; it hands them to the scenery kinds and the shadow and
// mountain managers it owns, and gives the scenery kinds and the shadow
// manager their frame time every frame. The render passes fetch those from
// here to record their instanced draws.
//
// Scene-file fields: "CurrentSceneCFGData" (a data asset), "m_mainCamera"
// (the map camera), "sceneMist" and "volume" (objects).
class SceneViewManager final : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "SceneViewManager";

    // Scenery kinds in the order of the scene data, keyed by their ResName.
    using SceneTrimDict = std::vector<std::pair<std::string, std::unique_ptr<SceneTrimItemInfo>>>;

    SceneViewManager();
    ~SceneViewManager() override;

    // The registered view, or null.
    static SceneViewManager* Instance() { return _instance.Get(); }
    static bool HasInstance() { return !_instance.IsNull(); }

    Orvel::Rect GetMainCameraViewRect() const { return m_mainCameraViewRect; }
    int32_t QuadTreeRenderRange() const { return m_quadTreeRenderRange; }
    Orvel::Vector2 GetCameraFocusCenter2D() const { return m_lastCameraFocusCenter2D; }
    Orvel::Vector3 LastCameraFocus() const { return m_lastCameraFocusCenter; }
    // The visible ground trapezoid as (x, z): near left, near right, far right, far left.
    const std::array<Orvel::Vector2, 4>& ViewPoints() const { return viewPoints; }
    float CameraHeight() const { return m_cameraHeigh; }
    const SceneTrimDict& GetInstanceData() const { return m_sceneOriginTrimResDict; }
    bool ScenenRenderTag() const { return sceneRenderTag; }
    void SetScenenRenderTag(bool enable) { sceneRenderTag = enable; }
    bool IsWorldMapInitFinish() const { return m_hasFirstRender; }
    Orvel::GameObject* GetSceneMist() const { return sceneMist.Get(); }
    Orvel::GameObject* GetVolume() const { return volume.Get(); }
    TerrainShadowManager* GetTerrainShadowManager() const { return terrainShadowManager.get(); }
    TerrainBigMountainManager* GetTerrainBigMountainManager() const {
        return terrainBigMountainManager.get();
    }

    void SetWorldMapGroundBg(bool isActive);
    void SetWorldMapLodBgAlpha(float alpha);
    void SetWorldMapLodBgVisible(bool isActive);
    void SetWorldMapShadowRenderTag(bool isEnable);
    void SetWorldMapVolumeActive(bool isActive);
    void SetSceneViewScale(float scale) { sceneViewScale = scale; }

    // The path queries of the path finder on the same scene object; without
    // one they answer as it does without its data: 0, 0, 0, -1 and 1.
    int32_t FindPath(int32_t value, int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                     const Lua::Table& result);
    int32_t FindMaskPath(int32_t value, int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                         const Lua::Table& result);
    int32_t FindPathByJPS(int32_t value, int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                          const Lua::Table& result);
    int32_t GetMaskValue(int32_t x, int32_t y);
    int32_t GetAreaValue(float x, float y);

    void ApplyFields(const Orvel::ComponentFields& fields);
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Set up with the scene (a scene file sets the single references; the
    // lists are set by whoever builds the scene in code).
    std::shared_ptr<const SceneCFGData> CurrentSceneCFGData;
    Orvel::Ref<Orvel::Camera> m_mainCamera;
    std::vector<Orvel::Ref<Orvel::GameObject>> groundList;
    std::vector<Orvel::Ref<Orvel::SpriteRenderer>> lodBgRenderers;
    std::optional<std::vector<Orvel::Ref<Orvel::GameObject>>> volumeObjs;
    Orvel::Ref<Orvel::GameObject> sceneMist;
    Orvel::Ref<Orvel::GameObject> volume;

private:
    void SetUpSceneData();
    void UpdateView();
    // False, with nothing changed, when the camera does not see the ground.
    bool ComputeView();
    void MoveConsumers();
    void TickConsumers(float dt);

    static Orvel::Ref<SceneViewManager> _instance;

    Orvel::Vector2 m_lastCameraFocusCenter2D;
    Orvel::Vector3 m_lastCameraFocusCenter;
    Orvel::Rect m_mainCameraViewRect;
    bool m_hasFirstRender = true;
    Orvel::Ref<WorldCameraSystem> worldCameraSystem;
    std::array<Orvel::Vector2, 4> viewPoints{};
    std::unique_ptr<TerrainShadowManager> terrainShadowManager;
    std::unique_ptr<TerrainBigMountainManager> terrainBigMountainManager;
    int32_t m_quadTreeRenderRange = 30;
    float m_cameraHeigh = 0;
    bool sceneRenderTag = true;
    float sceneViewScale = 0.9f;
    Orvel::Ref<WorldMapPathFind> mapPathFind;
    SceneTrimDict m_sceneOriginTrimResDict;
};
