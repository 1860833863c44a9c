// The engine objects' members as the scripts reach them: hierarchy, flags,
// placement as tables, components by class table and by name, the camera's
// conversions, curves, and what destroyed objects and bad values answer.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/EngineObjectBinding.h"
#include "core/EngineValueBinding.h"
#include "core/LogCapture.h"
#include "core/OrvelEngineObjectExtension.h"
#include "core/ScriptBindings.h"
#include "engine/Behaviour.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "native/LuaClass.h"
#include "native/LuaEnv.h"

namespace {

// Stands in for the main camera's scale. Script screen coordinates are the engine's divided by
// this value, so an engine x of 100 reads as 200 in a script.
std::optional<float> HalfScale() {
    return 0.5f;
}

// A component class bound by a library above core.
struct Radar final : Orvel::Behaviour {};

class EngineObjectMembersTest : public ::testing::Test {
protected:
    // The root carries the camera and is the parent of the child, both at their default placement.
    // Tests that need other positions or tags set them on top of this.
    void SetUp() override {
        Orvel::Engine::Reset();
        RegisterEngineObjectBindings(env_);
        root_ = Orvel::GameObject::Create("Root");
        child_ = Orvel::GameObject::Create("Child");
        child_->transform()->SetParent(root_->transform());
        camera_ = root_->AddComponent<Orvel::Camera>();
        env_.SetGlobal("root", root_);
        env_.SetGlobal("child", child_);
    }
    // The scale query is set through a static function and not through the environment, so it
    // would outlast the test and scale the camera results of later ones unless it is cleared here.
    void TearDown() override {
        OrvelEngineObjectExtension::SetMainCameraScaleQuery(nullptr);
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    // Compares results as Lua prints them: a float keeps its fraction, as in 11.0, while an
    // integer has none. The expected texts depend on that difference.
    std::string Eval(const std::string& expression) {
        return LuaTest::Eval<std::string>(env_, "return tostring(" + expression + ")");
    }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }

    LogCapture quiet_;
    Lua::Env env_;
    Orvel::GameObject* root_ = nullptr;
    Orvel::GameObject* child_ = nullptr;
    Orvel::Camera* camera_ = nullptr;
};

struct Case {
    const char* expression;
    const char* value;
};

TEST_F(EngineObjectMembersTest, FlagsLayersTagsAndHierarchy) {
    // The rows run in order on one scene, so later ones see what earlier ones did. Switching the
    // root off makes the child inactive in the hierarchy while its own flag stays true, and the
    // root is switched on again at once. Likewise the child is detached, childCount is seen to
    // fall to 0, and SetParent puts it back for the rows that follow.
    const Case cases[] = {
        {"root.activeSelf", "true"},
        {"(function() root:SetActive(false) return child.activeInHierarchy end)()", "false"},
        {"child.activeSelf", "true"},
        {"(function() root:SetActive(true) return child.activeInHierarchy end)()", "true"},
        {"(function() child.layer = 31 return child.layer end)()", "31"},
        {"(function() child.tag = 'Enemy' return child:CompareTag('Enemy') end)()", "true"},
        {"child:CompareTag('Untagged')", "false"},
        {"child.transform.root.name", "Root"},
        {"root.transform:Find('Child').name", "Child"},
        {"root.transform:Find('Nobody')", "nil"},
        {"child.transform:IsChildOf(root.transform)", "true"},
        {"child.transform:GetSiblingIndex()", "0"},
        {"(function() child.transform.parent = nil return child.transform.parent end)()", "nil"},
        {"root.transform.childCount", "0"},
        {"(function() child.transform:SetParent(root.transform, false) "
         "return child.transform.parent.name end)()",
         "Root"},
        {"rawequal(child.transform.gameObject, child)", "true"},
        {"child.transform.transform.name", "Child"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // 31 was accepted above, so 32 is the first layer past the limit. The message has to name the
    // property.
    EXPECT_NE(ErrorOf("child.layer = 32").find("Orvel.GameObject.layer"), std::string::npos);
}

TEST_F(EngineObjectMembersTest, PlacementCrossesAsTablesBothWays) {
    // Moved from C++, so that the first row shows a script reading a world position that combines
    // both levels: 10 + 1 gives 11.
    root_->transform()->SetPosition({10, 0, 0});
    // Each row builds on the placement left by the one before. The quaternion (0, 1, 0, 0) is a
    // half turn about y, which takes the child's offset (1, 2, 3) to (-1, 2, -3) and so its
    // position to x = 10 - 1 = 9 and z = -3. The later quarter turn about y maps the z axis onto
    // x, hence the two direction rows. Adding 0.5 before math.floor absorbs rounding errors and
    // gives an integer that prints without a fraction.
    const Case cases[] = {
        {"(function() child.transform.localPosition = {x = 1, y = 2, z = 3} "
         "local p = child.transform.position return p.x .. ',' .. p.y .. ',' .. p.z end)()",
         "11.0,2.0,3.0"},
        {"(function() local q = root.transform.rotation "
         "return q.x .. ',' .. q.y .. ',' .. q.z .. ',' .. q.w end)()",
         "0.0,0.0,0.0,1.0"},
        {"(function() root.transform.localRotation = {x = 0, y = 1, z = 0, w = 0} "
         "local p = child.transform.position return math.floor(p.x + 0.5) .. ',' .. "
         "math.floor(p.z + 0.5) end)()",
         "9,-3"},
        {"(function() root.transform.eulerAngles = {x = 0, y = 90, z = 0} "
         "return math.floor(root.transform.localEulerAngles.y + 0.5) end)()",
         "90"},
        {"(function() root.transform.localScale = {x = 2, y = 2, z = 2} "
         "return math.floor(child.transform.lossyScale.y * 1000 + 0.5) end)()",
         "2000"},
        {"(function() local p = root.transform:InverseTransformPoint(root.transform:"
         "TransformPoint({x = 1, y = 0, z = 0})) return math.floor(p.x + 0.5) end)()",
         "1"},
        {"math.floor(root.transform:TransformDirection({x = 0, y = 0, z = 1}).x + 0.5)", "1"},
        {"math.floor(root.transform:InverseTransformDirection({x = 1, y = 0, z = 0}).z + 0.5)",
         "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // In Lua 0 / 0 is NaN, which has to be refused for positions, rotations and method arguments
    // alike. A table lacking a field and a plain number are refused too, and the message names the
    // class.
    for (const char* bad :
         {"child.transform.position = {x = 0 / 0, y = 0, z = 0}",
          "child.transform.localRotation = {x = 0, y = 0, z = 0, w = 0 / 0}",
          "child.transform.localScale = {x = 1, y = 1}", "child.transform.position = 3",
          "child.transform:TransformPoint({x = 0 / 0, y = 0, z = 0})"}) {
        const std::string error = ErrorOf(bad);
        EXPECT_NE(error.find("Orvel.Transform."), std::string::npos) << bad << ": " << error;
    }
    // The first row set this position and no later valid row changed it, so an exact comparison
    // shows that the refused assignments left no partial write.
    EXPECT_EQ(child_->transform()->localPosition(), (Orvel::Vector3{1, 2, 3}))
        << "a refused value changes nothing";
}

TEST_F(EngineObjectMembersTest, ComponentsByClassTableAndByName) {
    // Binding alone gives scripts the class table; RegisterEngineClass is the further step that
    // makes the type known to the engine object bindings. Both come before the component is
    // pushed, so that it can cross as a Radar.
    Lua::Class<Radar>(env_, "Test.Radar").base<Orvel::Component>();
    Lua::RegisterEngineClass<Radar>();
    Radar* radar = child_->AddComponent<Radar>();
    env_.SetGlobal("radar", radar);
    // A lookup through a transform or another component searches the game object it belongs to, so
    // root and root.transform give the same camera. Names work short or with the namespace, as
    // 'Camera' and 'Orvel.Camera' show. A known type that the object lacks gives nil, as 'Radar'
    // does on the root.
    const Case cases[] = {
        {"rawequal(root:GetComponent(Host.Orvel.Camera), root.transform:GetComponent('Camera'))",
         "true"},
        {"getmetatable(root:GetComponent(Host.Orvel.Camera)).__name", "Orvel.Camera"},
        {"root:GetComponent('Orvel.Camera').enabled", "true"},
        {"child:GetComponent(Host.Orvel.Camera)", "nil"},
        {"rawequal(child:GetComponent(Host.Orvel.Transform), child.transform)", "true"},
        {"rawequal(child:GetComponent('Transform'), child.transform)", "true"},
        // A base class finds the first component of its kind, crossing as its own class.
        {"getmetatable(root:GetComponent(Host.Orvel.Component)).__name", "Orvel.Transform"},
        {"rawequal(child:GetComponent(Host.Test.Radar), radar)", "true"},
        {"rawequal(child:GetComponent('Radar'), radar)", "true"},
        {"root:GetComponent('Radar')", "nil"},
        {"rawequal(radar:GetComponent(Host.Orvel.Transform), child.transform)", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // Asking for something that is no known component type is an error, not nil, so a misspelt
    // name does not pass for a missing component. GameObject is bound but is no component, which
    // puts it in the same group as an empty table.
    struct Bad {
        const char* call;
        const char* error;
    } bads[] = {
        {"root:GetComponent('Renderer')", "unknown component type 'Renderer'"},
        {"root:GetComponent(Host.Orvel.GameObject)", "no bound component class"},
        {"root:GetComponent({})", "no bound component class"},
        {"root:GetComponent(1)", "bad argument #1"},
        {"root:GetComponent()", "Orvel.GameObject.GetComponent"},
    };
    for (const Bad& b : bads) {
        const std::string error = ErrorOf(b.call);
        EXPECT_NE(error.find(b.error), std::string::npos) << b.call << ": " << error;
        // Whatever the cause, the message also names the method that was called.
        EXPECT_NE(error.find("GetComponent"), std::string::npos) << b.call << ": " << error;
    }
}

TEST_F(EngineObjectMembersTest, DestroyedObjectsAnswerIsNullAndRaiseOnAnythingElse) {
    env_.SetGlobal("camera", camera_);
    EXPECT_EQ(Eval("root:IsNull()"), "false");
    EXPECT_EQ(Eval("camera:IsNull()"), "false");
    EXPECT_EQ(Eval("child.transform:IsNull()"), "false");
    // Stored beforehand, because reading child.transform once the child is destroyed would itself
    // raise.
    env_.DoString("childTransform = child.transform");
    // The child takes its transform with it, while the camera goes alone and leaves its game
    // object alive. After the next frame child_ and camera_ must not be used from C++ any more.
    Orvel::Object::DestroyImmediate(child_);
    Orvel::Object::DestroyImmediate(camera_);
    Orvel::Engine::RunFrame(1.0f / 30);
    EXPECT_EQ(Eval("child:IsNull()"), "true");
    EXPECT_EQ(Eval("camera:IsNull()"), "true");
    EXPECT_EQ(Eval("root:IsNull()"), "false");
    // A destroyed object fails both as the receiver and as an argument to a live one, as in the
    // IsChildOf call. In the last entry the right side of the and is reached only if IsNull
    // answers true, so the expected error proves that answer as well.
    for (const char* use : {"return child.activeSelf", "return child:GetComponent('Transform')",
                            "child:SetActive(true)", "return camera.enabled",
                            "return camera:WorldToScreenPointExt(1, 2, 3)",
                            "return root.transform:IsChildOf(childTransform)",
                            "return childTransform:IsNull() and childTransform.parent"}) {
        const std::string error = ErrorOf(use);
        EXPECT_NE(error.find("destroyed"), std::string::npos) << use << ": " << error;
    }
    // Not an engine object at all: a script error naming the member.
    const std::string error = ErrorOf("return root.IsNull(42)");
    EXPECT_NE(error.find("Orvel.Object.IsNull"), std::string::npos) << error;
}

TEST_F(EngineObjectMembersTest, CameraConversionsTakeTablesOrNumbers) {
    // Camera.main is looked up by this tag; without it the next check would get nil.
    root_->SetTag("MainCamera");
    env_.SetGlobal("camera", camera_);
    EXPECT_EQ(Eval("rawequal(Host.Orvel.Camera.main, camera)"), "true");
    // Asks the engine's own conversion, in engine pixels, before any scale is set. The point then
    // serves as the reference for the script conversions below.
    const Orvel::Vector3 world = camera_->ScreenToWorldPoint({100, 60, 10});
    OrvelEngineObjectExtension::SetMainCameraScaleQuery(&HalfScale);
    env_.SetGlobal("world", world);
    // With a scale of 0.5 the engine's (100, 60, 10) reads as (200, 120, 20), so depth is scaled
    // along with x and y. The second row goes the opposite way with plain numbers and prints the
    // difference from the starting point. Disabling the camera comes last, since from then on
    // Camera.main is nil.
    const Case cases[] = {
        {"(function() local s = camera:WorldToScreenPointExt(world) "
         "return string.format('%.2f,%.2f,%.2f', s.x, s.y, s.z) end)()",
         "200.00,120.00,20.00"},
        {"(function() local w = camera:ScreenToWorldPointExt(200, 120, 20) "
         "return string.format('%.2f,%.2f,%.2f', w.x - world.x, w.y - world.y, w.z - world.z) "
         "end)()",
         "0.00,0.00,0.00"},
        // The engine's centre pixel, (640, 360), on the camera's axis.
        {"(function() local r = camera:ScreenPointToRayExt({x = 1280, y = 720, z = 0}) "
         "return string.format('%.3f,%.3f', r.direction.z, r.origin.z) end)()",
         "1.000,0.300"},
        {"(function() camera.enabled = false return tostring(camera.enabled) .. "
         "tostring(Host.Orvel.Camera.main) end)()",
         "falsenil"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // NaN is refused both as a number and inside a table, as are a string in place of a point and
    // a call without arguments. The enabled flag takes a real boolean, although Lua itself would
    // count 'yes' as true.
    for (const char* bad : {"camera:WorldToScreenPointExt(0 / 0, 0, 0)",
                            "camera:ScreenToWorldPointExt({x = 1, y = 0 / 0, z = 1})",
                            "camera:ScreenPointToRayExt('x')", "camera:WorldToScreenPointExt()",
                            "camera.enabled = 'yes'"}) {
        const std::string error = ErrorOf(bad);
        EXPECT_NE(error.find("Orvel.Camera."), std::string::npos) << bad << ": " << error;
    }
}

TEST_F(EngineObjectMembersTest, ScriptsMakeAndEvaluateCurves) {
    // An empty curve evaluates to 0. The third row gives its keys out of order, and keys[1] has
    // time 0, so they are sorted by time. With flat tangents the middle of the keys 0 and 2 is (0
    // + 2) / 2 = 1, and time 9, past the end, holds the last value, 2. In the fourth row assigning
    // keys replaces the two added earlier, which leaves a single key and so a constant 5.
    const Case cases[] = {
        {"Host.Orvel.AnimationCurve():Evaluate(3)", "0.0"},
        {"Host.Orvel.AnimationCurve().length", "0"},
        {"(function() local c = Host.Orvel.AnimationCurve({{time = 1, value = 2}, "
         "{time = 0, value = 0, inTangent = 0, outTangent = 0}}) "
         "return c.length .. ' ' .. c.keys[1].time .. ' ' .. c:Evaluate(0.5) .. ' ' .. "
         "c:Evaluate(9) end)()",
         "2 0.0 1.0 2.0"},
        {"(function() local c = Host.Orvel.AnimationCurve() c:AddKey(0, 0) "
         "c:AddKey({time = 2, value = 2, inTangent = 1, outTangent = 1}) "
         "c.keys = {{time = 0, value = 5}} return c:Evaluate(1) end)()",
         "5.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    // Each way of supplying keys is tried with a bad value: AddKey with numbers, AddKey with a
    // table lacking its value, the constructor and the keys property. NaN would have no place in
    // an order by time.
    for (const char* bad : {"Host.Orvel.AnimationCurve():Evaluate(0 / 0)",
                            "Host.Orvel.AnimationCurve():AddKey(0 / 0, 1)",
                            "Host.Orvel.AnimationCurve():AddKey({time = 1})",
                            "Host.Orvel.AnimationCurve({{time = 0 / 0, value = 1}})",
                            "Host.Orvel.AnimationCurve().keys = {{time = 1, value = 0 / 0}}"}) {
        const std::string error = ErrorOf(bad);
        EXPECT_NE(error.find("Orvel.AnimationCurve"), std::string::npos) << bad << ": " << error;
    }
}

}  // namespace
