/*
 * Tests ray casts against box colliders, the placement and copying of those boxes, the rules for
 * stepping the simulation, and the layer names with the masks built from them. PhysicsTest puts
 * three boxes in a row, so expected distances can be read off their front faces. Physics searches
 * the whole scene, while a collider's own Raycast tests just that collider. LayerMaskTest starts
 * without those boxes. The simulation mode and the layer names are shared engine state, and two
 * tests check that Engine::Reset restores their defaults.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/ComponentFactory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"

using namespace Orvel;

namespace {

// As a cast distance this means no limit, but Physics::Simulate must reject it as a step.
constexpr float kInf = std::numeric_limits<float>::infinity();

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The collider keeps its default centre and size, which the expected distances take to be a unit
// cube: a box at z 5 has its front face at z 4.5.
BoxCollider* Box(const char* name, Vector3 position, int32_t layer = 0) {
    GameObject* obj = GameObject::Create(name);
    obj->transform()->SetPosition(position);
    obj->SetLayer(layer);
    return obj->AddComponent<BoxCollider>();
}

// A hit without a collider gives an empty string, so misses and hits can be compared in the same
// way.
std::string NameOf(const RaycastHit& hit) {
    return hit.collider ? hit.collider->gameObject()->GetName() : "";
}

// Unit boxes along +z, made far first: "far" at z 10 on layer 3, "near" at
// z 5, "trigger" (a trigger) at z 7.
class PhysicsTest : public EngineTest {
public:
    // The creation order matters: with far made first, a cast that stopped at the first collider
    // it found would fail, and RaycastAll is expected to report this same order.
    void SetUp() override {
        EngineTest::SetUp();
        far = Box("far", {0, 0, 10}, 3);
        near = Box("near", {0, 0, 5});
        trigger = Box("trigger", {0, 0, 7});
        trigger->SetIsTrigger(true);
    }

    // SetUp replaces these pointers, so one to a destroyed box must not be used until it has run
    // again.
    BoxCollider* far = nullptr;
    BoxCollider* near = nullptr;
    BoxCollider* trigger = nullptr;
};

// Has no boxes of its own, so a test sees just the colliders it makes.
class LayerMaskTest : public EngineTest {};

}  // namespace

TEST_F(PhysicsTest, RaycastAnswersTheNearestCountingCollider) {
    struct Case {
        const char* what;
        // Runs between SetUp and the cast, and gets the fixture so that it can alter the boxes.
        std::function<void(PhysicsTest&)> change;
        Ray ray;
        float maxDistance;
        int32_t mask;
        const char* hit;  // "" for none
        float distance;
    };
    const Ray ahead({0, 0, 0}, {0, 0, 1});
    const auto none = [](PhysicsTest&) {};
    // Front faces lie at z 4.5, 6.5 and 9.5, which gives the distances from the origin. The limit
    // is inclusive: 4.5 reaches near and 4.0 does not. A ray that starts inside a box skips it, so
    // from z 5 the first hit is the trigger at 6.5 - 5 = 1.5. A ray at x 0.5 runs exactly along
    // the side faces and still counts as a hit.
    const std::vector<Case> cases = {
        {"nearest of three", none, ahead, kInf, Physics::kAllLayers, "near", 4.5f},
        {"near off the mask", none, ahead, kInf, 1 << 3, "far", 9.5f},
        {"empty mask", none, ahead, kInf, 0, "", 0},
        {"near disabled: the trigger is hit", [](PhysicsTest& t) { t.near->SetEnabled(false); },
         ahead, kInf, Physics::kAllLayers, "trigger", 6.5f},
        {"near's object inactive", [](PhysicsTest& t) { t.near->gameObject()->SetActive(false); },
         ahead, kInf, Physics::kAllLayers, "trigger", 6.5f},
        {"near destroyed", [](PhysicsTest& t) { Object::DestroyImmediate(t.near); }, ahead, kInf,
         Physics::kAllLayers, "trigger", 6.5f},
        {"short of near", none, ahead, 4.0f, Physics::kAllLayers, "", 0},
        {"exactly at near", none, ahead, 4.5f, Physics::kAllLayers, "near", 4.5f},
        {"a NaN distance finds nothing", none, ahead, std::nanf(""), Physics::kAllLayers, "", 0},
        {"from inside near", none, Ray({0, 0, 5}, {0, 0, 1}), kInf, Physics::kAllLayers, "trigger",
         1.5f},
        {"away from the boxes", none, Ray({0, 0, 0}, {0, 0, -1}), kInf, Physics::kAllLayers, "", 0},
        {"beside the boxes", none, Ray({2, 0, 0}, {0, 0, 1}), kInf, Physics::kAllLayers, "", 0},
        {"along the edge of the boxes", none, Ray({0.5f, 0, 0}, {0, 0, 1}), kInf,
         Physics::kAllLayers, "near", 4.5f},
        {"a zero direction", none, Ray({0, 0, 0}, {0, 0, 0}), kInf, Physics::kAllLayers, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs fresh boxes, because the one before may have disabled or destroyed near.
        // The expected hits hold only if boxes from earlier rounds are gone from the scene.
        SetUp();
        c.change(*this);
        // The record starts out filled with far, so the name check below fails on a miss unless
        // Raycast clears the collider.
        RaycastHit hit{far, {}, {}, 99};  // left over from an earlier cast
        const bool found = Physics::Raycast(c.ray, hit, c.maxDistance, c.mask);
        EXPECT_EQ(found, *c.hit != '\0');
        // The overload without a hit record must give the same answer as the one with it.
        EXPECT_EQ(Physics::Raycast(c.ray, c.maxDistance, c.mask), found);
        EXPECT_EQ(NameOf(hit), c.hit);
        if (found) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
            ExpectNear(hit.point, c.ray.GetPoint(c.distance));
        }
    }
}

// Results come in creation order and not by distance, so a caller that wants the nearest hit has
// to compare distances itself.
TEST_F(PhysicsTest, RaycastAllKeepsTheOrderTheCollidersWereMade) {
    const Ray ahead({0, 0, 0}, {0, 0, 1});
    std::vector<std::string> names;
    for (const RaycastHit& hit : Physics::RaycastAll(ahead)) names.push_back(NameOf(hit));
    EXPECT_EQ(names, (std::vector<std::string>{"far", "near", "trigger"}));

    names.clear();
    near->SetEnabled(false);
    // With near disabled and far's face at 9.5 beyond the limit of 9, the trigger at 6.5 is what
    // remains.
    for (const RaycastHit& hit : Physics::RaycastAll(ahead, 9.0f)) names.push_back(NameOf(hit));
    EXPECT_EQ(names, (std::vector<std::string>{"trigger"}));
    EXPECT_TRUE(Physics::RaycastAll(ahead, kInf, 0).empty());
}

TEST_F(PhysicsTest, HitRecordCarriesTheFaceNormal) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    ExpectNear(hit.normal, {0, 0, -1});
    // Straight down from y 3 onto near, whose top face is at y 0.5, so the distance is 2.5 and the
    // normal points up.
    ASSERT_TRUE(Physics::Raycast(Ray({0, 3, 5}, {0, -1, 0}), hit));
    EXPECT_EQ(NameOf(hit), "near");
    ExpectNear(hit.normal, {0, 1, 0});
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
}

// A cast on one collider ignores the others, but keeps the rules of the scene-wide cast: an
// inclusive limit, no hit from inside, and no hit while disabled.
TEST_F(PhysicsTest, OneColliderCastHonoursItsOwnDistanceAndState) {
    const Ray ahead({0, 0, 0}, {0, 0, 1});
    RaycastHit hit;
    EXPECT_TRUE(far->Raycast(ahead, hit));  // near in front does not matter
    EXPECT_EQ(hit.collider, far);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_FALSE(far->Raycast(ahead, hit, 9.0f));
    // Called through the base type, the cast must still test the box's shape, and 9.5 is exactly
    // its face.
    EXPECT_TRUE(static_cast<Collider*>(far)->Raycast(ahead, hit, 9.5f));
    EXPECT_FALSE(near->Raycast(Ray({0, 0, 5}, {0, 0, 1}), hit));  // from inside
    far->SetEnabled(false);
    EXPECT_FALSE(far->Raycast(ahead, hit));
}

TEST_F(PhysicsTest, BoxFollowsItsTransform) {
    // Scaled 2 along its x, turned a quarter about y: its x now lies along z.
    BoxCollider* box = Box("turned", {20, 0, 0});
    box->SetCenter({0.5f, 0, 0});
    box->transform()->SetLocalScale({2, 1, 1});
    box->transform()->SetLocalEulerAngles({0, 90, 0});
    // The centre offset 0.5 is scaled to 1 along x, and the quarter turn takes +x to -z, so the
    // centre moves from (20, 0, 0) to (20, 0, -1).
    const Vector3 centre = box->transform()->TransformPoint({0.5f, 0, 0});
    ExpectNear(centre, {20, 0, -1});
    const Bounds b = box->bounds();
    ExpectNear(b.center, {20, 0, -1});
    // The world bounds show the turn: the doubled side now lies along z, so the box spans x 19.5
    // to 20.5 and z -2 to 0.
    ExpectNear(b.size(), {1, 1, 2});

    RaycastHit hit;
    // From z -10 to the face at z -2 is 8. Along x from 10 to 19.5 is 9.5, and the last ray misses
    // because z 0.5 lies outside -2 to 0.
    ASSERT_TRUE(box->Raycast(Ray({20, 0, -10}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
    ASSERT_TRUE(box->Raycast(Ray({10, 0, -1}, {1, 0, 0}), hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    EXPECT_FALSE(box->Raycast(Ray({10, 0, 0.5f}, {1, 0, 0}), hit));

    // A flattened box is still hit across its face.
    box->transform()->SetLocalScale({2, 0, 1});
    // With a y scale of 0 both faces lie at y 0, so the ray from y 5 travels 5.
    ASSERT_TRUE(box->Raycast(Ray({20, 5, -1}, {0, -1, 0}), hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
}

// The sign is dropped when the size is read back, not just in the bounds, so size() never shows
// the negative input.
TEST_F(PhysicsTest, NegativeSizeIsTakenAsItsMagnitude) {
    near->SetSize({-2, 1, -4});
    ExpectNear(near->size(), {2, 1, 4});
    ExpectNear(near->bounds().size(), {2, 1, 4});
}

TEST_F(PhysicsTest, FactoryMakesBoxesAndCopiesKeepTheirFields) {
    GameObject* obj = GameObject::Create("made");
    // The cast gives null if the factory made nothing or another type, and the assertion then ends
    // the test before the pointer is used.
    auto* made = dynamic_cast<BoxCollider*>(ComponentFactory::Create(obj, "BoxCollider"));
    ASSERT_NE(made, nullptr);
    made->SetCenter({1, 2, 3});
    made->SetSize({4, 5, 6});
    made->SetIsTrigger(true);
    made->SetEnabled(false);
    EXPECT_EQ(ComponentFactory::TypeNameOf(made), "BoxCollider");

    // Each field was set away from its usual value, so a field that Instantiate failed to copy
    // would show up below.
    GameObject* copy = GameObject::Instantiate(obj);
    auto* copied = copy->GetComponent<BoxCollider>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->center(), (Vector3{1, 2, 3}));
    EXPECT_EQ(copied->size(), (Vector3{4, 5, 6}));
    EXPECT_TRUE(copied->isTrigger());
    EXPECT_FALSE(copied->enabled());
}

TEST_F(PhysicsTest, SimulateNeedsAPositiveStepAndManualMode) {
    EXPECT_TRUE(Physics::autoSimulation());
    // These throw while automatic simulation is still on, so the step is checked before the mode.
    for (float bad : {0.0f, -0.02f, std::nanf(""), kInf}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Physics::Simulate(bad), std::invalid_argument);
    }
    // A valid step in the wrong mode is reported in the log and does not throw.
    Physics::Simulate(0.02f);
    EXPECT_TRUE(log.HasError("automatic simulation is on"));

    Physics::SetAutoSimulation(false);
    EXPECT_FALSE(Physics::autoSimulation());
    // The log still holds the error from above, so the test compares counts instead of expecting
    // an empty log.
    const size_t errors = log.errors().size();
    Physics::Simulate(0.02f);
    EXPECT_EQ(log.errors().size(), errors);

    Engine::Reset();
    EXPECT_TRUE(Physics::autoSimulation());
}

TEST_F(LayerMaskTest, LayerNamesCoverZeroToThirtyOne) {
    LayerMask::SetLayerName(5, "UI");
    LayerMask::SetLayerName(8, "Ground");
    LayerMask::SetLayerName(31, "Top");
    struct Case {
        int32_t layer;
        const char* name;
    };
    // Unnamed layers and numbers outside 0 to 31 both read as an empty name; reading never throws,
    // unlike SetLayerName.
    for (const Case& c : std::vector<Case>{
             {5, "UI"}, {8, "Ground"}, {31, "Top"}, {0, ""}, {9, ""}, {-1, ""}, {32, ""}}) {
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
    }
    struct Lookup {
        const char* name;
        int32_t layer;
    };
    // Lookup is case-sensitive. An empty name gives -1 and does not match the first unnamed layer.
    for (const Lookup& c : std::vector<Lookup>{
             {"UI", 5}, {"Ground", 8}, {"Top", 31}, {"ground", -1}, {"", -1}, {"Nothing", -1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer);
    }
    EXPECT_EQ(LayerMask::GetMask({"UI", "Ground"}), (1 << 5) | (1 << 8));
    EXPECT_EQ(LayerMask::GetMask({"Nothing"}), 0);
    // Unknown names add no bits, so just bit 31 is set, which is the sign bit: the mask is the
    // lowest int32_t value.
    EXPECT_EQ(LayerMask::GetMask(std::vector<std::string>{"Top", "Nothing"}),
              std::numeric_limits<int32_t>::min());

    for (int32_t bad : {-1, 32, 1000})
        EXPECT_THROW(LayerMask::SetLayerName(bad, "X"), std::out_of_range);
    // A name belongs to one layer at a time. The refused call leaves layer 9 unnamed.
    EXPECT_THROW(LayerMask::SetLayerName(9, "Ground"), std::invalid_argument);
    EXPECT_EQ(LayerMask::LayerToName(9), "");
    LayerMask::SetLayerName(8, "Ground");  // naming a layer again is fine
    // Setting an empty name removes the old one, so Ground can no longer be looked up.
    LayerMask::SetLayerName(8, "");
    EXPECT_EQ(LayerMask::NameToLayer("Ground"), -1);

    Engine::Reset();
    EXPECT_EQ(LayerMask::NameToLayer("UI"), -1);
}

// The mask for layer 31 is negative, so masks have to be tested bit by bit and not by sign. Its
// complement has the other 31 bits set and must miss the box.
TEST_F(LayerMaskTest, MaskOnTheTopLayerSelectsItsColliders) {
    LayerMask::SetLayerName(31, "Top");
    GameObject* obj = GameObject::Create("top");
    obj->SetLayer(31);
    obj->AddComponent<BoxCollider>();
    const Ray down({0, 5, 0}, {0, -1, 0});
    EXPECT_TRUE(Physics::Raycast(down, kInf, LayerMask::GetMask({"Top"})));
    EXPECT_FALSE(Physics::Raycast(down, kInf, ~LayerMask::GetMask({"Top"})));
}
