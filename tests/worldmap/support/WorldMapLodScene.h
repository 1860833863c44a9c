#pragma once
// The zoomed-out icons' part of a map scene for tests: a WorldMapLodObjectMgr
// with its roots, its camera and icon templates, built into a map the caller
// made (MapUIScene's map and world container).
//
//     WorldMapLodScene lod;
//     lod.Build(map_, worldContainer_, font_, WorldMapLodScene::MakeCamera());
//     lod.mgr->CreateLodObject(0, 7, 0);   // after InitLodObjectMgr
//
// Every template (templateList 0 to 2; slot 3 is empty) is a tree
//     <name>            MapUI.Container
//       Image_icon      MapUI.MapImage, kIconWidth x kIconHeight, pivot centre
//       Text_name       MapUI.MapSdfText on the given font at size 10 (on the
//                       synthetic font a character advances 10), text "name"
//       Image_flag      MapUI.MapImage, kFlagWidth x kFlagHeight
//       Group           MapUI.Container
//         Text_level    MapUI.MapSdfText, text "1"
// kept under an inactive holder outside the widget layer, so only copies
// ever join the map. Template i is named kTemplateNames[i]; a copy keeps the
// name. Texts lay out only with SdfSettings set (the test's business).
#include <array>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/text/SdfFontAsset.h"
#include "mapui/Container.h"
#include "mapui/MapImage.h"
#include "mapui/MapUIComponents.h"
#include "mapui/text/MapSdfText.h"
#include "mapui/text/Utf16Text.h"
#include "support/MapWidgetLayer.h"
#include "worldmap/WorldMapLodObjectMgr.h"

struct WorldMapLodScene {
    static constexpr float kIconWidth = 40, kIconHeight = 20;
    static constexpr float kFlagWidth = 60, kFlagHeight = 10;
    static constexpr float kCameraPitch = 50;
    static constexpr std::array<const char*, 3> kTemplateNames{"IconCity", "IconCamp", "IconMine"};
    static constexpr size_t kEmptyTemplate = 3;

    // Builds the manager under `map`: uiRootNode ("lodRoot", a container)
    // goes into `world`, objectLod2 ("lodCommon") under the map, the
    // manager ("lodMgr") wakes with every field set.
    void Build(Orvel::GameObject* map, MapUI::Container* world, Orvel::SdfFontAsset* font,
               Orvel::Camera* camera) {
        // Copies of the templates are made through the component factory.
        MapUI::RegisterMapUIComponents();
        uiRootNode = Child(world->gameObject(), "lodRoot");
        uiRoot = uiRootNode->AddComponent<MapUI::Container>();
        // An initialised world lists its children no more: add it by hand.
        if (world->initialised()) {
            world->AddChild(uiRoot);
            uiRoot->Init();
        }
        objectLod2 = Child(map, "lodCommon");
        templateHolder = Child(map, "lodTemplates", false);
        templates.clear();
        for (const char* name : kTemplateNames)
            templates.push_back(MakeTemplate(templateHolder, name, font));

        mgrObject = Child(map, "lodMgr", false);
        mgr = mgrObject->AddComponent<WorldMapLodObjectMgr>();
        mgr->mainCamera = camera;
        mgr->uiRootNode = uiRootNode;
        mgr->objectLod2 = objectLod2->transform();
        for (Orvel::GameObject* t : templates) mgr->templateList.emplace_back(t);
        mgr->templateList.emplace_back();  // kEmptyTemplate
        mgrObject->SetActive(true);
    }

    // A map camera pitched kCameraPitch degrees down, at the scene's root.
    static Orvel::Camera* MakeCamera() {
        Orvel::GameObject* obj = Orvel::GameObject::Create("LodCamera");
        obj->transform()->SetLocalPosition({0, 50, -40});
        obj->transform()->SetLocalEulerAngles({kCameraPitch, 0, 0});
        return obj->AddComponent<Orvel::Camera>();
    }

    // A template tree as described at the top, under `parent`.
    static Orvel::GameObject* MakeTemplate(Orvel::GameObject* parent, const std::string& name,
                                           Orvel::SdfFontAsset* font) {
        Orvel::GameObject* root = Child(parent, name);
        root->AddComponent<MapUI::Container>();
        MapUI::MapImage* icon = Image(root, "Image_icon");
        icon->size = {kIconWidth, kIconHeight};
        Text(root, "Text_name", font, "name");
        MapUI::MapImage* flag = Image(root, "Image_flag");
        flag->size = {kFlagWidth, kFlagHeight};
        Orvel::GameObject* group = Child(root, "Group");
        group->AddComponent<MapUI::Container>();
        Text(group, "Text_level", font, "1");
        return root;
    }

    static Orvel::GameObject* Child(Orvel::GameObject* parent, const std::string& name,
                                    bool active = true) {
        return TestSupport::Child(parent, name, active);
    }
    static MapUI::MapImage* Image(Orvel::GameObject* parent, const std::string& name) {
        return TestSupport::Image(parent, name);
    }
    static MapUI::MapSdfText* Text(Orvel::GameObject* parent, const std::string& name,
                                   Orvel::SdfFontAsset* font, const std::string& value) {
        MapUI::MapSdfText* text = TestSupport::MakeText(parent, name, font);
        text->m_fontSize = 10;
        // Stored as a template file stores it: SetText would queue a
        // widget that never joins the map.
        text->m_text = MapUI::Utf16Text::FromUtf8(value);
        text->m_textIsNull = false;
        return text;
    }

    // The icon's root object, or null.
    Orvel::GameObject* IconObject(int32_t id) const {
        const WorldMapLodObject* icon = mgr->Find(id);
        return icon && icon->root.Get() ? icon->root->gameObject() : nullptr;
    }
    // A widget of an icon by path under its root, or null.
    template <class T>
    T* Widget(int32_t id, const std::string& path) const {
        Orvel::Transform* t = mgr->GetLodObjectTransformByName(id, path);
        return t ? t->gameObject()->GetComponent<T>() : nullptr;
    }

    Orvel::GameObject* uiRootNode = nullptr;
    MapUI::Container* uiRoot = nullptr;
    Orvel::GameObject* objectLod2 = nullptr;
    Orvel::GameObject* templateHolder = nullptr;
    std::vector<Orvel::GameObject*> templates;
    Orvel::GameObject* mgrObject = nullptr;
    WorldMapLodObjectMgr* mgr = nullptr;
};
