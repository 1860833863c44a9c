#pragma once
// The map entities' part of a map scene for tests: a WorldMapObjectMgr with
// every root set, built into a map the caller made (MapUIScene's map and
// world container), and makers for what the scripts would instantiate.
//
//     WorldMapObjectScene scene;
//     scene.Build(map_, worldContainer_, font_, WorldMapObjectScene::MakeCamera());
//     Orvel::GameObject* model = scene.MakeModel("m1");
//     Orvel::GameObject* tree = scene.MakeWidgetTree("w1");
//     scene.mgr->CreateWorldMapObjectNew(1, model, tree);   // after InitMgr
//
// Built under the map:
//     canvas              RectTransform: canvasScene for InitMgr, at kCanvasPosition
//     uiRoot              RectTransform at kUiRootPosition, scale 2 (InitMgr moves it)
//       attachRoot0       RectTransform (uiObjAttachRoot0)
//       attachRoot1       RectTransform (uiObjAttachRoot1)
//     objRoot, objRootLod1, commonRoot, commonEffectRoot
//     objMgr              the manager, awake with every field set
// A model (under objRoot) is
//     <name>              BoxCollider of kBoxSize around its origin
//       Body              SpriteRenderer
//         Flag            nothing
//       Effect            nothing
// A widget tree (under the world container's object, not yet in the widget
// layer: CreateWorldMapObjectNew adds it) is
//     <name>              MapUI.Container
//       Text_name         MapUI.MapSdfText on the given font, text "name"
//       Image_icon        MapUI.MapImage, kIconWidth x kIconHeight
//       Group             MapUI.Container
//         Image_bar       MapUI.MapImage
// An attachment is an object with a RectTransform under attachRoot0.
#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/ui/RectTransform.h"
#include "mapui/Container.h"
#include "mapui/MapImage.h"
#include "mapui/text/MapSdfText.h"
#include "support/MapWidgetLayer.h"
#include "worldmap/WorldMapObjectMgr.h"

struct WorldMapObjectScene {
    // The camera MakeCamera makes: at kCameraPosition, pitched kCameraPitch
    // degrees down, 60 degrees vertical field of view on the default
    // 1280 x 720 screen. The ground origin is then the centre of the view,
    // kCameraDistance in front of it.
    static constexpr float kCameraPitch = 45;
    static inline const Orvel::Vector3 kCameraPosition{0, 50, -50};
    static inline const float kCameraDistance = 50 * std::sqrt(2.0f);
    static constexpr float kScreenWidth = 1280, kScreenHeight = 720;

    static inline const Orvel::Vector3 kBoxSize{2, 2, 2};
    static constexpr float kIconWidth = 40, kIconHeight = 20;
    static inline const Orvel::Vector3 kCanvasPosition{100, 0, 0};
    static inline const Orvel::Vector3 kUiRootPosition{3, 4, 0};

    void Build(Orvel::GameObject* map, MapUI::Container* world, Orvel::SdfFontAsset* font,
               Orvel::Camera* camera) {
        worldObject = world->gameObject();
        textFont = font;
        canvas = Rect(map, "canvas");
        canvas->SetLocalPosition(kCanvasPosition);
        uiRoot = Rect(map, "uiRoot");
        uiRoot->SetLocalPosition(kUiRootPosition);
        uiRoot->SetLocalScale({2, 2, 2});
        attachRoot0 = Rect(uiRoot->gameObject(), "attachRoot0");
        attachRoot1 = Rect(uiRoot->gameObject(), "attachRoot1");
        objRoot = Child(map, "objRoot");
        objRootLod1 = Child(map, "objRootLod1");
        commonRoot = Child(map, "commonRoot");
        commonEffectRoot = Child(map, "commonEffectRoot");

        mgrObject = Child(map, "objMgr", false);
        mgr = mgrObject->AddComponent<WorldMapObjectMgr>();
        mgr->worldUIRoot = world;
        mgr->commonRoot = commonRoot;
        mgr->commonEffectRoot = commonEffectRoot;
        mgr->objRoot = objRoot->transform();
        mgr->objRootLod1 = objRootLod1->transform();
        mgr->uiRoot = uiRoot;
        mgr->uiObjAttachRoot0 = attachRoot0;
        mgr->uiObjAttachRoot1 = attachRoot1;
        mgr->mainCamera = camera;
        mgrObject->SetActive(true);
    }

    // A camera at the known pose, at the root of the scene.
    static Orvel::Camera* MakeCamera() {
        Orvel::GameObject* obj = Orvel::GameObject::Create("MapCamera");
        obj->transform()->SetLocalPosition(kCameraPosition);
        obj->transform()->SetLocalEulerAngles({kCameraPitch, 0, 0});
        return obj->AddComponent<Orvel::Camera>();
    }

    // A model as described at the top, under objRoot.
    Orvel::GameObject* MakeModel(const std::string& name) const {
        Orvel::GameObject* model = Child(objRoot, name);
        model->AddComponent<Orvel::BoxCollider>()->SetSize(kBoxSize);
        Orvel::GameObject* body = Child(model, "Body");
        body->AddComponent<Orvel::SpriteRenderer>();
        Child(body, "Flag");
        Child(model, "Effect");
        return model;
    }

    // A widget tree as described at the top, under the world container.
    Orvel::GameObject* MakeWidgetTree(const std::string& name) const {
        Orvel::GameObject* root = Child(worldObject, name);
        root->AddComponent<MapUI::Container>();
        Text(root, "Text_name", "name");
        Image(root, "Image_icon")->size = {kIconWidth, kIconHeight};
        Orvel::GameObject* group = Child(root, "Group");
        group->AddComponent<MapUI::Container>();
        Image(group, "Image_bar");
        return root;
    }

    // An attachment under attachRoot0.
    Orvel::GameObject* MakeAttachment(const std::string& name) const {
        return Rect(attachRoot0->gameObject(), name)->gameObject();
    }

    // A registered entity, or null.
    WorldMapObject* Entity(int32_t id) const { return mgr->Find(id); }

    static Orvel::GameObject* Child(Orvel::GameObject* parent, const std::string& name,
                                    bool active = true) {
        return TestSupport::Child(parent, name, active);
    }
    static Orvel::RectTransform* Rect(Orvel::GameObject* parent, const std::string& name) {
        return Child(parent, name)->AddComponent<Orvel::RectTransform>();
    }
    static MapUI::MapImage* Image(Orvel::GameObject* parent, const std::string& name) {
        return TestSupport::Image(parent, name);
    }
    MapUI::MapSdfText* Text(Orvel::GameObject* parent, const std::string& name,
                            const std::string& value) const {
        MapUI::MapSdfText* text = TestSupport::MakeText(parent, name, textFont);
        text->SetText(value);
        return text;
    }

    Orvel::GameObject* worldObject = nullptr;
    Orvel::SdfFontAsset* textFont = nullptr;
    Orvel::RectTransform* canvas = nullptr;
    Orvel::RectTransform* uiRoot = nullptr;
    Orvel::RectTransform* attachRoot0 = nullptr;
    Orvel::RectTransform* attachRoot1 = nullptr;
    Orvel::GameObject* objRoot = nullptr;
    Orvel::GameObject* objRootLod1 = nullptr;
    Orvel::GameObject* commonRoot = nullptr;
    Orvel::GameObject* commonEffectRoot = nullptr;
    Orvel::GameObject* mgrObject = nullptr;
    WorldMapObjectMgr* mgr = nullptr;
};
