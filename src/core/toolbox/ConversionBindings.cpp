/*
 * Puts the Utils conversions in front of Lua scripts under Host.Utils, through small lambdas that
 * turn script arguments into the pointers and values those functions take. BindConversionUtils
 * registers the RectTransform class first and then runs the four groups, which share nothing but
 * the environment. An argument typed Missable arrives as a null pointer when the object is missing
 * or destroyed, so Utils decides what that means: a default camera, zeros or an exception. Float
 * reference parameters are outputs, answered after the function's own result.
 */
#include "core/toolbox/ConversionBindings.h"

#include <lua.hpp>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "core/toolbox/ConversionUtils.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

using Orvel::Camera;
using Orvel::RectTransform;
using Orvel::Transform;
using Orvel::Vector2;
using Orvel::Vector3;
using MaybeCamera = Lua::Missable<Camera>;
using MaybeRect = Lua::Missable<RectTransform>;
using MaybeTransform = Lua::Missable<Transform>;

// Each alias spells out the signature of one Utils overload. The address of an overloaded function
// has no single type, so the static_cast in a lambda needs the exact signature to pick one; a
// parameter changed in Utils must be changed here too or the cast no longer compiles.
void BindRectangleConversions(Lua::Env& env) {
    using LocalXZ = void (*)(const RectTransform*, float, float, const Camera*, float&, float&);
    using LocalVia2 = Vector2 (*)(const RectTransform*, Vector3, const Camera*, const Camera*);
    using LocalVia1 = Vector2 (*)(const RectTransform*, Vector3, const Camera*);
    using ScreenToLocal = Vector2 (*)(const RectTransform*, Vector2, const Camera*);
    // The rectangle is Missable as well as the camera because the function has an answer for a
    // missing one: false with both outputs at 0.
    env.Bind("Host.Utils.ScreenPoint2LocalPointInRectangle",
             [](MaybeRect rect, MaybeCamera camera, float x, float y, float& lx, float& ly) {
                 return Utils::ScreenPoint2LocalPointInRectangle(rect.object, camera.object, x, y,
                                                                 lx, ly);
             })
        .Bind("Host.Utils.ScreenPoint2WorldPointInRectangle",
              [](MaybeRect rect, MaybeCamera camera, float x, float y, float& wx, float& wy) {
                  return Utils::ScreenPoint2WorldPointInRectangle(rect.object, camera.object, x, y,
                                                                  wx, wy);
              })
        // A 3D position is a table with x and y too: one script form for both.
        .Bind("Host.Utils.ScreenPointToLocalPointInRectangle",
              [](RectTransform* rect, Vector2 screen, MaybeCamera uiCamera) {
                  return static_cast<ScreenToLocal>(&Utils::ScreenPointToLocalPointInRectangle)(
                      rect, screen, uiCamera.object);
              })
        .Bind("Host.Utils.WorldPointToLocalPointInRectangle",
              [](RectTransform* rect, float x, float z, MaybeCamera rectCamera, float& lx,
                 float& ly) {
                  // The two numbers are world x and z, with y taken as 0. This form returns
                  // nothing itself, so the script gets just lx and ly.
                  static_cast<LocalXZ> (&Utils::WorldPointToLocalPointInRectangle)(
                      rect, x, z, rectCamera.object, lx, ly);
              })
        .Bind("Host.Utils.WorldPointToLocalPointInRectangle",
              [](RectTransform* rect, Vector3 world, MaybeCamera worldCamera,
                 MaybeCamera rectCamera) {
                  // Two cameras after the position: the first projects the world point and must
                  // exist, or Utils throws; the second views the rectangle and may be null for an
                  // overlay canvas.
                  return static_cast<LocalVia2>(&Utils::WorldPointToLocalPointInRectangle)(
                      rect, world, worldCamera.object, rectCamera.object);
              })
        .Bind("Host.Utils.WorldPointToLocalPointInRectangle",
              [](RectTransform* rect, Vector3 world, MaybeCamera uiCamera) {
                  // One camera after the position: it is the one that views the rectangle, while
                  // the main camera does the projecting. Null falls back to the CameraUI camera,
                  // not to the overlay as above.
                  return static_cast<LocalVia1>(&Utils::WorldPointToLocalPointInRectangle)(
                      rect, world, uiCamera.object);
              })
        .Bind("Host.Utils.WorldPointToWorldPointInRectangle",
              [](RectTransform* rect, Vector3 world, MaybeCamera worldCamera,
                 MaybeCamera rectCamera) {
                  return Utils::WorldPointToWorldPointInRectangle(rect, world, worldCamera.object,
                                                                  rectCamera.object);
              })
        .Bind("Host.Utils.GetScreenPosition",
              [](MaybeRect rect, MaybeCamera camera, float& x, float& y) {
                  // A missing rectangle gives 0, 0 without a camera lookup; a missing camera means
                  // the main one.
                  Utils::GetScreenPosition(rect.object, camera.object, x, y);
              })
        .Bind("Host.Utils.ScreenPoint2ViewPoint",
              [](MaybeCamera camera, float x, float y, float z, float& vx, float& vy, float& vz) {
                  // No fallback to the main camera here: a missing camera yields three zeros.
                  Utils::ScreenPoint2ViewPoint(camera.object, x, y, z, vx, vy, vz);
              })
        .Bind("Host.Utils.AnchorePos2LocalPos", &Utils::AnchorePos2LocalPos)
        .Bind("Host.Utils.RectangleContainsScreenPoint",
              [](RectTransform* rect, Vector2 pointer, MaybeCamera eventCamera, Vector2 padding) {
                  return Utils::RectangleContainsScreenPoint(rect, pointer, eventCamera.object,
                                                             padding);
              });
}

void BindWorldPoints(Lua::Env& env) {
    env.Bind("Host.Utils.UIPointToWorldPoint",
             [](Transform* target, float worldY, MaybeCamera uiCamera, MaybeCamera worldCamera) {
                 // Null cameras are filled in by Utils: CameraUI's for uiCamera, the main camera
                 // for worldCamera.
                 return Utils::UIPointToWorldPoint(target, worldY, uiCamera.object,
                                                   worldCamera.object);
             })
        .Bind("Host.Utils.UIPointToWorldPointViaDistance",
              [](Transform* target, float distance, MaybeCamera uiCamera, MaybeCamera worldCamera) {
                  return Utils::UIPointToWorldPointViaDistance(target, distance, uiCamera.object,
                                                               worldCamera.object);
              })
        .Bind("Host.Utils.ScenePosPos2WorldPos",
              [](float x, float y, float height, MaybeCamera camera) {
                  return Utils::ScenePosPos2WorldPos(x, y, height, camera.object);
              })
        .Bind("Host.Utils.GetCameraSize",
              [](Camera* camera, float deep, float& width, float& height) {
                  // The camera is a plain pointer, unlike the others in this group, since Utils
                  // has no default for it and throws on null.
                  Utils::GetCameraSize(camera, deep, width, height);
              })
        .Bind("Host.Utils.Rotate", &Utils::Rotate);
}

void BindRectangleMeasures(Lua::Env& env) {
    env.Bind("Host.Utils.GetWorldCorners",
             [](RectTransform* rect) { return Utils::GetWorldCorners(rect); })
        .Bind("Host.Utils.SetRectSizeAndPos",
              [](RectTransform* rect, Vector3 corner2, Vector3 corner0) {
                  // The top-right corner comes first. Swapping the two would negate both sizes.
                  Utils::SetRectSizeAndPos(rect, corner2, corner0);
              })
        .Bind("Host.Utils.GetIntersectRect",
              [](RectTransform* a, RectTransform* b, MaybeCamera camera) {
                  return Utils::GetIntersectRect(a, b, camera.object);
              })
        .Bind("Host.Utils.AreRectsIntersecting",
              [](RectTransform* a, RectTransform* b) { return Utils::AreRectsIntersecting(a, b); })
        .Bind("Host.Utils.CalcRelativeImageBounds",
              [](MaybeTransform target, MaybeTransform worldRoot, bool includeInactive) {
                  // Both are Missable: a missing target yields default bounds, and worldRoot is
                  // needed only once an image has been found.
                  return Utils::CalcRelativeImageBounds(target.object, worldRoot.object,
                                                        includeInactive);
              })
        .Bind("Host.Utils.CalculateRelativeRectTransformBounds",
              [](MaybeTransform rect, MaybeTransform child, bool recursive) {
                  return Utils::CalculateRelativeRectTransformBounds(rect.object, child.object,
                                                                     recursive);
              });
}

void BindPointerQueries(Lua::Env& env) {
    env.Bind("Host.Utils.IsPointerOverUIObject", &Utils::IsPointerOverUIObject)
        .Bind("Host.Utils.GetPointClickHandlerGo",
              [](Orvel::GameObject* go) { return Utils::GetPointClickHandlerGo(go); })
        .Bind("Host.Utils.CanHandlePointClickEvent",
              [](Orvel::GameObject* go) { return Utils::CanHandlePointClickEvent(go); });
}

}  // namespace

void BindConversionUtils(Lua::Env& env) {
    // The rectangles' class, named here as well so that these members bind
    // after the core alone (binding a class again adds nothing).
    Lua::RegisterEngineClass<RectTransform>();
    // With Transform as its base, a RectTransform can stand in for the Transform parameters of
    // members such as UIPointToWorldPoint.
    Lua::Class<RectTransform>(env, "Orvel.RectTransform").base<Transform>();
    BindRectangleConversions(env);
    BindWorldPoints(env);
    BindRectangleMeasures(env);
    BindPointerQueries(env);
}
