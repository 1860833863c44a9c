#pragma once

#include <cstdint>

#include "engine/Input.h"
#include "engine/Math.h"

namespace Orvel {
class Button;
class Camera;
class CanvasGroup;
class GameObject;
class Object;
class Transform;
class VertexHelper;
}  // namespace Orvel

// UI and pointer utilities for the scripts: sizes and positions of anything
// with a transform, canvas-group settings, picking by a physics ray under the
// pointer, the UI object under a finger, touches as plain numbers, a
// transparent click catcher, simulated clicks and a vertex writer for custom
// UI meshes. No state; main thread only.
//
// "Engine object" arguments take a scene object or a component of one. A
// missing (null or destroyed) object, or one without the transform a member
// needs, throws std::invalid_argument; so does NaN in a position, scale or
// size. A member that needs the main camera throws std::runtime_error when
// there is none.
class CommonHelper {
public:
    CommonHelper() = delete;

    // The scene object's transform, or the transform of the object a
    // component sits on; null for an empty or destroyed reference and for an
    // object that is neither.
    static Orvel::Transform* GetTransform(Orvel::Object* object);

    static void GetLocalPosition(Orvel::Object* object, float& x, float& y, float& z);
    static void SetLocalPosition(Orvel::Object* object, float x, float y, float z);
    // Makes `scale` the world scale along x, keeping its sign and the other
    // axes in proportion: the local scale times scale / |world x|. With a
    // world x of 0 nothing changes (there is nothing to divide by).
    static void SetLossyScale(Orvel::Object* object, float scale);

    // The size of the object's UI rectangle (its RectTransform's rect).
    static Orvel::Vector2 GetUISize(Orvel::Object* object);
    // Sizes along one axis with the current anchors.
    static void SetUIWidth(Orvel::Object* object, float width);
    static void SetUIHeight(Orvel::Object* object, float height);
    // Width first, then height.
    static void SetUISize(Orvel::Object* object, float width, float height);

    static void SetCanvasGroupParams(Orvel::CanvasGroup* group, float alpha, bool interactable,
                                     bool blocksRaycasts, bool ignoreParentGroups);

    // Casts the main camera's ray through the input facade's pointer. Without
    // penetrate only the nearest hit counts; with it any hit does. True when
    // a counted hit's collider is on the target.
    static bool IsPointerSelectSceneObjectByRay(Orvel::GameObject* target, bool penetrate,
                                                float maxDistance, int32_t layerMask);
    // The event system's selected object while the mouse is over the UI or
    // touch 0 has just ended; otherwise (and without an event system) null.
    static Orvel::GameObject* GetPointerSceneObjectInEnd();
    // The topmost UI object at touch 0 (at (0, 0) without a touch); null when
    // nothing is hit or there is no event system.
    static Orvel::GameObject* GetPointerEnterSceneObject();

    // A "TransparentButton" filling width x height as the parent's first
    // child: a clear raycast-target image and a button without transition.
    static Orvel::Button* CreateTransparentButton(Orvel::Transform* parent, float width,
                                                  float height);

    // The engine's touch at the index (std::out_of_range for one it does not
    // have), as plain numbers.
    static void GetTouch(int32_t index, Orvel::TouchPhase& phase, float& x, float& y,
                         int32_t& fingerId, Orvel::TouchType& type);
    static void GetTouchEx(int32_t index, int32_t& phase, float& x, float& y, int32_t& fingerId);

    // Casts the camera's ray (the main camera's when camera is null) through
    // the screen point and walks every hit in the order returned: true and
    // the hit point at the first whose collider is on the target, else false
    // and (0, 0, 0).
    static bool ScreenPointRayCasterPoint(Orvel::Vector2 screenPoint, Orvel::Camera* camera,
                                          Orvel::GameObject* target, float maxDistance,
                                          int32_t layerMask, Orvel::Vector3& point);

    // The active flag of each direct child; deeper ones keep theirs.
    static void SetChildsActive(Orvel::GameObject* object, bool active);

    // Pointer events at the object's world x and y, delivered to the object's
    // own handlers only (never its parents'): the press is pointer-down, the
    // release pointer-up then pointer-click, a click both in that order.
    static void SimulateClick(Orvel::GameObject* object);
    static void SimulateDownClick(Orvel::GameObject* object);
    static void SimulateUpClick(Orvel::GameObject* object);

    // One vertex, opaque white, texture coordinate (u, v).
    static void AddVert(Orvel::VertexHelper& vertices, Orvel::Vector3 position, Orvel::Vector2 uv);
};
