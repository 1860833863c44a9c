/*
 * Builds widget layers from JSON object trees and checks that the result is ready to use.
 * Component types are registered first; then Instantiate creates the objects, fills in their
 * fields and resolves references written as an object path plus a component type. The manager in
 * the scene initialises the containers and images below it during the build, so the test reads
 * derived values without calling Init. One frame then shows that the update component in the same
 * tree drives the rebuild. A reference that names the wrong component type makes the build throw.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/ObjectTreeJson.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "mapui/Container.h"
#include "mapui/MapImage.h"
#include "mapui/MapUIComponents.h"
#include "mapui/MapUIManager.h"

namespace {

// Adds the widget component types to the engine fixture, so the type names in the JSON can be
// resolved.
class WidgetTemplateTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MapUI::RegisterMapUIComponents();
    }
};

// A map scene's widget layer as an object tree: the manager refers to its
// containers and camera, and an image template carries its settings.
constexpr const char* kScene = R"({
  "name": "mapui",
  "components": [
    {"type": "MapUI.MapUIUpdate"},
    {"type": "MapUI.MapUIManager", "fields": {
      "rootContainer": {"object": "mapui/root", "component": "MapUI.Container"},
      "worldUiContainer": {"object": "mapui/root/world", "component": "MapUI.Container"},
      "uiCamera": {"object": "mapui/camera", "component": "Camera"},
      "startGroupId": 300}}],
  "children": [
    {"name": "camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
    {"name": "root", "components": [{"type": "MapUI.Container"}], "children": [
      {"name": "world", "components": [{"type": "MapUI.Container"}], "children": [
        {"name": "bar", "components": [
          {"type": "MeshFilter"}, {"type": "MeshRenderer"},
          {"type": "MapUI.MapImage", "fields": {
            "renderOrder": 4, "groupId": 0, "isFill": true, "isScale9Grid": true,
            "_scale9Grid.x": 2, "_scale9Grid.y": 3, "_scale9Grid.width": 4, "_scale9Grid.height": 5,
            "_scaleByTile": true, "_tileGridIndice": 16, "isUseSpriteMesh": false,
            "pivot.x": 0, "pivot.y": 1, "size.x": 30, "size.y": 6,
            "color.r": 1, "color.g": 0.5, "color.b": 0.25, "color.a": 0.75}}]},
        {"name": "hidden", "active": false, "components": [{"type": "MapUI.Container"}]}
      ]}
    ]}
  ]
})";

TEST_F(WidgetTemplateTest, AWidgetSceneIsAnObjectTree) {
    // Paths in the JSON begin with the root's own name, as in "mapui/root/world". The manager's
    // fields point at objects described further down, so references must work ahead of the objects
    // they name.
    Orvel::GameObject* scene = Orvel::ObjectTreeJson::Instantiate(kScene);
    auto* manager = scene->GetComponent<MapUI::MapUIManager>();
    ASSERT_NE(manager, nullptr);
    // Building the scene also makes this manager the one that the static reference points to.
    EXPECT_EQ(MapUI::MapUIManager::_manager.Get(), manager);
    // Children keep the order of the JSON array: the camera is child 0 and the root container
    // child 1.
    Orvel::GameObject* root = scene->transform()->GetChild(1)->gameObject();
    Orvel::GameObject* world = root->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(manager->rootContainer.Get(), root->GetComponent<MapUI::Container>());
    EXPECT_EQ(manager->worldUiContainer.Get(), world->GetComponent<MapUI::Container>());
    // The camera reference has to name the component itself and not just its object.
    EXPECT_EQ(manager->uiCamera.Get(),
              scene->transform()->GetChild(0)->gameObject()->GetComponent<Orvel::Camera>());

    auto* bar = world->transform()->GetChild(0)->gameObject()->GetComponent<MapUI::MapImage>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->renderOrder, 4);
    EXPECT_EQ(bar->groupId, 0);
    EXPECT_TRUE(bar->isFill);
    EXPECT_TRUE(bar->isScale9Grid);
    EXPECT_EQ(bar->_scale9Grid, (Orvel::Rect{2, 3, 4, 5}));
    EXPECT_TRUE(bar->_scaleByTile);
    EXPECT_EQ(bar->_tileGridIndice, 16);
    EXPECT_EQ(bar->pivot, (Orvel::Vector2{0, 1}));
    // No Init call is made here. The rectangle follows from the pivot and the size: x is 0 * 30 =
    // 0 and y is -1 * 6 = -6.
    EXPECT_EQ(bar->contentRect(), (Orvel::Rect{0, -6, 30, 6})) << "initialised by the manager";
    EXPECT_EQ(bar->color, (Orvel::Color{1, 0.5f, 0.25f, 0.75f}));
    // The JSON names no fill method; Horizontal is what an image with isFill set reports here.
    EXPECT_EQ(bar->fillMethod(), MapUI::FillMethod::Horizontal);

    auto* worldContainer = world->GetComponent<MapUI::Container>();
    // The inactive child is listed too, so the count is two. Its inactive state shows as Visible()
    // being false.
    ASSERT_EQ(worldContainer->_children.size(), 2u);
    EXPECT_FALSE(worldContainer->_children[1]->Visible());

    // One frame is enough to clear the image's dirty mark, although the test never calls the
    // manager.
    Frames(1);
    EXPECT_FALSE(bar->contentDirty()) << "the frame driver ran the rebuild pass";
}

TEST_F(WidgetTemplateTest, AReferenceToAnotherComponentTypeFailsTheBuild) {
    // The path "m/img" exists and the object does carry a MapImage, so the lookup itself succeeds.
    // The field wants a Container, and that mismatch is the sole reason for the failure.
    const std::string broken = R"({"name": "m", "components": [
      {"type": "MapUI.MapUIManager", "fields": {
        "rootContainer": {"object": "m/img", "component": "MapUI.MapImage"}}}],
      "children": [{"name": "img", "components": [
        {"type": "MeshFilter"}, {"type": "MeshRenderer"}, {"type": "MapUI.MapImage"}]}]})";
    // The build throws rather than leaving the field null, which would surface much later.
    EXPECT_THROW(Orvel::ObjectTreeJson::Instantiate(broken), std::invalid_argument);
}

}  // namespace
