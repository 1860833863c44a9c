/*
 * These tests pin down how a RectTransform derives its rect, local position, offsets and corners
 * from anchors, pivot, anchored position and size delta. Most of them hang children under a 200 x
 * 100 parent, change one input through a setter and read the derived values back without running a
 * frame, so the results must be current as soon as the setter returns. The others cover the size
 * callback, the swap of a plain Transform for a RectTransform, and loading from an object tree.
 */
#include <string>
#include <vector>

#include "../EngineFixture.h"
#include "RectFixture.h"
#include "engine/Behaviour.h"
#include "engine/ObjectTreeJson.h"

using namespace Orvel;
using namespace RectTest;

namespace {

class RectTransformTest : public EngineTest {};

// Counts the rect-size callbacks of its object.
class DimensionsProbe : public Behaviour {
public:
    // The count tells a real size change from a mere move or a repeated set, which a check of the
    // final rect could not.
    void OnRectTransformDimensionsChange() override { ++calls; }
    int calls = 0;
};

// The five vectors on the first line are the inputs; the rest is expected output. The rect is
// relative to the pivot, localPosition is the pivot in the parent's space, and the offsets run
// from the anchor corners to the rect's corners.
struct RectCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect rect;
    Vector2 localPosition, offsetMin, offsetMax;
    Vector3 worldCorners[4];  // bottom-left, top-left, top-right, bottom-right
};

// The parent is 200 x 100 around its centre, at world (10, 20, 0): its rect
// is (-100, -50, 200, 100).
const RectCase kRectCases[] = {
    {"stretched",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {0, 0},
     {-100, -50, 200, 100},
     {0, 0},
     {0, 0},
     {0, 0},
     {{-90, -30, 0}, {-90, 70, 0}, {110, 70, 0}, {110, -30, 0}}},
    {"upper left corner",
     {0, 1},
     {0, 1},
     {0, 1},
     {10, -5},
     {50, 20},
     {0, -20, 50, 20},
     {-90, 45},
     {10, -25},
     {60, -5},
     {{-80, 45, 0}, {-80, 65, 0}, {-30, 65, 0}, {-30, 45, 0}}},
    {"middle band with bottom pivot",
     {0.25f, 0},
     {0.75f, 1},
     {0.5f, 0},
     {0, 10},
     {-20, -30},
     {-40, 0, 80, 70},
     {0, -40},
     {10, 10},
     {-10, -20},
     {{-30, -20, 0}, {-30, 50, 0}, {50, 50, 0}, {50, -20, 0}}},
    {"centred point",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {5, 5},
     {30, 10},
     {-15, -5, 30, 10},
     {5, 5},
     {-10, 0},
     {20, 10},
     {{0, 20, 0}, {0, 30, 0}, {30, 30, 0}, {30, 20, 0}}},
};

}  // namespace

// Example, the middle band: the anchors span half of 200 and all of 100, so the size is 100 - 20 =
// 80 by 100 - 30 = 70. With the pivot at the middle of the bottom edge the rect starts at (-40,
// 0). The pivot lies at the anchors' bottom centre (0, -50) plus (0, 10), which is (0, -40). The
// lower offset is (0, 10) - (-20, -30) * (0.5, 0) = (10, 10).
TEST_F(RectTransformTest, RectOffsetsAndCornersFollowAnchorsAndPivot) {
    RectTransform* parent = MakeRect("parent", nullptr, {200, 100});
    parent->SetLocalPosition({10, 20, 0});
    for (const RectCase& c : kRectCases) {
        SCOPED_TRACE(c.name);
        RectTransform* rect = MakeRect(c.name, parent, c.sizeDelta);
        rect->SetAnchorMin(c.anchorMin);
        rect->SetAnchorMax(c.anchorMax);
        rect->SetPivot(c.pivot);
        // The anchored position is set last, so the expected local position holds for the final
        // anchors and pivot.
        rect->SetAnchoredPosition(c.anchoredPosition);
        ExpectRect(rect->rect(), c.rect);
        const Vector3 local = rect->localPosition();
        ExpectVec2({local.x, local.y}, c.localPosition);
        ExpectVec2(rect->offsetMin(), c.offsetMin);
        ExpectVec2(rect->offsetMax(), c.offsetMax);
        Vector3 corners[4];
        // World corners add the parent's (10, 20), so a rect that is right locally but ignores its
        // parent fails here.
        rect->GetWorldCorners(corners);
        for (int i = 0; i < 4; ++i) ExpectVec3(corners[i], c.worldCorners[i]);
        rect->GetLocalCorners(corners);
        // Two opposite corners are enough to fix an unrotated rect; the order of all four is
        // already checked in world space.
        ExpectVec3(corners[0], {c.rect.xMin(), c.rect.yMin(), 0});
        ExpectVec3(corners[2], {c.rect.xMax(), c.rect.yMax(), 0});
    }
}

// The size delta is the upper offset less the lower one: (-30 - 10, -5 - 20) = (-40, -25), giving
// 160 x 75 inside 200 x 100. The off-centre pivot shifts only the rect's origin, to (-0.25 * 160,
// -0.75 * 75) = (-40, -56.25). The world edges do not depend on it: left -100 + 10 = -90, top 50 -
// 5 = 45.
TEST_F(RectTransformTest, SettingOffsetsMovesTheEdgesOnly) {
    RectTransform* parent = MakeRect("parent", nullptr, {200, 100});
    RectTransform* rect = MakeRect("child", parent, {0, 0});
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetPivot({0.25f, 0.75f});
    rect->SetOffsetMin({10, 20});
    // Setting the second offset must not disturb the first, which is why both are read back
    // afterwards.
    rect->SetOffsetMax({-30, -5});
    ExpectVec2(rect->offsetMin(), {10, 20});
    ExpectVec2(rect->offsetMax(), {-30, -5});
    ExpectVec2(rect->sizeDelta(), {-40, -25});
    ExpectRect(rect->rect(), {-40, -56.25f, 160, 75});
    Vector3 corners[4];
    rect->GetWorldCorners(corners);
    ExpectVec3(corners[0], {-90, -30, 0});
    ExpectVec3(corners[2], {70, 45, 0});
}

// The size delta is the wanted size less the span of the anchors. A width of 150 across the full
// 200 gives -50, and a height of 10 over half of 100 gives 10 - 50 = -40. With both anchors at one
// point the span is zero, so the delta is the size itself.
TEST_F(RectTransformTest, SetSizeWithCurrentAnchorsKeepsTheAnchors) {
    RectTransform* parent = MakeRect("parent", nullptr, {200, 100});
    struct Case {
        Vector2 anchorMin, anchorMax;
        RectTransform::Axis axis;
        float size;
        Vector2 sizeDelta;
    } cases[] = {
        {{0, 0}, {1, 1}, RectTransform::Axis::Horizontal, 150, {-50, 0}},
        {{0, 0}, {1, 1}, RectTransform::Axis::Vertical, 130, {0, 30}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, RectTransform::Axis::Horizontal, 70, {70, 0}},
        {{0, 0.25f}, {1, 0.75f}, RectTransform::Axis::Vertical, 10, {0, -40}},
    };
    for (const Case& c : cases) {
        RectTransform* rect = MakeRect("child", parent, {0, 0});
        rect->SetAnchorMin(c.anchorMin);
        rect->SetAnchorMax(c.anchorMax);
        rect->SetSizeWithCurrentAnchors(c.axis, c.size);
        ExpectVec2(rect->sizeDelta(), c.sizeDelta);
        ExpectVec2(rect->anchorMin(), c.anchorMin);
        ExpectVec2(rect->anchorMax(), c.anchorMax);
        // The axis value doubles as the vector index, so Horizontal has to be 0 and Vertical 1.
        EXPECT_NEAR(rect->rect().size()[static_cast<int>(c.axis)], c.size, 1e-3f);
    }
}

TEST_F(RectTransformTest, InsetFromEachParentEdge) {
    // Parent rect (-100, -50, 200, 100); the child's edge sits the inset away
    // from the parent's edge, whatever its pivot.
    RectTransform* parent = MakeRect("parent", nullptr, {200, 100});
    struct Case {
        RectTransform::Edge edge;
        float inset, size;
        int axis;
        float nearEdge, farEdge;  // the child's edges along the axis, in the parent
    } cases[] = {
        {RectTransform::Edge::Left, 10, 30, 0, -90, -60},
        {RectTransform::Edge::Right, 10, 30, 0, 90, 60},
        {RectTransform::Edge::Bottom, 5, 20, 1, -45, -25},
        {RectTransform::Edge::Top, 5, 20, 1, 45, 25},
    };
    for (const Case& c : cases) {
        RectTransform* rect = MakeRect("child", parent, {40, 40});
        // A lopsided pivot makes any mistake in placing the pivot show up as a shifted edge.
        rect->SetPivot({0.2f, 0.7f});
        rect->SetInsetAndSizeFromParentEdge(c.edge, c.inset, c.size);
        // The local position is the pivot, so adding the rect's own bounds gives the edges in the
        // parent's space. For Left the pivot sits at -90 + 0.2 * 30 = -84 and the rect begins at
        // -6, which gives -90 again.
        const float origin = rect->localPosition()[c.axis];
        const Rect r = rect->rect();
        const float low = origin + r.min()[c.axis];
        const float high = origin + r.max()[c.axis];
        const bool fromEnd =
            c.edge == RectTransform::Edge::Right || c.edge == RectTransform::Edge::Top;
        // For Right and Top the inset is measured from the high end, so the near edge is the
        // larger coordinate: 100 - 10 = 90, with the far edge at 60.
        EXPECT_NEAR(fromEnd ? high : low, c.nearEdge, 1e-3f);
        EXPECT_NEAR(fromEnd ? low : high, c.farEdge, 1e-3f);
        EXPECT_EQ(rect->anchorMin()[c.axis], fromEnd ? 1.0f : 0.0f);
        EXPECT_EQ(rect->anchorMax()[c.axis], fromEnd ? 1.0f : 0.0f);
        // The other axis is left alone.
        EXPECT_EQ(rect->sizeDelta()[1 - c.axis], 40.0f);
    }
}

// A behaviour hears about a size change of its own rect, whether it was set directly or came from
// a stretched parent. The counts are cumulative, so the order of the steps matters: each
// expectation includes the calls before it.
TEST_F(RectTransformTest, SizeChangeReachesTheBehavioursOfEveryRectThatChanged) {
    RectTransform* parent = MakeRect("parent", nullptr, {200, 100});
    RectTransform* stretched = MakeRect("stretched", parent, {0, 0});
    stretched->SetAnchorMin({0, 0});
    stretched->SetAnchorMax({1, 1});
    RectTransform* fixed = MakeRect("fixed", parent, {20, 20});
    fixed->SetAnchorMin({0, 0});
    fixed->SetAnchorMax({0, 0});
    // The probes are added only after the anchors are set, so the changes made while building the
    // scene are not counted.
    auto* parentProbe = parent->gameObject()->AddComponent<DimensionsProbe>();
    auto* stretchedProbe = stretched->gameObject()->AddComponent<DimensionsProbe>();
    auto* fixedProbe = fixed->gameObject()->AddComponent<DimensionsProbe>();

    parent->SetSizeDelta({300, 100});
    EXPECT_EQ(parentProbe->calls, 1);
    EXPECT_EQ(stretchedProbe->calls, 1);
    ExpectRect(stretched->rect(), {-150, -50, 300, 100});
    // Its size stayed, so no callback, but it follows the moved corner.
    EXPECT_EQ(fixedProbe->calls, 0);
    // The child is anchored to the parent's lower left corner, which goes from -100 to -150 when
    // the width grows to 300.
    EXPECT_NEAR(fixed->localPosition().x, -150, 1e-3f);

    parent->SetSizeDelta({300, 100});      // the same size again
    parent->SetAnchoredPosition({40, 0});  // moves, same size
    EXPECT_EQ(parentProbe->calls, 1);
    EXPECT_EQ(stretchedProbe->calls, 1);

    stretched->gameObject()->SetActive(false);
    parent->SetSizeDelta({100, 100});
    EXPECT_EQ(stretchedProbe->calls, 1) << "an inactive object does not hear it";
    // The rect still follows its parent while the object is inactive; only the callback is
    // withheld.
    ExpectRect(stretched->rect(), {-50, -50, 100, 100});
    stretched->gameObject()->SetActive(true);
    // The change missed while inactive is not delivered later: the rect is already 100 x 100, so
    // recomputing finds no difference.
    stretched->ForceUpdateRectTransforms();
    EXPECT_EQ(stretchedProbe->calls, 1) << "forcing recomputes, but nothing changed";
    stretchedProbe->SetEnabled(false);
    parent->SetSizeDelta({120, 100});
    EXPECT_EQ(stretchedProbe->calls, 2) << "a disabled behaviour still hears it";
}

// Adding a RectTransform puts it in the place of the plain Transform. Links in both directions,
// the sibling index and the local values must carry over, so the object gets a parent, a sibling
// after it and a child before the swap.
TEST_F(RectTransformTest, AddingARectTransformKeepsTheHierarchyAndLocalValues) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* obj = GameObject::Create("obj");
    GameObject* sibling = GameObject::Create("sibling");
    GameObject* child = GameObject::Create("child");
    obj->transform()->SetParent(parent->transform(), false);
    sibling->transform()->SetParent(parent->transform(), false);
    child->transform()->SetParent(obj->transform(), false);
    obj->transform()->SetLocalPosition({3, 4, 5});
    obj->transform()->SetLocalScale({2, 2, 2});
    obj->transform()->SetLocalEulerAngles({0, 0, 90});

    RectTransform* rect = obj->AddComponent<RectTransform>();
    EXPECT_EQ(obj->transform(), rect);
    EXPECT_EQ(obj->GetComponent<Transform>(), rect);
    // The transform stays first in the component list.
    EXPECT_EQ(obj->components().front(), rect);
    EXPECT_EQ(rect->parent(), parent->transform());
    EXPECT_EQ(rect->GetSiblingIndex(), 0);
    ASSERT_EQ(rect->childCount(), 1);
    EXPECT_EQ(child->transform()->parent(), rect);
    ExpectVec3(rect->localPosition(), {3, 4, 5});
    ExpectVec3(rect->localScale(), {2, 2, 2});
    EXPECT_NEAR(rect->localEulerAngles().z, 90, 1e-3f);
    // No parent rect: the anchored position is the local position.
    ExpectVec2(rect->anchoredPosition(), {3, 4});
    EXPECT_EQ(obj->AddComponent<RectTransform>(), rect) << "one RectTransform per object";
}

// The header spans the panel's width less 10, so 190, and is 30 tall. Its pivot is at its top
// centre, 4 below the panel's top edge at 50, hence y = 46. Depth has no part in the anchoring, so
// the 7 from the position field is kept.
TEST_F(RectTransformTest, ObjectTreeFilesMakeRectTransformsWithTheirFields) {
    GameObject* root = ObjectTreeJson::Instantiate(R"({
        "name": "panel",
        "components": [{"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}}],
        "children": [{
            "name": "header",
            "position": [0, 0, 7],
            "components": [{"type": "RectTransform", "fields": {
                "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                "anchoredPosition": [0, -4], "sizeDelta": [-10, 30]}}]
        }]
    })");
    auto* panel = dynamic_cast<RectTransform*>(root->transform());
    ASSERT_NE(panel, nullptr);
    auto* header = dynamic_cast<RectTransform*>(panel->Find("header"));
    ASSERT_NE(header, nullptr);
    ExpectRect(header->rect(), {-95, -30, 190, 30});
    ExpectVec3(header->localPosition(), {0, 46, 7});
    Vector3 corners[4];
    header->GetWorldCorners(corners);
    ExpectVec3(corners[1], {-95, 46, 7});

    // A pivot needs two numbers; a short list is refused with an exception rather than filled up.
    EXPECT_THROW(ObjectTreeJson::Instantiate(
                     R"({"components": [{"type": "RectTransform", "fields": {"pivot": [1]}}]})"),
                 std::invalid_argument);
}
