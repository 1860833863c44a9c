/*
 * Checks the canvas from placement to drawing: how each render mode sizes and positions its rect,
 * which canvas counts as root, and what ends up in the draw list after a frame. Canvas groups are
 * tested both through the alpha that reaches the list and through their raycast and interaction
 * flags. The last tests build UI objects from JSON and by copying, and compare the results with
 * the fields and draw items expected.
 */
#include "engine/ui/Canvas.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ObjectTreeJson.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasFixture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

using namespace Orvel;

namespace {

// Null when the object has a plain transform. It takes any component, so it serves canvases and
// graphics alike.
RectTransform* RectOf(Component* c) {
    return dynamic_cast<RectTransform*>(c->transform());
}

// Compares each axis by itself, because EXPECT_NEAR takes only single numbers.
void ExpectNear(Vector3 got, Vector3 want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

}  // namespace

TEST_F(CanvasFixture, AnOverlayRootCanvasCoversTheScreen) {
    RectTransform* rt = RectOf(canvas);
    ASSERT_NE(rt, nullptr);
    EXPECT_TRUE(canvas->isRootCanvas());
    EXPECT_EQ(rt->rect().size(), (Vector2{1280, 720}));
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    // At factor 1 a canvas unit is a pixel, and the world origin is the bottom left corner of the
    // screen.
    EXPECT_EQ(corners[0], (Vector3{0, 0, 0}));
    EXPECT_EQ(corners[2], (Vector3{1280, 720, 0}));

    // The new size is picked up in the next frame. The position is the centre of the screen, 750 /
    // 2 = 375 and 1334 / 2 = 667, because the pivot lies in the middle.
    Screen::SetSize(750, 1334);
    Frames(1);
    EXPECT_EQ(rt->rect().size(), (Vector2{750, 1334}));
    EXPECT_EQ(rt->position(), (Vector3{375, 667, 0}));
}

TEST_F(CanvasFixture, AScreenSpaceCameraCanvasFillsTheCamerasView) {
    GameObject* eye = GameObject::Create("eye");
    // The camera is moved and turned so that a canvas merely aligned with the world axes would
    // miss the viewport corners.
    eye->transform()->SetPosition({10, 20, -30});
    eye->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
    Camera* camera = eye->AddComponent<Camera>();
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    canvas->SetPlaneDistance(50);
    // The factor halves 1280 x 720 to 640 x 360 units. No frame runs in this test, so the setters
    // themselves must bring the rect up to date.
    canvas->SetScaleFactor(2);

    RectTransform* rt = RectOf(canvas);
    EXPECT_EQ(rt->rect().size(), (Vector2{640, 360}));
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    // Same order as GetWorldCorners: bottom left, top left, top right, bottom right. The z value
    // is the distance from the camera, which must equal the plane distance of 50 at every corner.
    const Vector3 viewport[4] = {{0, 0, 50}, {0, 1, 50}, {1, 1, 50}, {1, 0, 50}};
    for (int i = 0; i < 4; ++i)
        ExpectNear(camera->WorldToViewportPoint(corners[i]), viewport[i], 1e-3f, "corner");

    // Without a camera the canvas is placed like an overlay: centred at pixel (640, 360) with the
    // scale factor as its local scale.
    canvas->SetWorldCamera(nullptr);
    EXPECT_EQ(rt->rect().size(), (Vector2{640, 360}));
    EXPECT_EQ(rt->position(), (Vector3{640, 360, 0}));
    EXPECT_EQ(rt->localScale(), (Vector3{2, 2, 2}));
}

TEST_F(CanvasFixture, AWorldSpaceCanvasKeepsItsOwnRect) {
    canvas->SetRenderMode(RenderMode::WorldSpace);
    RectTransform* rt = RectOf(canvas);
    rt->SetSizeDelta({4, 3});
    rt->SetPosition({1, 2, 3});
    // The frames give the canvas a chance to overwrite the rect, as it does in the screen-space
    // modes.
    Frames(2);
    EXPECT_EQ(rt->sizeDelta(), (Vector2{4, 3}));
    EXPECT_EQ(rt->position(), (Vector3{1, 2, 3}));
}

TEST_F(CanvasFixture, NestedCanvasesAreNotRootsUntilTheOuterOneGoes) {
    RectTransform* mid = MakeRect("mid");
    // The plain rect in between shows that the search for an outer canvas goes past the direct
    // parent.
    Canvas* nested = MakeRect("nested", mid)->gameObject()->AddComponent<Canvas>();
    EXPECT_FALSE(nested->isRootCanvas());
    EXPECT_EQ(nested->rootCanvas(), canvas);
    // Disabling the outer canvas is enough to promote the nested one, and it takes effect without
    // a frame.
    canvas->SetEnabled(false);
    EXPECT_TRUE(nested->isRootCanvas());
    EXPECT_EQ(nested->rootCanvas(), nested);
}

TEST_F(CanvasFixture, BadCanvasSettingsAreRefused) {
    EXPECT_THROW(canvas->SetPlaneDistance(0), std::invalid_argument);
    EXPECT_THROW(canvas->SetReferencePixelsPerUnit(-1), std::invalid_argument);
    // The cast makes a value outside the enum. The checks below show that the refused calls left
    // the defaults in place.
    EXPECT_THROW(canvas->SetRenderMode(static_cast<RenderMode>(3)), std::invalid_argument);
    EXPECT_EQ(canvas->planeDistance(), 100);
    EXPECT_EQ(canvas->renderMode(), RenderMode::ScreenSpaceOverlay);
}

// The draw list of a canvas shows the image's quad in the canvas's local
// space, with its texture, the default material and its place in the order.
TEST_F(CanvasFixture, TheDrawListShowsAnImagesQuadAndItsDepth) {
    Texture2D* texture = Texture2D::Create(64, 32, "atlas");
    // The sprite covers x 16 to 48 of a texture 64 wide, so u runs from 16 / 64 = 0.25 to 48 / 64
    // = 0.75. It takes the full height of 32, so v runs from 0 to 1.
    Sprite* sprite = Sprite::Create(texture, {16, 0, 32, 32}, {0.5f, 0.5f});
    auto* image = Make<Image>("icon", {200, 100});
    image->SetSprite(sprite);
    image->SetColor({1, 0, 0, 1});
    // This offset does not show up in the mesh positions expected below, which are centred on the
    // image's own pivot.
    RectOf(image)->SetAnchoredPosition({30, 40});

    // The draw list is filled during the frame, so it must run before the list is read.
    Frames(1);
    ASSERT_EQ(canvas->drawList().size(), 1u);
    // This refers into the canvas's own list, so no further frame may run while it is in use.
    const CanvasDrawItem& item = canvas->drawList()[0];
    EXPECT_EQ(item.graphic, image);
    EXPECT_EQ(item.depth, 0);
    EXPECT_EQ(image->depth(), 0);
    EXPECT_EQ(item.texture, texture);
    EXPECT_EQ(item.material, Graphic::defaultGraphicMaterial());
    EXPECT_EQ(item.alpha, 1);
    // A size of 200 x 100 with a centred pivot gives x from -100 to 100 and y from -50 to 50,
    // starting at the bottom left and going clockwise.
    EXPECT_EQ(item.mesh.positions,
              (std::vector<Vector3>{{-100, -50, 0}, {-100, 50, 0}, {100, 50, 0}, {100, -50, 0}}));
    EXPECT_EQ(item.mesh.uvs,
              (std::vector<Vector2>{{0.25f, 0}, {0.25f, 1}, {0.75f, 1}, {0.75f, 0}}));
    EXPECT_EQ(item.mesh.colors, std::vector<Color>(4, Color{1, 0, 0, 1}));
    // Two triangles share the diagonal between vertices 0 and 2.
    EXPECT_EQ(item.mesh.indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(CanvasFixture, DepthsFollowTheHierarchyAndNestedCanvasesKeepTheirOwnList) {
    // Depths count through the tree, parents before children: a 0, a1 1, b 2, c 3, d 4.
    auto* a = Make<Image>("a");
    auto* a1 = Make<RawImage>("a1", a->transform());
    auto* b = Make<Image>("b");
    RectTransform* holder = MakeRect("holder", b->transform());
    Canvas* nested = holder->gameObject()->AddComponent<Canvas>();
    auto* c = Make<Image>("c", holder);
    auto* d = Make<Image>("d");
    // An inactive object, a disabled graphic and a culled renderer are three separate ways to stay
    // out of the draw list.
    Make<Image>("hidden")->gameObject()->SetActive(false);
    Make<Image>("off")->SetEnabled(false);
    Make<Image>("culled")->canvasRenderer()->SetCull(true);

    Frames(1);
    ASSERT_EQ(canvas->drawList().size(), 4u);
    const Graphic* rootOrder[] = {a, a1, b, d};
    // The gap at 3 belongs to c, which is drawn by the nested canvas but numbered in the same
    // sequence.
    const int32_t rootDepths[] = {0, 1, 2, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(canvas->drawList()[i].graphic, rootOrder[i]) << i;
        EXPECT_EQ(canvas->drawList()[i].depth, rootDepths[i]) << i;
    }
    ASSERT_EQ(nested->drawList().size(), 1u);
    EXPECT_EQ(nested->drawList()[0].graphic, c);
    // The nested list holds only c, yet its depth does not start again at 0.
    EXPECT_EQ(nested->drawList()[0].depth, 3);

    // Moving a sibling changes the order in the next frame.
    b->transform()->SetParent(nullptr, false);
    // Coming back under the canvas makes b the last child, behind d and the three undrawn images.
    // Its depth of 3 shows that those images use up no numbers. The nested canvas moves along with
    // b, so c no longer sits before d.
    b->transform()->SetParent(canvas->transform(), false);
    Frames(1);
    ASSERT_EQ(canvas->drawList().size(), 4u);
    EXPECT_EQ(canvas->drawList()[2].graphic, d);
    EXPECT_EQ(canvas->drawList()[3].graphic, b);
    EXPECT_EQ(b->depth(), 3);
}

TEST_F(CanvasFixture, AlphaOfCanvasGroupsReachesTheDrawList) {
    RectTransform* outer = MakeRect("outer");
    CanvasGroup* outerGroup = outer->gameObject()->AddComponent<CanvasGroup>();
    RectTransform* inner = MakeRect("inner", outer);
    CanvasGroup* innerGroup = inner->gameObject()->AddComponent<CanvasGroup>();
    auto* image = Make<Image>("image", inner);
    // With every factor in play the alpha is 0.5 * 0.5 * 0.8 = 0.2. Without the outer group it is
    // 0.5 * 0.8 = 0.4.
    outerGroup->SetAlpha(0.5f);
    innerGroup->SetAlpha(0.5f);
    image->canvasRenderer()->SetAlpha(0.8f);

    struct Case {
        bool ignoreParents;
        bool outerEnabled;
        float alpha;
    };
    // The outer group can drop out in two ways, ignored by the inner one or disabled, and both
    // must give 0.4.
    const Case cases[] = {{false, true, 0.2f}, {true, true, 0.4f}, {false, false, 0.4f}};
    for (const Case& c : cases) {
        // Both settings are written in every pass, so nothing carries over from the case before.
        innerGroup->SetIgnoreParentGroups(c.ignoreParents);
        outerGroup->SetEnabled(c.outerEnabled);
        Frames(1);
        ASSERT_EQ(canvas->drawList().size(), 1u);
        EXPECT_FLOAT_EQ(canvas->drawList()[0].alpha, c.alpha) << c.ignoreParents << c.outerEnabled;
        // The renderer splits the same alpha in two: the part inherited from the groups and its
        // own 0.8.
        EXPECT_FLOAT_EQ(
            image->canvasRenderer()->GetInheritedAlpha() * image->canvasRenderer()->GetAlpha(),
            c.alpha);
    }
}

TEST_F(CanvasFixture, GroupsCombineTheirRaycastAndInteractionFlags) {
    RectTransform* outer = MakeRect("outer");
    CanvasGroup* outerGroup = outer->gameObject()->AddComponent<CanvasGroup>();
    RectTransform* inner = MakeRect("inner", outer);
    CanvasGroup* innerGroup = inner->gameObject()->AddComponent<CanvasGroup>();
    // The query starts at the given transform and takes in the groups above it. Both groups block
    // raycasts by default.
    EXPECT_TRUE(CanvasGroup::GroupsBlockRaycasts(inner));
    outerGroup->SetBlocksRaycasts(false);
    outerGroup->SetInteractable(false);
    EXPECT_FALSE(CanvasGroup::GroupsBlockRaycasts(inner));
    EXPECT_FALSE(CanvasGroup::GroupsAllowInteraction(inner));
    // Ignoring the parents ends the search at the inner group, whose own flags are still true, so
    // the outer refusals no longer count.
    innerGroup->SetIgnoreParentGroups(true);
    EXPECT_TRUE(CanvasGroup::GroupsBlockRaycasts(inner));
    EXPECT_TRUE(CanvasGroup::GroupsAllowInteraction(inner));
    EXPECT_THROW(innerGroup->SetAlpha(std::nanf("")), std::invalid_argument);
    // A number above 1 is clamped, while the NaN before it is refused.
    innerGroup->SetAlpha(3);
    EXPECT_EQ(innerGroup->alpha(), 1);
}

TEST_F(CanvasFixture, ComponentsTakeTheirFieldsFromAnObjectTree) {
    // Enums are given as numbers. The camera is named by its path and belongs to a child listed
    // after the canvas, so the reference can only be resolved once the children exist.
    GameObject* root = ObjectTreeJson::Instantiate(R"({
        "name": "ui",
        "components": [
            {"type": "Canvas", "fields": {"renderMode": 1, "planeDistance": 20, "sortingOrder": 7,
                                          "worldCamera": {"object": "ui/eye", "component": "Camera"}}},
            {"type": "CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [750, 1334],
                                                "screenMatchMode": 1, "matchWidthOrHeight": 0.5}},
            {"type": "CanvasGroup", "fields": {"alpha": 0.25, "blocksRaycasts": false}}
        ],
        "children": [
            {"name": "eye", "components": [{"type": "Camera"}]},
            {"name": "pic", "components": [
                {"type": "RectTransform"},
                {"type": "CanvasRenderer"},
                {"type": "Image", "fields": {"color": [0, 1, 0, 0.5], "type": 1, "preserveAspect": true,
                                             "raycastTarget": false}}]},
            {"name": "raw", "components": [
                {"type": "RawImage", "fields": {"uvRect": [0.5, 0, 0.5, 1], "maskable": false}}]}
        ]})");
    auto* c = root->GetComponent<Canvas>();
    ASSERT_NE(c, nullptr);
    // Mode 1 in the JSON is ScreenSpaceCamera. In the same way 1 stands for ScaleWithScreenSize,
    // Expand and Sliced in the checks that follow.
    EXPECT_EQ(c->renderMode(), RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(c->planeDistance(), 20);
    EXPECT_EQ(c->sortingOrder(), 7);
    EXPECT_EQ(c->worldCamera(),
              root->transform()->Find("eye")->gameObject()->GetComponent<Camera>());
    auto* scaler = root->GetComponent<CanvasScaler>();
    EXPECT_EQ(scaler->uiScaleMode(), CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution(), (Vector2{750, 1334}));
    EXPECT_EQ(scaler->screenMatchMode(), CanvasScaler::ScreenMatchMode::Expand);
    EXPECT_EQ(scaler->matchWidthOrHeight(), 0.5f);
    EXPECT_EQ(root->GetComponent<CanvasGroup>()->alpha(), 0.25f);
    EXPECT_FALSE(root->GetComponent<CanvasGroup>()->blocksRaycasts());

    GameObject* pic = root->transform()->Find("pic")->gameObject();
    auto* image = pic->GetComponent<Image>();
    EXPECT_EQ(image->color(), (Color{0, 1, 0, 0.5f}));
    EXPECT_EQ(image->type(), Image::Type::Sliced);
    EXPECT_TRUE(image->preserveAspect());
    EXPECT_FALSE(image->raycastTarget());
    // The tree lists a CanvasRenderer before the Image, and the Image must use that one instead of
    // adding a second.
    EXPECT_EQ(pic->GetComponents<CanvasRenderer>().size(), 1u);

    GameObject* raw = root->transform()->Find("raw")->gameObject();
    auto* rawImage = raw->GetComponent<RawImage>();
    EXPECT_EQ(rawImage->uvRect(), (Rect{0.5f, 0, 0.5f, 1}));
    EXPECT_FALSE(rawImage->maskable());
    // Only a RawImage was listed, so the RectTransform and the single renderer were brought in by
    // the graphic itself.
    EXPECT_NE(dynamic_cast<RectTransform*>(raw->transform()), nullptr);
    EXPECT_EQ(raw->GetComponents<CanvasRenderer>().size(), 1u);
}

TEST_F(CanvasFixture, BrokenFieldsFailTheBuild) {
    // Each string has one fault: an enum value out of range, a zero factor, a zero reference
    // width, an unknown image type, a colour with only two numbers, and a field that
    // CanvasRenderer does not accept.
    const char* broken[] = {
        R"({"components": [{"type": "Canvas", "fields": {"renderMode": 5}}]})",
        R"({"components": [{"type": "Canvas", "fields": {"scaleFactor": 0}}]})",
        R"({"components": [{"type": "CanvasScaler", "fields": {"referenceResolution": [0, 10]}}]})",
        R"({"components": [{"type": "Image", "fields": {"type": 3}}]})",
        R"({"components": [{"type": "Image", "fields": {"color": [1, 1]}}]})",
        R"({"components": [{"type": "CanvasRenderer", "fields": {"alpha": 1}}]})",
    };
    // The JSON is printed on failure, since it is the only thing that tells the cases apart.
    for (const char* json : broken)
        EXPECT_THROW(ObjectTreeJson::Instantiate(json), std::invalid_argument) << json;
}

TEST_F(CanvasFixture, CopiesOfUIObjectsKeepTheirFieldsAndDrawLikeTheOriginal) {
    Texture2D* texture = Texture2D::Create(8, 8);
    auto* image = Make<Image>("image", {30, 10});
    image->SetSprite(Sprite::Create(texture, {0, 0, 8, 8}, {0.5f, 0.5f}));
    image->SetColor({1, 1, 0, 1});
    image->SetPreserveAspect(true);
    image->SetRaycastTarget(false);
    // The group sits on the copied object itself, so its alpha must reach both the image and the
    // raw child in the copy too.
    image->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    auto* raw = Make<RawImage>("raw", image->transform());
    raw->SetTexture(texture);
    raw->SetUVRect({0, 0, 0.5f, 0.5f});

    // The copy goes under the same canvas and comes after the original among its children, which
    // fixes the draw order checked at the end.
    GameObject* copy = GameObject::Instantiate(image->gameObject(), canvas->transform());
    // Every component, the renderers the graphics added themselves too, is
    // one the factory can copy.
    for (const auto& e : log.entries()) EXPECT_EQ(e.type, LogType::Log) << e.message;
    auto* copied = copy->GetComponent<Image>();
    ASSERT_NE(copied, nullptr);
    // The pointers are equal because sprites and textures are shared with the original, not
    // cloned.
    EXPECT_EQ(copied->sprite(), image->sprite());
    EXPECT_EQ(copied->color(), image->color());
    EXPECT_TRUE(copied->preserveAspect());
    EXPECT_FALSE(copied->raycastTarget());
    // The graphic adds a renderer when it has none, so a copy that also brought one over could end
    // up with two.
    EXPECT_EQ(copy->GetComponents<CanvasRenderer>().size(), 1u);
    EXPECT_EQ(copy->GetComponent<CanvasGroup>()->alpha(), 0.5f);
    auto* copiedRaw = copy->GetComponentInChildren<RawImage>();
    ASSERT_NE(copiedRaw, nullptr);
    // The child must be a copy as well, not a link to the original.
    EXPECT_NE(copiedRaw, raw);
    EXPECT_EQ(copiedRaw->texture(), texture);
    EXPECT_EQ(copiedRaw->uvRect(), (Rect{0, 0, 0.5f, 0.5f}));

    Frames(1);
    // The list runs image, raw, copied image, copied raw, so item i and item i + 2 are a pair.
    ASSERT_EQ(canvas->drawList().size(), 4u);
    for (int i = 0; i < 2; ++i) {
        const CanvasDrawItem& original = canvas->drawList()[i];
        const CanvasDrawItem& twin = canvas->drawList()[i + 2];
        EXPECT_EQ(twin.mesh.positions, original.mesh.positions) << i;
        EXPECT_EQ(twin.mesh.uvs, original.mesh.uvs) << i;
        EXPECT_EQ(twin.alpha, original.alpha) << i;
        // Depth is the one value that differs: the originals take 0 and 1, the copies 2 and 3.
        EXPECT_EQ(twin.depth, i + 2);
    }
}
