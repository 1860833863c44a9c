// Members with outputs answer the result first, then the outputs in order:
//   x, y, z = GetLocalPosition(obj)
//   phase, x, y, fingerId, type = GetTouch(index)
//   phase, x, y, fingerId = GetTouchEx(index)
//   hit, point = ScreenPointRayCasterPoint(x, y, camera, obj, maxDistance, layerMask)
// A screen point or a vertex's position and texture coordinate may also be
// given as tables ({x, y}, {x, y, z}); the UI size and the hit point come back
// as tables. A camera given as nil means the main camera.
#include "core/toolbox/CommonHelperBindings.h"

#include <cstdint>
#include <optional>

#include <lua.hpp>

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "core/toolbox/CommonHelper.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/VertexHelper.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

using H = CommonHelper;
using Camera = std::optional<Orvel::Camera*>;
using Orvel::Vector2;
using Orvel::Vector3;

void BindVertexHelper(Lua::Env& env) {
    using V = Orvel::VertexHelper;
    Lua::Class<V>(env, "Orvel.VertexHelper")
        .ctor<>()
        .property("currentVertCount", &V::currentVertCount)
        .property("currentIndexCount", &V::currentIndexCount);
}

void BindPlacement(Lua::Class<CommonHelper>& cls) {
    cls.staticFunction("GetTransform",
                       // Destroyed objects too (as null): GetTransform answers nothing for
                       // them instead of raising.
                       [](Lua::Missable<Orvel::Object> object) {
                           return Lua::EngineObject{H::GetTransform(object.object)};
                       })
        .staticFunction("GetLocalPosition", &H::GetLocalPosition)
        .staticFunction("SetLocalPosition", &H::SetLocalPosition)
        .staticFunction("SetLossyScale", &H::SetLossyScale)
        .staticFunction("GetUISize", &H::GetUISize)
        .staticFunction("SetUIWidth", &H::SetUIWidth)
        .staticFunction("SetUIHeight", &H::SetUIHeight)
        .staticFunction("SetUISize", &H::SetUISize)
        .staticFunction("SetCanvasGroupParams", &H::SetCanvasGroupParams)
        .staticFunction("SetChildsActive", &H::SetChildsActive)
        .staticFunction("CreateTransparentButton", &H::CreateTransparentButton);
}

void BindPointer(Lua::Class<CommonHelper>& cls) {
    using G = Orvel::GameObject;
    cls.staticFunction("IsPointerSelectSceneObjectByRay", &H::IsPointerSelectSceneObjectByRay)
        .staticFunction("GetPointerSceneObjectInEnd", &H::GetPointerSceneObjectInEnd)
        .staticFunction("GetPointerEnterSceneObject", &H::GetPointerEnterSceneObject)
        .staticFunction("GetTouch", &H::GetTouch)
        .staticFunction("GetTouchEx", &H::GetTouchEx)
        .staticFunction("ScreenPointRayCasterPoint",
                        [](float x, float y, Camera camera, G* target, float maxDistance,
                           int32_t layerMask, Vector3& point) {
                            return H::ScreenPointRayCasterPoint({x, y}, camera.value_or(nullptr),
                                                                target, maxDistance, layerMask,
                                                                point);
                        })
        .staticFunction("ScreenPointRayCasterPoint",
                        [](Vector2 screenPoint, Camera camera, G* target, float maxDistance,
                           int32_t layerMask, Vector3& point) {
                            return H::ScreenPointRayCasterPoint(screenPoint,
                                                                camera.value_or(nullptr), target,
                                                                maxDistance, layerMask, point);
                        })
        .staticFunction("SimulateClick", &H::SimulateClick)
        .staticFunction("SimulateDownClick", &H::SimulateDownClick)
        .staticFunction("SimulateUpClick", &H::SimulateUpClick);
}

void BindMesh(Lua::Class<CommonHelper>& cls) {
    using V = Orvel::VertexHelper;
    cls.staticFunction("AddVert",
                       [](V& vertices, float x, float y, float z, float u, float v) {
                           H::AddVert(vertices, {x, y, z}, {u, v});
                       })
        .staticFunction("AddVert", [](V& vertices, Vector3 position, Vector2 uv) {
            H::AddVert(vertices, position, uv);
        });
}

}  // namespace

void BindCommonHelper(Lua::Env& env) {
    BindVertexHelper(env);
    Lua::Class<CommonHelper> cls(env, "CommonHelper");
    BindPlacement(cls);
    BindPointer(cls);
    BindMesh(cls);
}
