#pragma once

#include <vector>

#include "engine/Geometry.h"
#include "engine/Math.h"
#include "native/LuaRef.h"

namespace Orvel {
class Camera;
class GameObject;
class RectTransform;
class Transform;
}  // namespace Orvel

// The toolbox's conversions between the screen, the viewport, UI rectangles
// and the world, its measures of UI rectangles, and its questions to the UI
// event system about what lies under a pointer. No state; main thread only.
//
// Screen points are pixels from the bottom-left corner, viewport points 0..1
// over the camera's view. Every world-to-screen and screen-to-ray step goes
// through OrvelEngineObjectExtension, which corrects the main camera for its
// render scale, unless a member says it uses the engine's own conversion.
//
// Missing means null or destroyed. A camera that may be missing says what
// takes its place: a rectangle's camera becomes the screen-space overlay (the
// engine's null camera), the main camera is Orvel::Camera::main(), the UI
// camera that of CameraUI::Instance. Where a member does not say what a
// missing object means, it throws std::invalid_argument; a main camera or UI
// camera component that does not exist when needed throws std::runtime_error.
namespace Utils {

// The engine's screen-to-local conversion into the rectangle's plane through
// the camera: ok and the local point. A missing rectangle: false, 0, 0.
bool ScreenPoint2LocalPointInRectangle(const Orvel::RectTransform* rectTransform,
                                       const Orvel::Camera* camera, float screenX, float screenY,
                                       float& localX, float& localY);
// The same onto the rectangle's plane in world space; the z is dropped.
bool ScreenPoint2WorldPointInRectangle(const Orvel::RectTransform* rectTransform,
                                       const Orvel::Camera* camera, float screenX, float screenY,
                                       float& worldX, float& worldY);
// The local point of the screen position through uiCamera (missing: the UI
// camera); a point off the rectangle's plane is (0, 0).
Orvel::Vector2 ScreenPointToLocalPointInRectangle(const Orvel::RectTransform* rect,
                                                  Orvel::Vector2 screenPosition,
                                                  const Orvel::Camera* uiCamera);
// The same with the x and y of the position.
Orvel::Vector2 ScreenPointToLocalPointInRectangle(const Orvel::RectTransform* rect,
                                                  Orvel::Vector3 screenPosition,
                                                  const Orvel::Camera* uiCamera);
// The ground point (x, 0, z) projected by the main camera, into the
// rectangle through rectCamera.
void WorldPointToLocalPointInRectangle(const Orvel::RectTransform* rect, float worldPositionX,
                                       float worldPositionZ, const Orvel::Camera* rectCamera,
                                       float& localX, float& localY);
// The point projected by worldCamera, into the rectangle through rectCamera.
Orvel::Vector2 WorldPointToLocalPointInRectangle(const Orvel::RectTransform* rect,
                                                 Orvel::Vector3 worldPosition,
                                                 const Orvel::Camera* worldCamera,
                                                 const Orvel::Camera* rectCamera);
// The point projected by the main camera, into the rectangle through
// uiCamera (missing: the UI camera).
Orvel::Vector2 WorldPointToLocalPointInRectangle(const Orvel::RectTransform* rect,
                                                 Orvel::Vector3 worldPosition,
                                                 const Orvel::Camera* uiCamera);
// The point projected by worldCamera, onto the rectangle's plane in world
// space through rectCamera; (0, 0, 0) off the plane.
Orvel::Vector3 WorldPointToWorldPointInRectangle(const Orvel::RectTransform* rect,
                                                 Orvel::Vector3 worldPosition,
                                                 const Orvel::Camera* worldCamera,
                                                 const Orvel::Camera* rectCamera);
// The screen point of the rectangle's pivot through the camera (missing:
// the main camera). A missing rectangle: 0, 0.
void GetScreenPosition(const Orvel::RectTransform* rectTransform, const Orvel::Camera* camera,
                       float& x, float& y);
// The engine's screen-to-viewport conversion. A missing camera: 0, 0, 0.
void ScreenPoint2ViewPoint(const Orvel::Camera* camera, float x, float y, float z, float& vx,
                           float& vy, float& vz);
// A child's local position from its anchored position: the anchors'
// midpoint against the parent's pivot, over the parent's size; z is 0.
Orvel::Vector3 AnchorePos2LocalPos(Orvel::Vector2 parentPivot, Orvel::Vector2 parentRectSize,
                                   Orvel::Vector2 anchoredPos, Orvel::Vector2 anchoreMin,
                                   Orvel::Vector2 anchoreMax);
// The engine's padded test: the padding's x is taken off the left, its y
// off the bottom.
bool RectangleContainsScreenPoint(const Orvel::RectTransform* rectTransform,
                                  Orvel::Vector2 pointerPosition, const Orvel::Camera* eventCamera,
                                  Orvel::Vector2 raycastPadding);

// The world point at height worldY under the UI element on screen: the ray
// of worldCamera (missing: the main camera) through the element's screen
// point by uiCamera (missing: the UI camera), started at the world camera's
// position. A horizontal ray answers the world camera's position.
Orvel::Vector3 UIPointToWorldPoint(const Orvel::Transform* target, float worldY,
                                   const Orvel::Camera* uiCamera, const Orvel::Camera* worldCamera);
// The same ray's point at the distance from the world camera's position; a
// ray without a z component answers the camera's position.
Orvel::Vector3 UIPointToWorldPointViaDistance(const Orvel::Transform* target, float distance,
                                              const Orvel::Camera* uiCamera,
                                              const Orvel::Camera* worldCamera);
// Where the camera's (missing: the main camera's) ray through the screen
// point meets the horizontal plane at the height. A ray parallel to the
// plane gives non-finite components.
Orvel::Vector3 ScenePosPos2WorldPos(float x, float y, float xzPlaneHight,
                                    const Orvel::Camera* camera);
// The world width and height of the camera's view `deep` along its forward
// axis from where its viewport rays start.
void GetCameraSize(const Orvel::Camera* camera, float deep, float& width, float& height);
// The direction turned by the Euler angles (degrees), written into the table
// under "x", "y" and "z".
void Rotate(Orvel::Vector3 sourceDir, Orvel::Vector3 rotateEuler, const Lua::Table& tab);

// The rectangle's world corners: bottom-left, top-left, top-right,
// bottom-right.
std::vector<Orvel::Vector3> GetWorldCorners(const Orvel::RectTransform* rectTransform);
// Sizes and places the rectangle to span the two world corners (top-right,
// bottom-left) in its own axes. Corners that are not finite throw
// std::invalid_argument and change nothing.
void SetRectSizeAndPos(Orvel::RectTransform* rectTransform, Orvel::Vector3 worldCorners2,
                       Orvel::Vector3 worldCorner0);
// The screen-space overlap of the two rectangles through the camera
// (missing: the screen-space overlay); the zero rect when they share no area.
Orvel::Rect GetIntersectRect(const Orvel::RectTransform* rectTransformA,
                             const Orvel::RectTransform* rectTransformB,
                             const Orvel::Camera* camera);
// Whether the world x-y extents of the two share an area (touching edges do
// not).
bool AreRectsIntersecting(const Orvel::RectTransform* rect1, const Orvel::RectTransform* rect2);
// The bounds, in worldRoot's local space, of every image on target and its
// descendants (the inactive ones too with includeInactive); zero bounds for
// a missing target, one that is no rectangle, or one without images.
Orvel::Bounds CalcRelativeImageBounds(const Orvel::Transform* target,
                                      const Orvel::Transform* worldRoot, bool includeInactive);
// RectTransformUtilityEx::CalculateRelativeRectTransformBounds.
Orvel::Bounds CalculateRelativeRectTransformBounds(const Orvel::Transform* rectTransform,
                                                   const Orvel::Transform* child, bool recursive);

// Whether a pointer at the screen point hits anything through the raycasters
// of the current event system; false without one.
bool IsPointerOverUIObject(float x, float y);
// The object a click sent to go would reach: go or its nearest ancestor with
// a click handler; null when none has one.
Orvel::GameObject* GetPointClickHandlerGo(Orvel::GameObject* go);
// Whether go itself has a click handler that takes part now.
bool CanHandlePointClickEvent(const Orvel::GameObject* go);

}  // namespace Utils
