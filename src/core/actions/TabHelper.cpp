/*
 * Builds callbacks that take one float v and apply it to an engine object, so that a tween can
 * drive colours, UI values, positions and rotations. A factory runs once, captures its targets
 * through Ref and often reads the start value there and then; the returned setter runs later, once
 * per reported value. Setters with a start and a target expect v as a progress from 0 to 1, while
 * the plain ones write v itself. Position and angle blends do not clamp v, so overshooting curves
 * carry past the target, but rotations built by Rotate stop at their ends.
 */
#include "core/actions/TabHelper.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/OrvelEngineObjectExtension.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/SkinnedMeshRenderer.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Slider.h"

namespace {

using Orvel::Quaternion;
using Orvel::Ref;
using Orvel::Transform;
using Orvel::Vector2;
using Orvel::Vector3;
using Setter = TabHelper::Setter;

// Moves the lambda into a shared ValueSetter, so whatever the lambda captured lives as long as the
// setter does.
template <class Fn>
Setter Make(Fn fn) {
    return std::make_shared<ValueSetter>(std::move(fn));
}

// v is not limited: from 0 to 10, v = 1.1 gives 11, which lets the back and elastic curves
// overshoot.
Vector3 Lerp(Vector3 start, Vector3 target, float v) {
    return start + (target - start) * v;
}

float Lerp(float start, float target, float v) {
    return start + (target - start) * v;
}

// Scales to unit length; a zero quaternion has no direction to keep and becomes the identity
// instead of dividing by zero.
Quaternion Normalized(Quaternion q) {
    const float n = std::sqrt(Quaternion::Dot(q, q));
    if (n == 0) return Quaternion::identity();
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// The rotation whose basis is (x, y, z), the columns of a rotation matrix.
Quaternion FromBasis(Vector3 x, Vector3 y, Vector3 z) {
    // For a rotation matrix the trace is 4w² - 1, so a positive trace means |w| is above 0.5 and
    // can be divided by. Otherwise the branches below pick the largest of x, y and z, as a divisor
    // near zero would magnify rounding errors. In each branch s is four times the chosen
    // component.
    const float trace = x.x + y.y + z.z;
    if (trace > 0) {
        const float s = std::sqrt(trace + 1) * 2;
        return Normalized({(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s});
    }
    // A half turn about x has the diagonal (1, -1, -1) and trace -1: s is 4 here and the result is
    // x = 1 with the rest 0.
    if (x.x > y.y && x.x > z.z) {
        const float s = std::sqrt(1 + x.x - y.y - z.z) * 2;
        return Normalized({0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s});
    }
    // Comparing with z alone is enough: the test above failed, so x.x cannot be the strict
    // maximum.
    if (y.y > z.z) {
        const float s = std::sqrt(1 + y.y - x.x - z.z) * 2;
        return Normalized({(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s});
    }
    const float s = std::sqrt(1 + z.z - x.x - y.y) * 2;
    return Normalized({(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s});
}

// Looking along `forward` with the world's up as up; a zero direction looks
// nowhere (no turn), one along the up axis keeps the world's x as its right.
Quaternion LookRotation(Vector3 forward) {
    const float length = forward.magnitude();
    if (length == 0 || !std::isfinite(length)) return Quaternion::identity();
    const Vector3 z = forward / length;
    // up × forward gives the right-hand axis: forward (0, 0, 1) yields (1, 0, 0). Its length is
    // the sine of the angle between the two, so it vanishes when looking straight up or down, and
    // dividing by it would give a meaningless axis.
    Vector3 x = Vector3::Cross(Vector3::up(), z);
    const float side = x.magnitude();
    x = side < 1e-6f ? Vector3::right() : x / side;
    return FromBasis(x, Vector3::Cross(z, x), z);
}

// Spherical interpolation, the short way round; the ends are exact.
Quaternion Slerp(Quaternion a, Quaternion b, float t) {
    // Written as a negation so that a NaN t also returns the start.
    if (!(t > 0)) return a;
    if (t >= 1) return b;
    float cosine = Quaternion::Dot(a, b);
    // q and -q are the same rotation. A negative dot product means the long way round, so one end
    // is negated.
    if (cosine < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    float wa = 1 - t;
    float wb = t;
    // Near-equal rotations keep the linear weights, because the sine would approach zero. This
    // also keeps a cosine rounded above 1 away from acos, which would return NaN. The final
    // normalization restores the unit length that linear weights lose.
    if (cosine < 0.9995f) {
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        wa = std::sin((1 - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    return Normalized(
        {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Setter Rotate(Transform* transform, Quaternion target) {
    // The start is fixed when the setter is made; turns made between then and the first call are
    // overwritten.
    const Quaternion start = Ref<Transform>(transform)->rotation();
    return Make([t = Ref<Transform>(transform), start, target](float v) {
        t->SetRotation(Slerp(start, target, std::clamp(v, 0.0f, 1.0f)));
    });
}

const Orvel::Camera& MainCamera() {
    // Throws instead of returning null, so callers can use the reference directly.
    const Orvel::Camera* camera = Orvel::Camera::main();
    if (!camera) throw std::logic_error("There is no main camera");
    return *camera;
}

// The parent as a UI rectangle, empty when it is none.
Ref<Orvel::RectTransform> ParentRect(Transform* transform) {
    return Ref<Orvel::RectTransform>(
        dynamic_cast<Orvel::RectTransform*>(Ref<Transform>(transform)->parent()));
}

// Where the main camera shows `world`, as a local point of the rectangle
// seen through the UI camera; (0, 0) when the rectangle's plane is missed.
Vector2 LocalPointOf(const Orvel::Camera& mainCamera, Vector3 world,
                     const Ref<Orvel::RectTransform>& rect, const Ref<Orvel::Camera>& uiCamera) {
    // Only x and y of the screen point are used below; its z plays no part in the rectangle
    // lookup.
    const Vector3 screen = OrvelEngineObjectExtension::WorldToScreenPointExt(mainCamera, world);
    Vector2 local;
    Orvel::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        rect.Get(), {screen.x, screen.y}, uiCamera.Get(), local);
    return local;
}

}  // namespace

Setter TabHelper::SetMaterialColor(Orvel::Renderer* renderer,
                                   std::shared_ptr<Orvel::MaterialPropertyBlock> block,
                                   std::string propertyName) {
    // The setter shares ownership of the block and refills the same one on each call. A block
    // passed in stays shared with the caller, so changes made there are sent along too.
    if (!block) block = std::make_shared<Orvel::MaterialPropertyBlock>();
    return Make([r = Ref<Orvel::Renderer>(renderer), block = std::move(block),
                 name = std::move(propertyName)](float v) {
        Orvel::Renderer* target = r.Get();
        // A missing renderer makes the call do nothing, so the tween can run to its end.
        if (!target) return;
        // v becomes a grey level with full alpha, not a factor on the existing colour.
        block->SetVector(name, {v, v, v, 1});
        target->SetPropertyBlock(*block);
    });
}

Setter TabHelper::SetMaterialColor(Orvel::Material* material, std::string propertyName) {
    return Make([m = Ref<Orvel::Material>(material), name = std::move(propertyName)](float v) {
        if (Orvel::Material* target = m.Get()) target->SetColor(name, {v, v, v, 1});
    });
}

// v goes in as it is, so the tween's begin and end values must already be in the slider's own
// range.
Setter TabHelper::SetSliderValue(Orvel::Slider* slider) {
    return Make([s = Ref<Orvel::Slider>(slider)](float v) { s->SetValue(v); });
}

Setter TabHelper::SetFillAmount(Orvel::Image* image) {
    return Make([i = Ref<Orvel::Image>(image)](float v) { i->SetFillAmount(v); });
}

Setter TabHelper::SetImageAlpha(Orvel::Image* image) {
    return Make([i = Ref<Orvel::Image>(image)](float v) {
        // Reads the current colour each time, so red, green and blue changed elsewhere during a
        // fade are kept.
        Orvel::Color color = i->color();
        color.a = v;
        i->SetColor(color);
    });
}

Setter TabHelper::SetScale(Transform* transform) {
    // Writes the same v to the three axes, replacing any uneven scale.
    return Make([t = Ref<Transform>(transform)](float v) { t->SetLocalScale({v, v, v}); });
}

Setter TabHelper::SetCanvasGroup(Orvel::CanvasGroup* group) {
    return Make([g = Ref<Orvel::CanvasGroup>(group)](float v) { g->SetAlpha(v); });
}

Setter TabHelper::SetDirection(Transform* transform, Vector3 direction) {
    // The direction becomes a rotation once, here. A zero direction gives the identity, so the
    // transform then turns towards no rotation.
    return Rotate(transform, LookRotation(direction));
}

Setter TabHelper::SetDirection(Transform* transform, Quaternion, Quaternion targetRotation) {
    // The turn begins at the rotation Rotate reads from the transform at creation.
    return Rotate(transform, targetRotation);
}

Setter TabHelper::SetPosition(Transform* transform, Vector3 target) {
    // The start is the position at creation. If the transform moves before the tween starts, the
    // first report puts it back.
    return SetPosition(transform, Ref<Transform>(transform)->position(), target);
}

Setter TabHelper::SetPosition(Transform* transform, Vector3 start, Vector3 target) {
    return Make([t = Ref<Transform>(transform), start, target](float v) {
        t->SetPosition(Lerp(start, target, v));
    });
}

Setter TabHelper::SetPositionX(Transform* transform, float beginX, float targetX) {
    return Make([t = Ref<Transform>(transform), beginX, targetX](float v) {
        // y and z are read afresh on each call, so something else can move the transform along
        // them meanwhile. From 2 to 10, v = 0.25 sets x to 4.
        Vector3 p = t->position();
        p.x = Lerp(beginX, targetX, v);
        t->SetPosition(p);
    });
}

Setter TabHelper::SetLocalPositionX(Transform* transform, float targetX) {
    const float begin = Ref<Transform>(transform)->localPosition().x;
    return Make([t = Ref<Transform>(transform), begin, targetX](float v) {
        Vector3 p = t->localPosition();
        p.x = Lerp(begin, targetX, v);
        t->SetLocalPosition(p);
    });
}

Setter TabHelper::SetLocalPositionY(Transform* transform, float targetY) {
    // Just the start of y is fixed here; x and z are re-read in the setter, so this can run
    // together with SetLocalPositionX on one transform.
    const float begin = Ref<Transform>(transform)->localPosition().y;
    return Make([t = Ref<Transform>(transform), begin, targetY](float v) {
        Vector3 p = t->localPosition();
        p.y = Lerp(begin, targetY, v);
        t->SetLocalPosition(p);
    });
}

Setter TabHelper::SetLocalPosition(Transform* transform, Vector3 target) {
    return SetLocalPosition(transform, Ref<Transform>(transform)->localPosition(), target);
}

Setter TabHelper::SetLocalPosition(Transform* transform, Vector3 start, Vector3 target) {
    return Make([t = Ref<Transform>(transform), start, target](float v) {
        t->SetLocalPosition(Lerp(start, target, v));
    });
}

Setter TabHelper::SetFoward(Transform* transform, Vector3 forward) {
    return Make([t = Ref<Transform>(transform), forward](float v) {
        // The start is the current direction at each call, not a fixed one, so v is a share of
        // what is left: two calls with 0.5 cover about three quarters of the blend. The new
        // rotation also takes the world's up, which drops any roll.
        const Vector3 current = t->rotation() * Vector3::forward();
        t->SetRotation(LookRotation(Lerp(current, forward, v)));
    });
}

Setter TabHelper::SetAnchoredPosition(Orvel::RectTransform* rect, Vector3 target) {
    return SetAnchoredPosition(rect, Ref<Orvel::RectTransform>(rect)->anchoredPosition3D(), target);
}

Setter TabHelper::SetAnchoredPosition(Orvel::RectTransform* rect, Vector3 start, Vector3 target) {
    return Make([r = Ref<Orvel::RectTransform>(rect), start, target](float v) {
        r->SetAnchoredPosition3D(Lerp(start, target, v));
    });
}

Setter TabHelper::SetLocalEulerAngles(Transform* transform, Vector3 start, Vector3 target) {
    return Make([t = Ref<Transform>(transform), start, target](float v) {
        // Blends each angle as a plain number, with no short way round: 350 to 10 passes 180 at v
        // = 0.5. Callers who want the short turn pass 350 to 370.
        t->SetLocalEulerAngles(Lerp(start, target, v));
    });
}

Setter TabHelper::SetEulerAngles(Transform* transform, Vector3 start, Vector3 target) {
    return Make([t = Ref<Transform>(transform), start, target](float v) {
        // Blends the angles in the same plain way, but sets the world rotation where
        // SetLocalEulerAngles sets the local one.
        t->SetRotation(Quaternion::Euler(Lerp(start, target, v)));
    });
}

Setter TabHelper::MoveToTarget(Transform* target, Transform* transform) {
    return MoveToTarget(target, transform, Ref<Transform>(transform)->position());
}

Setter TabHelper::MoveToTarget(Transform* target, Transform* transform, Vector3 start) {
    return Make([to = Ref<Transform>(target), t = Ref<Transform>(transform), start](float v) {
        // The target is looked up and read at each call, so a moving target is followed while the
        // start stays fixed. Once it is gone the transform stays where it was.
        const Transform* end = to.Get();
        if (!end) return;
        t->SetPosition(Lerp(start, end->position(), v));
    });
}

Setter TabHelper::MoveToTargetAndOffset(Transform* target, Transform* transform, Vector3 offset) {
    const Vector3 start = Ref<Transform>(transform)->position();
    // The offset is added in world axes to the target's current position, so it does not turn with
    // the target.
    return Make([to = Ref<Transform>(target), t = Ref<Transform>(transform), start,
                 offset](float v) { t->SetPosition(Lerp(start, to->position() + offset, v)); });
}

Setter TabHelper::MoveTowardsMidPoint(Transform* target1, Transform* target2,
                                      Transform* transform) {
    return MoveTowardsMidPoint(target1, target2, transform, Vector3::zero());
}

Setter TabHelper::MoveTowardsMidPoint(Transform* target1, Transform* target2, Transform* transform,
                                      Vector3 offset) {
    const Vector3 start = Ref<Transform>(transform)->position();
    return Make([a = Ref<Transform>(target1), b = Ref<Transform>(target2),
                 t = Ref<Transform>(transform), start, offset](float v) {
        // Recomputed on each call, so the goal follows both targets: x positions 2 and 6 give 4
        // before the offset.
        const Vector3 mid = (a->position() + b->position()) * 0.5f;
        t->SetPosition(Lerp(start, mid + offset, v));
    });
}

Setter TabHelper::UIMoveToPosition(Vector3 worldPoint, Transform* transform,
                                   Orvel::Camera* uiCamera) {
    // The main camera is captured once, so a later change of main camera does not affect this
    // setter.
    const Ref<Orvel::Camera> mainCamera(Orvel::Camera::main());
    const Vector3 local = Ref<Transform>(transform)->localPosition();
    const Vector2 start{local.x, local.y};
    return Make([worldPoint, t = Ref<Transform>(transform), ui = Ref<Orvel::Camera>(uiCamera),
                 mainCamera, rect = ParentRect(transform), start](float v) {
        // The goal is projected anew each call, which follows camera movement. It is a local point
        // of the parent rectangle, the same space as the local position in start, so the two can
        // be blended.
        const Vector2 p = LocalPointOf(*mainCamera, worldPoint, rect, ui);
        const Vector2 at = start + (p - start) * v;
        t->SetLocalPosition({at.x, at.y, 0});
    });
}

Setter TabHelper::UIMoveToWorldPosition(Vector3 from, Vector3 to, Transform* transform,
                                        Orvel::Camera* uiCamera) {
    const Ref<Orvel::Camera> mainCamera(Orvel::Camera::main());
    return Make([from, to, t = Ref<Transform>(transform), ui = Ref<Orvel::Camera>(uiCamera),
                 mainCamera, rect = ParentRect(transform)](float v) {
        // Here the blend happens in world space and the result is then projected, so the element
        // follows the image of a straight world path. UIMoveToPosition instead blends in the
        // rectangle from where the element stood.
        const Vector2 p = LocalPointOf(*mainCamera, Lerp(from, to, v), rect, ui);
        t->SetLocalPosition({p.x, p.y, 0});
    });
}

Setter TabHelper::UIRotateToAngle(Vector3 from, Vector3 to, Transform* transform) {
    return SetLocalEulerAngles(transform, from, to);
}

Setter TabHelper::SetMaterialValueByKey(Orvel::SkinnedMeshRenderer* renderer,
                                        std::string propertyName, Orvel::Vector4 target) {
    const Ref<Orvel::Material> material(
        Ref<Orvel::SkinnedMeshRenderer>(renderer)->sharedMaterial());
    // Material and start vector are read once; giving the renderer another material later does not
    // redirect the setter. The blend covers the four components.
    const Orvel::Vector4 start = material->GetVector(propertyName);
    return Make([material, name = std::move(propertyName), start, target](float v) {
        material->SetVector(name, start + (target - start) * v);
    });
}

Setter TabHelper::WorldObjMoveToUiPos(Orvel::RectTransform* target, Transform* transform,
                                      Orvel::Camera* uiCamera) {
    // Both ends are turned into screen points once, the start through the main camera and the goal
    // through the UI camera, so later movement of the UI target is not followed. Without a main
    // camera this already throws at creation.
    const Vector3 a = OrvelEngineObjectExtension::WorldToScreenPointExt(
        MainCamera(), Ref<Transform>(transform)->position());
    const Vector3 b = OrvelEngineObjectExtension::WorldToScreenPointExt(
        *Ref<Orvel::Camera>(uiCamera), Ref<Orvel::RectTransform>(target)->position());
    return Make([t = Ref<Transform>(transform), a, b](float v) {
        // The blend runs in screen space, z included, and is turned back into a world position
        // through whichever camera is main at that call.
        t->SetPosition(
            OrvelEngineObjectExtension::ScreenToWorldPointExt(MainCamera(), Lerp(a, b, v)));
    });
}
