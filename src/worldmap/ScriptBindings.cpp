// Host.WorldCameraSystem, the world-map switches and path queries of
// Host.Utils, and Host.WorldMapObjectUtil.
#include "worldmap/ScriptBindings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Geometry.h"
#include "engine/Math.h"
#include "engine/Sprite.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "mapui/MapImage.h"
#include "mapui/ScriptBindings.h"
#include "mapui/text/MapSdfText.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"
#include "worldmap/WorldCameraSystem.h"
#include "worldmap/WorldMapObjectUtil.h"
#include "worldmap/WorldMapUtils.h"

namespace {

using Orvel::Vector2;
using Orvel::Vector3;
using W = WorldCameraSystem;

// Functions whose C++ signature suits a script call are bound directly. Lambdas stand where it
// does not: for arguments that are written to, for a fixed-size array and for a result the script
// should own.
void BindWorldCameraSystem(Lua::Env& env) {
    Lua::RegisterEngineClass<W>();
    // The mainCamera setter takes an optional, so a script can clear the camera: an empty value is
    // stored as a null reference.
    Lua::Class<W>(env, "WorldCameraSystem")
        .base<Orvel::Component>()
        .staticProperty(
            "mainCamera", [] { return W::mainCamera.Get(); },
            [](std::optional<Orvel::Camera*> camera) { W::mainCamera = camera.value_or(nullptr); })
        .staticFunction("transScreenPos2WorldPos", &W::transScreenPos2WorldPos)
        // In-out in C++: the script passes x and y and gets the ground x and z back.
        .staticFunction("worldMapTransScreenPos2WorldPos",
                        [](float x, float y) {
                            // x and y are the lambda's own copies, overwritten in place by the
                            // call. The caller's variables stay as they were, and the script has
                            // to take the two results.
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
                    // The C++ method fills an array of exactly four corners, while the script
                    // passes a list. assign replaces whatever the list held, so a reused one does
                    // not grow and has four points after each call, in the order the method wrote
                    // them. The rectangle is the return value.
                    std::array<Vector2, 4> corners{};
                    const Orvel::Rect rect =
                        system.GetCameraFrustumCornerRect(centrePos, viewScale, corners);
                    points.assign(corners.begin(), corners.end());
                    return rect;
                })
        .method("GetCameraFrustumCornerXZRect", &W::GetCameraFrustumCornerXZRect)
        .method("RebuildCameraFrustumPlanes",
                [](W& system) {
                    // Copied into a new vector, so the script's planes do not change when the
                    // system rebuilds its own for a later camera position.
                    const auto& planes = system.RebuildCameraFrustumPlanes();
                    return std::vector<Orvel::Plane>(planes.begin(), planes.end());
                })
        .method("SphereCulling", &W::SphereCulling)
        .method("BoundsCulling", &W::BoundsCulling);
}

// Bound one by one under their full dotted names, without a class object. The string is what
// scripts depend on: a C++ function can be renamed freely as long as its string stays, whereas
// changing the string changes the script interface.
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

// Object arguments arrive as Missable: nil and destroyed objects both reach
// the facade as null, which names the argument in its error.
template <class T>
using Obj = Lua::Missable<T>;
using U = WorldMapObjectUtil;

// One of three functions that fill the same class object, split by subject. Functions without
// object arguments are bound directly; those with them go through a lambda that unwraps Obj and
// passes on the raw pointer, which may be null. A new function that takes a scene object should
// follow the same pattern.
void BindEntityFacade(Lua::Class<U>& cls) {
    cls.staticFunction("Init",
                       [](Obj<Orvel::Transform> canvasScene, float rootWidth, float rootHeight,
                          float canvasScale, Lua::Table buffData, const Lua::Table& valueList,
                          const Lua::Table& widgetNameList) {
                           // buffData is the lambda's own value and is not needed after this call,
                           // so it is moved on; the other two tables are passed along by
                           // reference.
                           U::Init(canvasScene.object, rootWidth, rootHeight, canvasScale,
                                   std::move(buffData), valueList, widgetNameList);
                       })
        .staticFunction("AddVauleStrDic", &U::AddVauleStrDic)
        .staticFunction(
            "CreateWorldMapObjectNew",
            [](int32_t objectId, Obj<Orvel::GameObject> model, Obj<Orvel::GameObject> uiModel) {
                // Both objects are unwrapped separately, so a missing uiModel still reaches the
                // facade together with a valid model, and the facade can tell which one is absent.
                U::CreateWorldMapObjectNew(objectId, model.object, uiModel.object);
            })
        .staticFunction("SetRefreshTag", &U::SetRefreshTag)
        .staticFunction("SetBufferIndex", &U::SetBufferIndex)
        .staticFunction("CameraChange", &U::CameraChange)
        .staticFunction("UpdateObjectRotation", &U::UpdateObjectRotation)
        .staticFunction("SetRootNodeActive", &U::SetRootNodeActive)
        .staticFunction("RemoveWorldMapObjectById", &U::RemoveWorldMapObjectById)
        .staticFunction("GetRootTransform", &U::GetRootTransform)
        .staticFunction("CreateWorldMapAttachment",
                        [](int32_t attachmentId, Obj<Orvel::GameObject> model) {
                            U::CreateWorldMapAttachment(attachmentId, model.object);
                        })
        .staticFunction("RaycastHitWorldObject", &U::RaycastHitWorldObject)
        .staticFunction("GetWorldMapUiRootNode", &U::GetWorldMapUiRootNode)
        .staticFunction("GetCommonRootNode", &U::GetCommonRootNode)
        .staticFunction("GetCommonEffectRootNode", &U::GetCommonEffectRootNode);
}

// Adds the icon functions to the same class. Several mirror an entity function and differ by the
// Lod in their name, such as SetLodRefreshTag beside SetRefreshTag, which keeps the two sets apart
// in one script table.
void BindIconFacade(Lua::Class<U>& cls) {
    cls.staticFunction("InitLodObjectMgr", &U::InitLodObjectMgr)
        .staticFunction("CreateLodObject", &U::CreateLodObject)
        .staticFunction("AddLodObjVauleStrDic", &U::AddLodObjVauleStrDic)
        .staticFunction("SetLodBufferIndex", &U::SetLodBufferIndex)
        .staticFunction("SetLodRefreshTag", &U::SetLodRefreshTag)
        .staticFunction("SetLodRootNodeActive", &U::SetLodRootNodeActive)
        .staticFunction("GetLodObjectParent", &U::GetLodObjectParent)
        .staticFunction("GetLodObjectTransformByName", &U::GetLodObjectTransformByName)
        // In-out in C++: the script passes x and y and gets the id, then x and y.
        .staticFunction("GetClickLodIcon",
                        [](float x, float y) {
                            // The call has to finish before the results are gathered, since it may
                            // rewrite x and y. The lambda does not interpret the id: whatever the
                            // facade answers goes back, together with x and y as the call left
                            // them.
                            const int32_t id = U::GetClickLodIcon(x, y);
                            return std::make_tuple(id, x, y);
                        })
        .staticFunction("CameraChangeLodUpdate", &U::CameraChangeLodUpdate)
        .staticFunction("GetLodCommonParent", &U::GetLodCommonParent)
        .staticFunction("AddOrRemoveObjInLodList",
                        [](Obj<Orvel::GameObject> obj, bool isAdd) {
                            U::AddOrRemoveObjInLodList(obj.object, isAdd);
                        })
        .staticFunction("ClearAllWorldMapObject", &U::ClearAllWorldMapObject);
}

// Each function here takes at least one object, so all of them go through unwrapping lambdas. Text
// is an optional string: a script may leave the text out, and the facade then receives an empty
// optional, which stays distinct from any real string.
void BindWidgetFacade(Lua::Class<U>& cls) {
    using MapUI::MapImage;
    using MapUI::MapSdfText;
    using Text = std::optional<std::string>;
    cls.staticFunction("InitMapUiObject",
                       [](Obj<Orvel::GameObject> obj) { U::InitMapUiObject(obj.object); })
        .staticFunction(
            "AddMapUIToWorldMapUiRoot",
            [](Obj<Orvel::GameObject> uiModel) { U::AddMapUIToWorldMapUiRoot(uiModel.object); })
        .staticFunction("SetMapUIActive",
                        [](Obj<Orvel::Transform> transform, bool isActive) {
                            // Expects a Transform, where the two functions above expect a
                            // GameObject. The type inside Obj decides what a script has to pass,
                            // so the two are not interchangeable.
                            U::SetMapUIActive(transform.object, isActive);
                        })
        .staticFunction(
            "SetMapTextStr",
            [](Obj<MapSdfText> text, Text str) { U::SetMapTextStr(text.object, std::move(str)); })
        .staticFunction("SetMapTextColor",
                        [](Obj<MapSdfText> text, float r, float g, float b) {
                            // Only the three color channels can be passed; there is no alpha
                            // argument for a script to set.
                            U::SetMapTextColor(text.object, r, g, b);
                        })
        .staticFunction("GetMapTextPreferredWidth",
                        [](Obj<MapSdfText> text, Text str) {
                            // The one text function with a result: the lambda returns the facade's
                            // answer, while the other two return nothing.
                            return U::GetMapTextPreferredWidth(text.object, std::move(str));
                        })
        .staticFunction("SetMapImage",
                        [](Obj<MapImage> image, const std::string& path) {
                            // Unlike the text functions, this one takes a plain string, so the
                            // path cannot be left out.
                            U::SetMapImage(image.object, path);
                        })
        .staticFunction("SetMapImageSprite",
                        [](Obj<MapImage> image, Obj<Orvel::Sprite> sprite, bool nativeSize) {
                            // Image and sprite are unwrapped independently; a null sprite is
                            // passed on as it is, and what it means is for the facade to decide.
                            U::SetMapImageSprite(image.object, sprite.object, nativeSize);
                        })
        .staticFunction("SetMapImageActive",
                        [](Obj<MapImage> image, bool isActive) {
                            U::SetMapImageActive(image.object, isActive);
                        })
        .staticFunction(
            "SetMapImageFill",
            [](Obj<MapImage> image, float value) { U::SetMapImageFill(image.object, value); })
        .staticFunction("SetMapImageSize", [](Obj<MapImage> image, float width, float height) {
            U::SetMapImageSize(image.object, width, height);
        });
}

// All three parts receive this one cls by reference and so add to a single script class. A default
// constructor is registered too, although everything the parts bind is static and needs no
// instance.
void BindWorldMapObjectUtil(Lua::Env& env) {
    Lua::Class<U> cls(env, "WorldMapObjectUtil");
    cls.ctor<>();
    BindEntityFacade(cls);
    BindIconFacade(cls);
    BindWidgetFacade(cls);
}

}  // namespace

// The entry point for one script environment. Nothing is remembered between calls, so every
// environment that needs these names has to be passed in itself.
void RegisterWorldMapBindings(Lua::Env& env) {
    // The facade's widget arguments are the map widgets' script types.
    RegisterMapUIBindings(env);
    // These three do not use one another's registrations here; what matters is that the map
    // widgets' types are registered before the facade that takes them as arguments.
    BindWorldCameraSystem(env);
    BindUtils(env);
    BindWorldMapObjectUtil(env);
}
