#pragma once
// A map scene's widget layer for tests: a manager with the frame driver, a
// root container and a world container inside it, and helpers that make
// images on textures made in the test. Without a ui camera the manager puts
// screen points at the world points, so a widget's screen rectangle is its
// world rectangle.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"
#include "engine/render/Mesh.h"
#include "mapui/Container.h"
#include "mapui/MapImage.h"
#include "mapui/MapUIManager.h"
#include "mapui/MapUIUpdate.h"
#include "mapui/NGraphics.h"
#include "support/MapWidgetLayer.h"

template <class Base>
class MapUIScene : public Base {
protected:
    // The scene set-up; `root` and `world` are containers (world inside root).
    void MakeManager() {
        Begin();
        Activate();
    }
    // The set-up in two steps: widgets made between Begin and Activate are in
    // the scene tree when the manager is created.
    void Begin() {
        const TestSupport::MapWidgetLayer layer = TestSupport::MakeMapWidgetLayer();
        map_ = layer.map;
        root_ = layer.root;
        world_ = layer.world;
        rootContainer_ = layer.rootContainer;
        worldContainer_ = layer.worldContainer;
        manager_ = layer.manager;
    }
    void Activate() { map_->SetActive(true); }

    static Orvel::GameObject* Child(Orvel::GameObject* parent, const std::string& name,
                                    bool active = true) {
        return TestSupport::Child(parent, name, active);
    }

    // An image object as a template gives it: mesh filter, renderer, image.
    static MapUI::MapImage* AddImage(Orvel::GameObject* obj) {
        return TestSupport::AddWidget<MapUI::MapImage>(obj);
    }
    static MapUI::MapImage* Image(Orvel::GameObject* parent, const std::string& name,
                                  bool active = true) {
        return TestSupport::Image(parent, name, active);
    }

    // An atlas texture (Clamp, as atlases are imported).
    static Orvel::Texture2D* Atlas(int32_t width = 64, int32_t height = 64) {
        Orvel::Texture2D* texture = Orvel::Texture2D::Create(width, height, "atlas");
        texture->SetWrapMode(Orvel::TextureWrapMode::Clamp);
        return texture;
    }
    static Orvel::Sprite* SpriteOf(Orvel::Texture2D* texture, Orvel::Rect rect) {
        return Orvel::Sprite::Create(texture, rect, {0.5f, 0.5f});
    }

    // Alpha of a vertex colour as an 8-bit value.
    static int Alpha8(const Orvel::Color& c) { return static_cast<int>(std::lround(c.a * 255)); }

    // Runs the frame that ends in the rebuild pass.
    static void Frame() { Base::Frames(1); }

    Orvel::GameObject* map_ = nullptr;
    Orvel::GameObject* root_ = nullptr;
    Orvel::GameObject* world_ = nullptr;
    MapUI::Container* rootContainer_ = nullptr;
    MapUI::Container* worldContainer_ = nullptr;
    MapUI::MapUIManager* manager_ = nullptr;
};

using MapUITest = MapUIScene<EngineTest>;
