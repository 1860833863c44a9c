// Host.WorldCameraSystem and the world-map switches and path queries of Host.Utils.
#include "worldmap/ScriptBindings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "engine/Component.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "engine/render/Camera.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"
#include "worldmap/WorldCameraSystem.h"
#include "worldmap/WorldMapUtils.h"

namespace {

using Orvel::Vector2;
using Orvel::Vector3;
using W = WorldCameraSystem;

void BindWorldCameraSystem(Lua::Env& env) {
    Lua::RegisterEngineClass<W>();
    Lua::Class<W>(env, "WorldCameraSystem")
        .base<Orvel::Component>()
        .staticProperty(
            "mainCamera", [] { return W::mainCamera.Get(); },
            [](std::optional<Orvel::Camera*> camera) { W::mainCamera = camera.value_or(nullptr); })
        .staticFunction("transScreenPos2WorldPos", &W::transScreenPos2WorldPos)
        // In-out in C++: the script passes x and y and gets the ground x and z back.
        .staticFunction("worldMapTransScreenPos2WorldPos",
                        [](float x, float y) {
                            W::worldMapTransScreenPos2WorldPos(x, y);
                            return std::make_tuple(x, y);
                        })
        .staticFunction("GeForwardLength2HorizontalPlane", &W::GeForwardLength2HorizontalPlane)
        .staticFunction("GeForwardPosOnHorizontalPlane", &W::GeForwardPosOnHorizontalPlane)
        .staticFunction("isInSceneByOffsetY", &W::isInSceneByOffsetY)
        .staticFunction("CalculateDistance", &W::CalculateDistance)
        .staticFunction("worldMapSetCameraPos", &W::worldMapSetCameraPos)
        .staticFunction("worldMapSetCameraRotation", &W::worldMapSetCameraRotation)
        .method("GetCameraFrustumCornerRect",
                [](W& system, Vector3 centrePos, float viewScale, std::vector<Vector2>& points) {
                    std::array<Vector2, 4> corners{};
                    const Orvel::Rect rect =
                        system.GetCameraFrustumCornerRect(centrePos, viewScale, corners);
                    points.assign(corners.begin(), corners.end());
                    return rect;
                })
        .method("GetCameraFrustumCornerXZRect", &W::GetCameraFrustumCornerXZRect)
        .method("RebuildCameraFrustumPlanes",
                [](W& system) {
                    const auto& planes = system.RebuildCameraFrustumPlanes();
                    return std::vector<Orvel::Plane>(planes.begin(), planes.end());
                })
        .method("SphereCulling", &W::SphereCulling)
        .method("BoundsCulling", &W::BoundsCulling);
}

void BindUtils(Lua::Env& env) {
    env.Bind("Host.Utils.SetWorldMapSceneRenderTag", &Utils::SetWorldMapSceneRenderTag)
        .Bind("Host.Utils.SetWorldMapGroundBg", &Utils::SetWorldMapGroundBg)
        .Bind("Host.Utils.SetWorldMapLodBgAlpha", &Utils::SetWorldMapLodBgAlpha)
        .Bind("Host.Utils.SetWorldMapLodBgVisible", &Utils::SetWorldMapLodBgVisible)
        .Bind("Host.Utils.SetWorldMapShadowRenderTag", &Utils::SetWorldMapShadowRenderTag)
        .Bind("Host.Utils.SetSceneViewScale", &Utils::SetSceneViewScale)
        .Bind("Host.Utils.SetWorldMapVolumeActive", &Utils::SetWorldMapVolumeActive)
        .Bind("Host.Utils.WorldMapFindPath", &Utils::WorldMapFindPath)
        .Bind("Host.Utils.WorldMapFindPathByJPS", &Utils::WorldMapFindPathByJPS)
        .Bind("Host.Utils.WorldMapFindMaskPath", &Utils::WorldMapFindMaskPath)
        .Bind("Host.Utils.WorldMapGetMaskValue", &Utils::WorldMapGetMaskValue)
        .Bind("Host.Utils.WorldMapGetAreaValue", &Utils::WorldMapGetAreaValue);
}

}  // namespace

void RegisterWorldMapBindings(Lua::Env& env) {
    BindWorldCameraSystem(env);
    BindUtils(env);
}
