/*
 * Checks which UI boxes a raycast through the event system finds under a screen point, and in what
 * order. HitsAt carries the flow: it turns an offset from the screen's middle into a pointer
 * position, raycasts into the shared results list and returns the names in hit order. A box has to
 * be drawn by a frame before it can be hit, so a test builds its scene, runs Frames and then asks.
 * The later cases leave the raycaster aside and test the rectangle helpers directly, with a camera
 * and without one.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ComponentFactory.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ICanvasRaycastFilter.h"
#include "engine/ui/PointerFixture.h"
#include "engine/ui/RectFixture.h"
#include "engine/ui/RectTransformUtility.h"

using namespace Orvel;

namespace {

// Lets through only points right of the screen's middle, and remembers the
// camera it was asked with.
class RightHalfOnly final : public Behaviour, public ICanvasRaycastFilter {
public:
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) const override {
        askedWith = eventCamera;
        ++asked;
        // 640 is the pixel x that HitsAt makes of an offset of 0, so an offset of 50 asks about
        // 690 and passes, while -50 asks about 590 and is vetoed.
        return screenPoint.x >= 640;
    }
    // Mutable because the query is const, yet has to record its calls for the tests to read.
    mutable Camera* askedWith = nullptr;
    mutable int asked = 0;
};

class GraphicRaycasterTest : public PointerFixture {
protected:
    // Takes an offset from the middle of the screen, so {10, 0} becomes the pixel {650, 360}. The
    // full hits stay in results until the next call, which lets a test read depth, distance or
    // module after comparing the names.
    std::vector<std::string> HitsAt(Vector2 at) {
        PointerEventData data(system);
        data.SetPosition({640 + at.x, 360 + at.y});
        system->RaycastAll(data, results);
        std::vector<std::string> names;
        for (const auto& r : results) names.push_back(r.gameObject->GetName());
        return names;
    }

    // A screen-space camera canvas seen by a camera at the origin looking
    // along +z, with its own raycaster.
    Canvas* CameraCanvas(const std::string& name, float planeDistance) {
        // One camera serves the whole test, so canvases made by later calls are ordered by their
        // distance from the same eye. It stays null in tests that use overlay canvases alone.
        if (!camera) camera = GameObject::Create("Eye")->AddComponent<Camera>();
        auto* obj = GameObject::Create(name);
        auto* c = obj->AddComponent<Canvas>();
        c->SetRenderMode(RenderMode::ScreenSpaceCamera);
        c->SetWorldCamera(camera);
        c->SetPlaneDistance(planeDistance);
        obj->AddComponent<GraphicRaycaster>();
        return c;
    }

    std::vector<RaycastResult> results;
    Camera* camera = nullptr;
};

TEST_F(GraphicRaycasterTest, HitsComeFrontToBackAndTheListIsClearedFirst) {
    Box("Back", {0, 0});
    Box("Front", {20, 0});
    Box("Elsewhere", {400, 0});
    Frames(1);
    results.resize(3);  // left over from an earlier raycast
    // A box is 100 by 100 when no size is given: Back covers -50 to 50 and Front -30 to 70, so
    // both contain x = 10. Front was made later, is drawn on top and comes first.
    EXPECT_EQ(HitsAt({10, 0}), (std::vector<std::string>{"Front", "Back"}));
    EXPECT_GT(results[0].depth, results[1].depth);
    EXPECT_EQ(results[0].module, raycaster);
    EXPECT_TRUE(results[0].isValid());
    EXPECT_EQ(results[0].distance, 0);
    // Back alone reaches this far left, as Front begins at -30. The next point lies above both
    // boxes.
    EXPECT_EQ(HitsAt({-45, 0}), (std::vector<std::string>{"Back"}));
    EXPECT_TRUE(HitsAt({0, 200}).empty());
}

TEST_F(GraphicRaycasterTest, OnlyDrawnEnabledRaycastTargetsAreHit) {
    auto* box = Box("Box", {0, 0});
    EXPECT_TRUE(HitsAt({0, 0}).empty()) << "not drawn by any canvas rebuild yet";
    Frames(1);
    EXPECT_EQ(HitsAt({0, 0}), (std::vector<std::string>{"Box"}));
    // The switches from here on act on the very next raycast with no frame between, so they cannot
    // be values stored by the last canvas rebuild.
    box->SetRaycastTarget(false);
    EXPECT_TRUE(HitsAt({0, 0}).empty());
    box->SetRaycastTarget(true);
    box->SetEnabled(false);
    EXPECT_TRUE(HitsAt({0, 0}).empty());
    box->SetEnabled(true);
    // The box is enabled again by now, so the empty list is due to the raycaster alone.
    raycaster->SetEnabled(false);
    EXPECT_TRUE(HitsAt({0, 0}).empty());
}

TEST_F(GraphicRaycasterTest, PointsOffTheScreenHitNothing) {
    // Reaches 1500 to either side of the middle, so the misses at pixel x -5 and 1285 come from
    // the screen's bounds and not from the box's edges.
    Box("Wide", {0, 0}, nullptr, {3000, 100});
    Frames(1);
    EXPECT_EQ(HitsAt({630, 0}), (std::vector<std::string>{"Wide"}));
    EXPECT_TRUE(HitsAt({-645, 0}).empty());
    EXPECT_TRUE(HitsAt({645, 0}).empty());
}

TEST_F(GraphicRaycasterTest, CanvasGroupsThatDoNotBlockLetRaysThrough) {
    struct Case {
        const char* name;
        bool outerBlocks;
        bool outerEnabled;
        // When false, no second group is added and the two fields after this one are unused.
        bool innerGroup;
        bool innerBlocks;
        bool innerIgnoresParents;
        std::vector<std::string> hits;
    };
    // Front sits below Inner, which sits below Outer, while Back stands outside both; a row that
    // expects just Back shows the ray passing through Front. One enabled group switched off on the
    // way up is enough for that. A group that ignores its parents ends the climb, so in the fifth
    // row Inner blocks and Outer's setting does not count.
    const std::vector<Case> cases = {
        {"no group blocks off", true, true, false, true, false, {"Front", "Back"}},
        {"outer off", false, true, false, true, false, {"Back"}},
        {"outer off but disabled", false, false, false, true, false, {"Front", "Back"}},
        {"inner off", true, true, true, false, false, {"Back"}},
        {"inner ignores the outer", false, true, true, true, true, {"Front", "Back"}},
        {"inner ignores, but is off", true, true, true, false, true, {"Back"}},
        {"inner on does not override", false, true, true, true, false, {"Back"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty engine with the fixture set up again by hand; otherwise
        // boxes of earlier rows would still be there and add to the hits.
        Engine::Reset();
        SetUp();
        Box("Back", {0, 0});
        auto* outer = MakeRect("Outer");
        auto* outerGroup = outer->gameObject()->AddComponent<CanvasGroup>();
        outerGroup->SetBlocksRaycasts(c.outerBlocks);
        outerGroup->SetEnabled(c.outerEnabled);
        auto* inner = MakeRect("Inner", outer);
        if (c.innerGroup) {
            auto* g = inner->gameObject()->AddComponent<CanvasGroup>();
            g->SetBlocksRaycasts(c.innerBlocks);
            g->SetIgnoreParentGroups(c.innerIgnoresParents);
        }
        Box("Front", {0, 0}, inner);
        Frames(1);
        EXPECT_EQ(HitsAt({0, 0}), c.hits);
    }
}

TEST_F(GraphicRaycasterTest, RaycastFiltersUpTheHierarchyVetoHits) {
    // The filter sits on the parent, one level above the strip that is hit, so the veto has to be
    // found by climbing from the graphic.
    auto* holder = MakeRect("Holder", Vector2{400, 100});
    auto* filter = holder->gameObject()->AddComponent<RightHalfOnly>();
    Box("Strip", {0, 0}, holder, {400, 100});
    Frames(1);
    EXPECT_EQ(HitsAt({50, 0}), (std::vector<std::string>{"Strip"}));
    EXPECT_TRUE(HitsAt({-50, 0}).empty());
    EXPECT_EQ(filter->askedWith, nullptr) << "an overlay canvas has no event camera";
    filter->SetEnabled(false);
    // Read after disabling, so an unchanged count shows that a disabled filter is not asked at
    // all, rather than asked and overruled.
    const int asked = filter->asked;
    EXPECT_EQ(HitsAt({-50, 0}), (std::vector<std::string>{"Strip"}));
    EXPECT_EQ(filter->asked, asked);
}

TEST_F(GraphicRaycasterTest, CameraCanvasesAreHitThroughTheirCamera) {
    Canvas* far = CameraCanvas("Far", 100);
    Box("OnCamera", {0, 0}, far->transform());
    Frames(1);
    EXPECT_EQ(HitsAt({10, 10}), (std::vector<std::string>{"OnCamera"}));
    EXPECT_EQ(results[0].module->eventCamera(), camera);
    // Distance counts from the near plane, not from the eye: 100 less the near clip distance. The
    // hit's world z is the full 100, because the camera stands at the origin.
    EXPECT_NEAR(results[0].distance, 100 - camera->nearClipPlane(), 0.05f);
    EXPECT_NEAR(results[0].worldPosition.z, 100, 0.05f);
    // One canvas unit covers one pixel here, so 60 lies 10 past the edge of the 100 wide box.
    EXPECT_TRUE(HitsAt({60, 0}).empty());

    // Placed 300 to the side to keep clear of the first box. The second frame draws it, so the
    // miss comes from its facing and not from being undrawn.
    auto* turned = Box("Turned", {300, 0}, far->transform());
    turned->transform()->SetLocalEulerAngles({0, 180, 0});  // its back to the camera
    Frames(1);
    EXPECT_TRUE(HitsAt({300, 0}).empty());
}

TEST_F(GraphicRaycasterTest, FiltersSeeTheEventCameraOfACameraCanvas) {
    Canvas* c = CameraCanvas("CameraCanvas", 100);
    auto* holder = MakeRect("Holder", c->transform(), {400, 100});
    auto* filter = holder->gameObject()->AddComponent<RightHalfOnly>();
    Box("Strip", {0, 0}, holder, {400, 100});
    Frames(1);
    EXPECT_EQ(HitsAt({50, 0}), (std::vector<std::string>{"Strip"}));
    EXPECT_TRUE(HitsAt({-50, 0}).empty());
    // On an overlay canvas the same filter is given null; here it has to get the camera that
    // CameraCanvas set on the canvas.
    EXPECT_EQ(filter->askedWith, camera);
}

TEST_F(GraphicRaycasterTest, ReversedGraphicsAreSkippedUnlessAsked) {
    auto* box = Box("Reversed", {0, 0});
    // Half a turn about y leaves the box covering the same pixels, so the miss cannot come from
    // its position.
    box->transform()->SetLocalEulerAngles({0, 180, 0});
    Frames(1);
    EXPECT_TRUE(HitsAt({0, 0}).empty());
    raycaster->SetIgnoreReversedGraphics(false);
    EXPECT_EQ(HitsAt({0, 0}), (std::vector<std::string>{"Reversed"}));
}

TEST_F(GraphicRaycasterTest, OverlayCanvasesSortByOrderAndBeforeCameraCanvases) {
    Canvas* cameraCanvas = CameraCanvas("CameraCanvas", 100);
    Box("OnCamera", {0, 0}, cameraCanvas->transform());
    Box("OnFirst", {0, 0});
    auto* second = GameObject::Create("Second");
    auto* secondCanvas = second->AddComponent<Canvas>();
    second->AddComponent<GraphicRaycaster>();
    Box("OnSecond", {0, 0}, second->transform());

    // The fixture's canvas keeps its own order, so 5 lifts Second in front of it and -5 drops it
    // behind. The camera canvas stays last in both rows.
    const std::vector<std::pair<int32_t, std::vector<std::string>>> cases = {
        {5, {"OnSecond", "OnFirst", "OnCamera"}},
        {-5, {"OnFirst", "OnSecond", "OnCamera"}},
    };
    for (const auto& [order, want] : cases) {
        SCOPED_TRACE(order);
        secondCanvas->SetSortingOrder(order);
        Frames(1);
        EXPECT_EQ(HitsAt({0, 0}), want);
    }
}

TEST_F(GraphicRaycasterTest, CameraCanvasesSortNearestFirst) {
    Canvas* far = CameraCanvas("Far", 100);
    Box("OnFar", {0, 0}, far->transform());
    Canvas* near = CameraCanvas("Near", 50);
    Box("OnNear", {0, 0}, near->transform());
    Frames(1);
    EXPECT_EQ(HitsAt({0, 0}), (std::vector<std::string>{"OnNear", "OnFar"}));
    // Moving this canvas from 50 to beyond the other's 100 flips the order, which rules out
    // creation order as the reason for the first result.
    near->SetPlaneDistance(150);
    Frames(1);
    EXPECT_EQ(HitsAt({0, 0}), (std::vector<std::string>{"OnFar", "OnNear"}));
}

TEST_F(GraphicRaycasterTest, SceneFilesNameTheEventComponents) {
    auto* obj = GameObject::Create("FromFile");
    obj->AddComponent<Canvas>();
    ComponentFields fields;
    // The dynamic_cast is what proves that the name led to the right class. The fields argument
    // may be left out, as the calls below do.
    auto* made = ComponentFactory::Create(obj, "GraphicRaycaster", fields);
    ASSERT_NE(dynamic_cast<GraphicRaycaster*>(made), nullptr);
    EXPECT_NE(dynamic_cast<EventSystem*>(ComponentFactory::Create(obj, "EventSystem")), nullptr);
    EXPECT_NE(dynamic_cast<StandaloneInputModule*>(
                  ComponentFactory::Create(obj, "StandaloneInputModule")),
              nullptr);
}

// Adds nothing; it gives the helper tests a suite name of their own while keeping Box,
// CameraCanvas and the camera.
class RectTransformUtilityTest : public GraphicRaycasterTest {};

TEST_F(RectTransformUtilityTest, ScreenPointsMapIntoTheRectWithOrWithoutACamera) {
    auto* overlayRect = Box("Overlay", {100, 50})->rectTransform();
    Canvas* c = CameraCanvas("CameraCanvas", 100);
    auto* cameraRect = Box("Seen", {100, 50}, c->transform())->rectTransform();
    Frames(1);
    struct Case {
        const char* name;
        RectTransform* rect;
        Camera* cam;
    };
    // Both rects are centred on pixel {740, 410}, which is 640 + 100 and 360 + 50, so {750, 430}
    // has to map to {10, 20} in each.
    for (const Case& k :
         {Case{"overlay", overlayRect, nullptr}, Case{"camera", cameraRect, camera}}) {
        SCOPED_TRACE(k.name);
        Vector2 local;
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(k.rect, {750, 430},
                                                                             k.cam, local));
        RectTest::ExpectVec2(local, {10, 20}, 0.01f);
        Vector3 world;
        ASSERT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(k.rect, {750, 430},
                                                                             k.cam, world));
        // Projecting the world point back has to give the starting pixel, which checks the two
        // conversions against each other.
        RectTest::ExpectVec2(RectTransformUtility::WorldToScreenPoint(k.cam, world), {750, 430},
                             0.01f);
        // The rects cover 690 to 790 by 360 to 460: this point is one pixel inside the lower left
        // corner, the next is one past the right edge, and the third lies below.
        EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(k.rect, {691, 361}, k.cam));
        EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(k.rect, {791, 400}, k.cam));
        EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(k.rect, {740, 300}, k.cam));
    }
    // Min edges belong to the rect, max edges do not.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(overlayRect, {690, 360}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(overlayRect, {790, 400}));
}

TEST_F(RectTransformUtilityTest, EdgeOnRectsAndNullRectsContainNothing) {
    auto* rect = Box("EdgeOn", {0, 0})->rectTransform();
    // A quarter turn about y makes the rect's plane parallel to the view ray, so there is no
    // single crossing point to report.
    rect->SetLocalEulerAngles({0, 90, 0});
    // Starts at non-zero values, so the check below shows that a failing call writes zero instead
    // of leaving the output alone. The local point further down does the same.
    Vector3 world{1, 2, 3};
    EXPECT_FALSE(
        RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, {640, 360}, nullptr, world));
    EXPECT_EQ(world, Vector3::zero());
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect, {640, 360}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, {640, 360}));
    Vector2 local{5, 5};
    EXPECT_FALSE(
        RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, {0, 0}, nullptr, local));
    EXPECT_EQ(local, (Vector2{0, 0}));
    // Without a camera, world x and y are taken as pixels and z is dropped.
    EXPECT_EQ(RectTransformUtility::WorldToScreenPoint(nullptr, {3, 4, 5}), (Vector2{3, 4}));
}

}  // namespace

TEST_F(RectTransformUtilityTest, PaddingMovesEachEdgeOnItsOwn) {
    // Spans 690..790 by 360..460 on the screen.
    auto* rect = Box("Padded", {100, 50})->rectTransform();
    Frames(1);
    struct Case {
        Vector4 offset;
        Vector2 point;
        bool inside;
    };
    // Positive values move an edge inwards, so the area shrinks to 700..770 by 365..445. Points on
    // 700 and 365 are inside and those on 770 and 445 are not: min edges still belong, max edges
    // do not.
    const Vector4 pad{10, 5, 20, 15};  // left, bottom, right, top
    // Negative values push the edges out, to 680..800 by 350..470.
    const Vector4 grow{-10, -10, -10, -10};
    for (const Case& k :
         {Case{pad, {700, 365}, true}, Case{pad, {699, 380}, false}, Case{pad, {740, 364}, false},
          Case{pad, {769, 394}, true}, Case{pad, {770, 380}, false}, Case{pad, {740, 444.9f}, true},
          Case{pad, {740, 445}, false}, Case{grow, {680, 350}, true}, Case{grow, {799, 419}, true},
          Case{grow, {800, 380}, false}, Case{{}, {690, 360}, true}, Case{{}, {790, 380}, false}}) {
        SCOPED_TRACE(testing::Message() << k.point.x << ", " << k.point.y);
        EXPECT_EQ(
            RectTransformUtility::RectangleContainsScreenPoint(rect, k.point, nullptr, k.offset),
            k.inside);
    }
    // The point would lie well inside the grown area of a real rect, yet null contains nothing.
    EXPECT_FALSE(
        RectTransformUtility::RectangleContainsScreenPoint(nullptr, {740, 380}, nullptr, grow));
}
