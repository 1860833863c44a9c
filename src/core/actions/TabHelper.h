#pragma once
// Setters a tween drives without a script function in between: each member
// captures its targets weakly (an object destroyed later makes the setter
// fail when called, or do nothing where noted) and returns a host callback
// taking one number. Value setters take v as the new value; interpolating
// setters take v as progress, 0 at the start and 1 at the target, unclamped
// so that overshooting curves carry the property past the target and back.
#include <memory>
#include <string>

#include "core/actions/ValueSetter.h"
#include "engine/Math.h"

namespace Orvel {
class CanvasGroup;
class MaterialPropertyBlock;
class Renderer;
class SkinnedMeshRenderer;
class Slider;
class Camera;
class Image;
class Material;
class RectTransform;
class Transform;
}  // namespace Orvel

class TabHelper {
public:
    using Setter = std::shared_ptr<ValueSetter>;
    using Vector3 = Orvel::Vector3;

    TabHelper() = delete;

    // The block's colour property := (v, v, v, 1), then the block goes to the
    // renderer; a destroyed renderer is left alone.
    static Setter SetMaterialColor(Orvel::Renderer* renderer,
                                   std::shared_ptr<Orvel::MaterialPropertyBlock> block,
                                   std::string propertyName);
    // Colour property := (v, v, v, 1); a destroyed material is left alone.
    static Setter SetMaterialColor(Orvel::Material* material, std::string propertyName);
    static Setter SetSliderValue(Orvel::Slider* slider);
    static Setter SetFillAmount(Orvel::Image* image);
    // The colour's alpha := v, red, green and blue as they are at the call.
    static Setter SetImageAlpha(Orvel::Image* image);
    // Local scale := (v, v, v).
    static Setter SetScale(Orvel::Transform* transform);
    static Setter SetCanvasGroup(Orvel::CanvasGroup* group);

    // From the rotation the transform has now to the one looking along the
    // direction with the world's up as up, spherically, v clamped to 0..1.
    static Setter SetDirection(Orvel::Transform* transform, Vector3 direction);
    // The first rotation is not used: the transform's own rotation is the start.
    static Setter SetDirection(Orvel::Transform* transform, Orvel::Quaternion rotation,
                               Orvel::Quaternion targetRotation);

    static Setter SetPosition(Orvel::Transform* transform, Vector3 target);
    static Setter SetPosition(Orvel::Transform* transform, Vector3 start, Vector3 target);
    // World x moves; y and z stay what they are at each call.
    static Setter SetPositionX(Orvel::Transform* transform, float beginX, float targetX);
    static Setter SetLocalPositionX(Orvel::Transform* transform, float targetX);
    static Setter SetLocalPositionY(Orvel::Transform* transform, float targetY);
    static Setter SetLocalPosition(Orvel::Transform* transform, Vector3 target);
    static Setter SetLocalPosition(Orvel::Transform* transform, Vector3 start, Vector3 target);
    // Each call turns the forward direction the transform has at that moment
    // the fraction v of the way towards the target direction.
    static Setter SetFoward(Orvel::Transform* transform, Vector3 forward);
    static Setter SetAnchoredPosition(Orvel::RectTransform* rect, Vector3 target);
    static Setter SetAnchoredPosition(Orvel::RectTransform* rect, Vector3 start, Vector3 target);
    // Angles as plain numbers: 350 to 10 turns back through 180.
    static Setter SetLocalEulerAngles(Orvel::Transform* transform, Vector3 start, Vector3 target);
    static Setter SetEulerAngles(Orvel::Transform* transform, Vector3 start, Vector3 target);

    // Towards where the target is at each call; once the target is gone the
    // setter does nothing.
    static Setter MoveToTarget(Orvel::Transform* target, Orvel::Transform* transform);
    static Setter MoveToTarget(Orvel::Transform* target, Orvel::Transform* transform,
                               Vector3 start);
    static Setter MoveToTargetAndOffset(Orvel::Transform* target, Orvel::Transform* transform,
                                        Vector3 offset);
    static Setter MoveTowardsMidPoint(Orvel::Transform* target1, Orvel::Transform* target2,
                                      Orvel::Transform* transform);
    static Setter MoveTowardsMidPoint(Orvel::Transform* target1, Orvel::Transform* target2,
                                      Orvel::Transform* transform, Vector3 offset);

    // A UI element moving (in its parent rectangle, seen through the UI
    // camera) to where the main camera shows a world point.
    static Setter UIMoveToPosition(Vector3 worldPoint, Orvel::Transform* transform,
                                   Orvel::Camera* uiCamera);
    static Setter UIMoveToWorldPosition(Vector3 from, Vector3 to, Orvel::Transform* transform,
                                        Orvel::Camera* uiCamera);
    static Setter UIRotateToAngle(Vector3 from, Vector3 to, Orvel::Transform* transform);
    // The vector property of the renderer's shared material (the material as
    // it is when made, changed for every renderer sharing it), from its value
    // when made to the target.
    static Setter SetMaterialValueByKey(Orvel::SkinnedMeshRenderer* renderer,
                                        std::string propertyName, Orvel::Vector4 target);
    // A world object moving on screen from where it is to under a UI element.
    static Setter WorldObjMoveToUiPos(Orvel::RectTransform* target, Orvel::Transform* transform,
                                      Orvel::Camera* uiCamera);
};
