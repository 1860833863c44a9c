// Physics ray casts, colliders, layer masks and sliders as scripts see them.
#include "core/PhysicsBinding.h"
#include "core/SliderBinding.h"

#include <string>

#include <gtest/gtest.h>

#include "native/LuaTestSupport.h"

#include "core/EngineObjectBinding.h"
#include "core/LogCapture.h"
#include "core/ScriptBindings.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Slider.h"
#include "native/LuaEnv.h"

namespace {

using Orvel::BoxCollider;
using Orvel::GameObject;

// Gives each test a reset engine and a Lua environment with the core bindings. Colliders made
// through Box exist both as a C++ pointer and as a Lua global, so a test can change one side and
// read the other.
class PhysicsBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvel::Engine::Reset();
        env_.Register(RegisterCoreBindings);
        // The ray starts at x = -10 and points along +x, so a box centred at x is hit at distance
        // x + 9.5. The helper text uses table.concat, which takes only strings and numbers;
        // booleans must go through tostring first.
        env_.DoString(R"(
            down_x = {origin = {x = -10, y = 0, z = 0}, direction = {x = 1, y = 0, z = 0}}
            function text(...) return table.concat({...}, ',') end
        )");
    }
    void TearDown() override {
        // The environment goes first, while the engine objects its globals refer to still exist.
        env_.Dispose();
        Orvel::Engine::Reset();
    }

    // A unit box centred at (x, 0, 0) on the layer.
    BoxCollider* Box(const char* name, float x, int32_t layer = 0) {
        GameObject* obj = GameObject::Create(name);
        obj->transform()->SetPosition({x, 0, 0});
        obj->SetLayer(layer);
        auto* box = obj->AddComponent<BoxCollider>();
        // The object's name doubles as the global's name, so it has to be a valid Lua identifier
        // for chunks to use it directly.
        env_.SetGlobal(name, box);
        return box;
    }
    template <class T>
    T Eval(const std::string& code) {
        return LuaTest::Eval<T>(env_, code);
    }
    std::string ErrorOf(const std::string& code) { return LuaTest::ErrorOf(env_, code); }

    LogCapture log_;
    Lua::Env env_;
};

TEST_F(PhysicsBindingTest, RaycastAnswersTheFlagThenTheNearestHit) {
    // The farther box is made first, so answering with the first collider made would fail the
    // test.
    Box("far", 5);
    Box("near", 0, 3);
    env_.DoString("ok, hit = Host.Orvel.Physics.Raycast(down_x)");
    EXPECT_TRUE(Eval<bool>("return ok"));
    EXPECT_TRUE(Eval<bool>("return hit.collider == near"));
    // The near face of the box lies at -0.5, which is 9.5 from the start. The normal points back
    // along the ray. Lua prints whole floats with a decimal part, hence -1.0.
    EXPECT_EQ(Eval<std::string>("return text(hit.point.x, hit.normal.x, hit.distance)"),
              "-0.5,-1.0,9.5");

    struct Case {
        const char* call;
        const char* answer;
    };
    // A reach of 9 stops short of 9.5. Masking out layer 3 skips the near box, so the far face at
    // 4.5 answers with 14.5. Mask 0 admits no layer, so nothing is hit whatever the distance.
    const Case cases[] = {
        {"Host.Orvel.Physics.Raycast(down_x, 9)", "false,nil,0.0"},
        {"Host.Orvel.Physics.Raycast(down_x, 100, ~(1 << 3))", "true,far,14.5"},
        {"Host.Orvel.Physics.Raycast(down_x, nil, 0)", "false,nil,0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        env_.DoString(std::string("ok, hit = ") + c.call);
        // A miss still returns a hit that can be indexed, with no collider and distance 0. Scripts
        // must test the flag or the collider, not the hit itself.
        EXPECT_EQ(Eval<std::string>(
                      "return text(tostring(ok), hit.collider and hit.collider.name or 'nil', "
                      "hit.distance)"),
                  c.answer);
    }
}

TEST_F(PhysicsBindingTest, RaycastAllListsEveryHitInTheOrderTheCollidersWereMade) {
    Box("far", 5);
    Box("near", 0);
    // At y = 5 the box spans 4.5 to 5.5, so the ray along y = 0 passes it by.
    Box("aside", 0)->transform()->SetPosition({0, 5, 0});
    // The list is not sorted by distance: the far box comes first because it was made first.
    EXPECT_EQ(Eval<std::string>(R"(
        local names = {}
        for _, hit in ipairs(Host.Orvel.Physics.RaycastAll(down_x)) do
            names[#names + 1] = hit.collider.name
        end
        return table.concat(names, ',')
    )"),
              "far,near");
    // A reach of 12 includes the hit at 9.5 but not the one at 14.5.
    EXPECT_EQ(Eval<int>("return #Host.Orvel.Physics.RaycastAll(down_x, 12)"), 1);
}

TEST_F(PhysicsBindingTest, SimulationSwitchAndStepFollowTheEngine) {
    EXPECT_TRUE(Eval<bool>("return Host.Orvel.Physics.autoSimulation"));
    env_.DoString("Host.Orvel.Physics.Simulate(0.02)");
    // Stepping by hand while automatic simulation is on logs an error but does not raise one in
    // the script.
    EXPECT_EQ(log_.Count(Orvel::LogType::Error), 1u) << "a step while the engine simulates";
    env_.DoString("Host.Orvel.Physics.autoSimulation = false Host.Orvel.Physics.Simulate(0.02)");
    EXPECT_FALSE(Orvel::Physics::autoSimulation());
    // A step of zero, by contrast, is raised as a script error even with automatic simulation off.
    EXPECT_NE(ErrorOf("Host.Orvel.Physics.Simulate(0)"), "");
}

TEST_F(PhysicsBindingTest, CollidersShowTheirSwitchesAndWorldBounds) {
    BoxCollider* box = Box("box", 2);
    box->SetSize({2, 4, 6});
    EXPECT_EQ(Eval<std::string>("return text(box.bounds.center.x, box.bounds.size.y)"), "2.0,4.0");
    env_.DoString("box.enabled = false box.isTrigger = true");
    EXPECT_FALSE(box->enabled());
    EXPECT_TRUE(box->isTrigger());
    // Raycast returns two values; the inner parentheses keep only the flag. The disabled box no
    // longer stops the ray.
    EXPECT_FALSE(Eval<bool>("return (Host.Orvel.Physics.Raycast(down_x))"));
    EXPECT_EQ(Eval<std::string>("return text(tostring(box.enabled), tostring(box.isTrigger))"),
              "false,true");
}

TEST_F(PhysicsBindingTest, LayerNamesAndMasks) {
    Orvel::LayerMask::SetLayerName(5, "UI");
    Orvel::LayerMask::SetLayerName(8, "Ground");
    struct Case {
        const char* expression;
        const char* answer;
    };
    // A mask has one bit per layer: 1 << 5 is 32 and 1 << 8 is 256, together 288. Unknown names
    // add no bit, while NameToLayer answers -1 for them. Names may come as arguments or in one
    // table.
    const Case cases[] = {
        {"Host.Orvel.LayerMask.NameToLayer('Ground')", "8"},
        {"Host.Orvel.LayerMask.NameToLayer('Sky')", "-1"},
        {"Host.Orvel.LayerMask.LayerToName(5)", "UI"},
        {"Host.Orvel.LayerMask.LayerToName(40)", ""},
        {"Host.Orvel.LayerMask.GetMask('UI', 'Ground')", "288"},
        {"Host.Orvel.LayerMask.GetMask({'Ground', 'Sky'})", "256"},
        {"Host.Orvel.LayerMask.GetMask('Sky')", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Eval<std::string>(std::string("return tostring(") + c.expression + ")"),
                  c.answer);
    }
}

TEST_F(PhysicsBindingTest, SliderValuesStayWithinTheirLimits) {
    auto* slider = GameObject::Create("slider")->AddComponent<Orvel::Slider>();
    env_.SetGlobal("slider", slider);
    // Raising the minimum to 10 lifts the value to 10, and 25 is cut to 20, where the normalized
    // value is 1. Setting 0.25 gives 10 + 0.25 * 10 = 12.5, and with whole numbers on 12.6 ends as
    // 13. The listener hears these four changes; setting maxValue adds nothing.
    env_.DoString(R"(
        seen = {}
        slider.onValueChanged:AddListener(function(v) seen[#seen + 1] = v end)
        slider.maxValue = 20
        slider.minValue = 10
        slider.value = 25
        a = slider.normalizedValue
        slider.normalizedValue = 0.25
        b = slider.value
        slider.wholeNumbers = true
        slider.value = 12.6
    )");
    EXPECT_EQ(Eval<std::string>("return text(a, b, slider.value, tostring(slider.wholeNumbers))"),
              "1.0,12.5,13.0,true");
    EXPECT_EQ(Eval<std::string>("return table.concat(seen, ',')"), "10.0,20.0,12.5,13.0");
    // With both limits at 10 the range has no width, and the normalized value is 0 instead of a
    // division by zero. The value drops from 13 to 10.
    slider->SetMaxValue(10);
    EXPECT_EQ(Eval<float>("return slider.normalizedValue"), 0) << "the limits are one number";
    // In Lua 0 / 0 is NaN, which no limit could clamp. Both setters raise an error and leave the
    // value at 10.
    EXPECT_NE(ErrorOf("slider.normalizedValue = 0 / 0"), "");
    EXPECT_NE(ErrorOf("slider.value = 0 / 0"), "");
    EXPECT_EQ(slider->value(), 10);
}

}  // namespace
