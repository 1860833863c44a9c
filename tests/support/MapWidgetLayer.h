#pragma once
// The map widget layer as tests, fuzz targets and benchmarks build it: an
// inactive "map" object with a root container, a world container inside it,
// the frame driver and the manager pointing at both. The caller adds what it
// needs under the map and then activates it.
#include <string>

#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/Transform.h"
#include "engine/render/MeshFilter.h"
#include "engine/text/SdfFontAsset.h"
#include "mapui/Container.h"
#include "mapui/MapImage.h"
#include "mapui/MapUIManager.h"
#include "mapui/MapUIUpdate.h"
#include "mapui/text/MapSdfText.h"

namespace TestSupport {

inline Orvel::GameObject* Child(Orvel::GameObject* parent, const std::string& name,
                                bool active = true) {
    Orvel::GameObject* obj = Orvel::GameObject::Create(name);
    obj->transform()->SetParent(parent->transform(), false);
    obj->SetActive(active);
    return obj;
}

// A widget object as a template gives it: mesh filter, renderer, widget.
template <class Widget>
Widget* AddWidget(Orvel::GameObject* obj) {
    obj->AddComponent<Orvel::MeshFilter>();
    obj->AddComponent<Orvel::MeshRenderer>();
    return obj->AddComponent<Widget>();
}
inline MapUI::MapImage* Image(Orvel::GameObject* parent, const std::string& name,
                              bool active = true) {
    return AddWidget<MapUI::MapImage>(Child(parent, name, active));
}
// A text on the font, its text not yet set.
inline MapUI::MapSdfText* MakeText(Orvel::GameObject* parent, const std::string& name,
                                   Orvel::SdfFontAsset* font, bool active = true) {
    auto* text = AddWidget<MapUI::MapSdfText>(Child(parent, name, active));
    text->m_fontAsset = font;
    return text;
}

struct MapWidgetLayer {
    Orvel::GameObject* map = nullptr;
    Orvel::GameObject* root = nullptr;
    Orvel::GameObject* world = nullptr;
    MapUI::Container* rootContainer = nullptr;
    MapUI::Container* worldContainer = nullptr;
    MapUI::MapUIManager* manager = nullptr;
};

inline MapWidgetLayer MakeMapWidgetLayer() {
    MapWidgetLayer layer;
    layer.map = Orvel::GameObject::Create("map");
    layer.map->SetActive(false);
    layer.root = Child(layer.map, "root");
    layer.world = Child(layer.root, "world");
    layer.rootContainer = layer.root->AddComponent<MapUI::Container>();
    layer.worldContainer = layer.world->AddComponent<MapUI::Container>();
    layer.map->AddComponent<MapUI::MapUIUpdate>();
    layer.manager = layer.map->AddComponent<MapUI::MapUIManager>();
    layer.manager->rootContainer = layer.rootContainer;
    layer.manager->worldUiContainer = layer.worldContainer;
    return layer;
}

}  // namespace TestSupport
