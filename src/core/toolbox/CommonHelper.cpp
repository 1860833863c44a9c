/*
 * Helpers for scene objects, UI rectangles, pointer and touch queries, ray hits and simulated
 * clicks. Most calls that take an object first resolve it through TransformOf, RectOf or Live,
 * which throw on a null, destroyed or unsuitable one before anything is changed. The queries that
 * need the event system answer null without one instead. The simulated clicks build their event
 * data in PressOn and deliver it through ExecuteEvents. No state is kept here between calls.
 */
#include "core/toolbox/CommonHelper.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/NotNaN.h"
#include "core/OrvelEngineObjectExtension.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/VertexHelper.h"
#include "ui/input/InputExt.h"

using Orvel::GameObject;
using Orvel::RectTransform;
using Orvel::Transform;
using Orvel::Vector2;
using Orvel::Vector3;

namespace {

// Throwing counterpart of GetTransform, which answers null both for a dead object and for one of
// the wrong kind. The dead case is tested first, so each gets its own message and GetName is
// called only on a live object.
Transform& TransformOf(Orvel::Object* object) {
    if (Orvel::IsNull(object)) throw std::invalid_argument("the object is null or destroyed");
    Transform* transform = CommonHelper::GetTransform(object);
    if (!transform)
        throw std::invalid_argument("'" + object->GetName() +
                                    "' is neither a scene object nor a component");
    return *transform;
}

// The rectangle is the object's transform itself, so a cast finds it, and passing any component of
// a UI object works as well as passing the object.
RectTransform& RectOf(Orvel::Object* object) {
    Transform& transform = TransformOf(object);
    auto* rect = dynamic_cast<RectTransform*>(&transform);
    if (!rect)
        throw std::invalid_argument("'" + transform.gameObject()->GetName() +
                                    "' has no RectTransform");
    return *rect;
}

GameObject& Live(GameObject* object) {
    if (Orvel::IsNull(object)) throw std::invalid_argument("the scene object is null or destroyed");
    return *object;
}

// A missing camera is a state of the scene, not a bad argument, hence the different exception
// type.
Orvel::Camera& MainCamera() {
    Orvel::Camera* camera = Orvel::Camera::main();
    if (!camera) throw std::runtime_error("there is no main camera");
    return *camera;
}

// Compares the collider's own object only: a hit on a collider of the target's child does not
// count as a hit on the target.
bool IsOn(const Orvel::RaycastHit& hit, const GameObject* target) {
    return !Orvel::IsNull(hit.collider) && hit.collider->gameObject() == target;
}

// What the input module would have recorded for a press of the left button
// on the object at its world x and y.
Orvel::PointerEventData PressOn(GameObject& object) {
    Orvel::PointerEventData data(Orvel::EventSystem::current());
    const Vector3 world = object.transform()->position();
    data.SetPosition({world.x, world.y});
    // Equal to the current position, so the data describes a press that has not moved.
    data.SetPressPosition({world.x, world.y});
    data.SetEligibleForClick(true);
    data.SetClickCount(1);
    data.SetPointerPress(&object);
    data.SetRawPointerPress(&object);
    data.SetPointerClick(&object);
    return data;
}

// A handler may destroy the object between the deliveries: what is gone gets
// nothing more.
void Release(const Orvel::Ref<GameObject>& object, Orvel::PointerEventData& data) {
    Orvel::ExecuteEvents::Execute(object.Get(), data, Orvel::ExecuteEvents::pointerUpHandler);
    Orvel::ExecuteEvents::Execute(object.Get(), data, Orvel::ExecuteEvents::pointerClickHandler);
}

}  // namespace

// A scene object is not a component, so each needs its own cast. Other engine objects have no
// transform and answer null, as does a destroyed one.
Transform* CommonHelper::GetTransform(Orvel::Object* object) {
    if (Orvel::IsNull(object)) return nullptr;
    if (auto* scene = dynamic_cast<GameObject*>(object)) return scene->transform();
    if (auto* component = dynamic_cast<Orvel::Component*>(object)) return component->transform();
    return nullptr;
}

void CommonHelper::GetLocalPosition(Orvel::Object* object, float& x, float& y, float& z) {
    const Vector3 p = TransformOf(object).localPosition();
    x = p.x;
    y = p.y;
    z = p.z;
}

void CommonHelper::SetLocalPosition(Orvel::Object* object, float x, float y, float z) {
    // All three values pass NotNaN before the setter is called, so a rejected one leaves the
    // position as it was.
    TransformOf(object).SetLocalPosition({NotNaN(x, "x"), NotNaN(y, "y"), NotNaN(z, "z")});
}

// Scales all three local axes by one factor, taken from the world x axis, so their proportions
// stay. With local scale (2, 4, 2), world x 4 and a wanted scale of 6, the factor is 6 / 4 and the
// local scale becomes (3, 6, 3). The absolute value lets a mirrored object keep its sign under a
// positive scale.
void CommonHelper::SetLossyScale(Orvel::Object* object, float scale) {
    NotNaN(scale, "scale");
    Transform& transform = TransformOf(object);
    const float worldX = std::abs(transform.lossyScale().x);
    // No factor can bring a zero world scale to another size, and the division below needs a
    // nonzero value, so the object is left unchanged.
    if (worldX == 0) return;
    const Vector3 local = transform.localScale();
    transform.SetLocalScale(
        {local.x * scale / worldX, local.y * scale / worldX, local.z * scale / worldX});
}

Vector2 CommonHelper::GetUISize(Orvel::Object* object) {
    const Orvel::Rect rect = RectOf(object).rect();
    return {rect.width, rect.height};
}

void CommonHelper::SetUIWidth(Orvel::Object* object, float width) {
    RectOf(object).SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                             NotNaN(width, "width"));
}

void CommonHelper::SetUIHeight(Orvel::Object* object, float height) {
    RectOf(object).SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                             NotNaN(height, "height"));
}

void CommonHelper::SetUISize(Orvel::Object* object, float width, float height) {
    RectTransform& rect = RectOf(object);
    // Tested before either axis is set: a rejected height must not leave the rectangle with only
    // its width changed.
    NotNaN(height, "height");
    rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, NotNaN(width, "width"));
    rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
}

void CommonHelper::SetCanvasGroupParams(Orvel::CanvasGroup* group, float alpha, bool interactable,
                                        bool blocksRaycasts, bool ignoreParentGroups) {
    if (Orvel::IsNull(group)) throw std::invalid_argument("the canvas group is null or destroyed");
    // The alpha goes first because it is the one value that can be rejected; the flags are then
    // still untouched.
    group->SetAlpha(NotNaN(alpha, "alpha"));
    group->SetInteractable(interactable);
    group->SetBlocksRaycasts(blocksRaycasts);
    group->SetIgnoreParentGroups(ignoreParentGroups);
}

// Without `penetrate` only the single hit Raycast reports is compared, so the answer is false when
// that hit is another object. With it, the target may be anywhere among the hits along the ray.
// Throws without a main camera.
bool CommonHelper::IsPointerSelectSceneObjectByRay(GameObject* target, bool penetrate,
                                                   float maxDistance, int32_t layerMask) {
    const GameObject& object = Live(target);
    const Orvel::Ray ray =
        OrvelEngineObjectExtension::ScreenPointToRayExt(MainCamera(), InputExt::mousePosition());
    if (!penetrate) {
        Orvel::RaycastHit hit;
        return Orvel::Physics::Raycast(ray, hit, maxDistance, layerMask) && IsOn(hit, &object);
    }
    for (const Orvel::RaycastHit& hit : Orvel::Physics::RaycastAll(ray, maxDistance, layerMask))
        if (IsOn(hit, &object)) return true;
    return false;
}

// Answers the event system's selected object, not the one under the pointer; the pointer and touch
// tests only decide whether to answer it. The result can therefore be null even when a test
// succeeds.
GameObject* CommonHelper::GetPointerSceneObjectInEnd() {
    const Orvel::EventSystem* system = Orvel::EventSystem::current();
    if (!system) return nullptr;
    if (system->IsPointerOverGameObject()) return system->currentSelectedGameObject();
    // The count is tested first, so touch 0 is read only when there is one.
    if (Orvel::Input::touchCount() > 0 &&
        Orvel::Input::GetTouch(0).phase == Orvel::TouchPhase::Ended)
        return system->currentSelectedGameObject();
    return nullptr;
}

GameObject* CommonHelper::GetPointerEnterSceneObject() {
    Orvel::EventSystem* system = Orvel::EventSystem::current();
    if (!system) return nullptr;
    Orvel::PointerEventData data(system);
    data.SetPosition(Orvel::Input::touchCount() > 0 ? Orvel::Input::GetTouch(0).position
                                                    : Vector2{0, 0});
    std::vector<Orvel::RaycastResult> results;
    system->RaycastAll(data, results);
    // The first entry in the order RaycastAll left them; nothing is sorted here.
    return results.empty() ? nullptr : results.front().gameObject;
}

Orvel::Button* CommonHelper::CreateTransparentButton(Transform* parent, float width, float height) {
    if (Orvel::IsNull(parent)) throw std::invalid_argument("the parent is null or destroyed");
    // Both sizes are tested before the object is created, so a rejected one leaves no half-built
    // button in the scene.
    NotNaN(width, "width");
    NotNaN(height, "height");
    GameObject* object = GameObject::Create("TransparentButton");
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetParent(parent, false);
    rect->SetAsFirstSibling();
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
    rect->SetLocalPosition(Vector3::zero());
    auto* image = object->AddComponent<Orvel::Image>();
    image->SetColor(Orvel::Color::clear());
    // The image is invisible but must still receive raycasts: it is the area the button is pressed
    // on.
    image->SetRaycastTarget(true);
    auto* button = object->AddComponent<Orvel::Button>();
    // No visual transition, so the button's states do not alter the clear image.
    button->SetTransition(Orvel::Selectable::Transition::None);
    return button;
}

// The index is passed on unchecked; callers keep it below the touch count. The touch is copied
// once, so all outputs describe the same moment.
void CommonHelper::GetTouch(int32_t index, Orvel::TouchPhase& phase, float& x, float& y,
                            int32_t& fingerId, Orvel::TouchType& type) {
    const Orvel::Touch touch = Orvel::Input::GetTouch(index);
    phase = touch.phase;
    x = touch.position.x;
    y = touch.position.y;
    fingerId = touch.fingerId;
    type = touch.type;
}

// As GetTouch, but with the phase as a plain integer and without the touch type.
void CommonHelper::GetTouchEx(int32_t index, int32_t& phase, float& x, float& y,
                              int32_t& fingerId) {
    const Orvel::Touch touch = Orvel::Input::GetTouch(index);
    phase = static_cast<int32_t>(touch.phase);
    x = touch.position.x;
    y = touch.position.y;
    fingerId = touch.fingerId;
}

// Every hit along the ray is examined, so objects in front do not hide the target. If several of
// the target's colliders are hit, the first in RaycastAll's order gives the point.
bool CommonHelper::ScreenPointRayCasterPoint(Vector2 screenPoint, Orvel::Camera* camera,
                                             GameObject* target, float maxDistance,
                                             int32_t layerMask, Vector3& point) {
    // Set before anything can throw or miss, so the caller never reads a stale point.
    point = Vector3::zero();
    const GameObject& object = Live(target);
    // The main camera is looked up only when none is given, so a call with its own camera works in
    // a scene without a main one.
    const Orvel::Camera& through = Orvel::IsNull(camera) ? MainCamera() : *camera;
    const Orvel::Ray ray =
        OrvelEngineObjectExtension::ScreenPointToRayExt(through, {screenPoint.x, screenPoint.y, 0});
    for (const Orvel::RaycastHit& hit : Orvel::Physics::RaycastAll(ray, maxDistance, layerMask)) {
        if (!IsOn(hit, &object)) continue;
        point = hit.point;
        return true;
    }
    return false;
}

void CommonHelper::SetChildsActive(GameObject* object, bool active) {
    // By handle: a child's activation may destroy or move its siblings.
    std::vector<Orvel::Ref<GameObject>> children;
    // Direct children only; the object itself and deeper descendants are not set.
    for (Transform* child : Live(object).transform()->children())
        children.emplace_back(child->gameObject());
    for (const Orvel::Ref<GameObject>& child : children)
        if (GameObject* live = child.Get()) live->SetActive(active);
}

// Sends down, up and click in that order with the same event data, so what one handler changes in
// it the next one sees.
void CommonHelper::SimulateClick(GameObject* object) {
    Orvel::PointerEventData data = PressOn(Live(object));
    // Taken before the first delivery, since the down handler may already destroy the object.
    const Orvel::Ref<GameObject> target(object);
    Orvel::ExecuteEvents::Execute(target.Get(), data, Orvel::ExecuteEvents::pointerDownHandler);
    Release(target, data);
}

// The press half alone. SimulateUpClick builds its own event data, so nothing a handler stores in
// this one reaches the release.
void CommonHelper::SimulateDownClick(GameObject* object) {
    Orvel::PointerEventData data = PressOn(Live(object));
    Orvel::ExecuteEvents::Execute(object, data, Orvel::ExecuteEvents::pointerDownHandler);
}

// Sends up and then click, whether or not a press was simulated before.
void CommonHelper::SimulateUpClick(GameObject* object) {
    Orvel::PointerEventData data = PressOn(Live(object));
    Release(Orvel::Ref<GameObject>(object), data);
}

// Fixes the vertex colour to white, so callers give only the position and the texture coordinate.
void CommonHelper::AddVert(Orvel::VertexHelper& vertices, Vector3 position, Vector2 uv) {
    vertices.AddVert(position, Orvel::Color::white(), uv);
}
