#pragma once

#include <string>

#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

// A fresh engine with a screen-space overlay canvas on a 1280 x 720 screen,
// and helpers to put UI objects under it.
class CanvasFixture : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvasObject = Orvel::GameObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Orvel::Canvas>();
    }

    // A UI object of the given size under the parent (the canvas when null),
    // anchored and pivoted at its centre.
    static Orvel::RectTransform* MakeRect(const std::string& name, Orvel::Transform* parent,
                                          Orvel::Vector2 size = {100, 100}) {
        Orvel::GameObject* obj = Orvel::GameObject::Create(name);
        auto* rt = obj->AddComponent<Orvel::RectTransform>();
        rt->SetParent(parent, false);
        rt->SetSizeDelta(size);
        return rt;
    }
    Orvel::RectTransform* MakeRect(const std::string& name, Orvel::Vector2 size = {100, 100}) {
        return MakeRect(name, canvas->transform(), size);
    }
    template <class T>
    T* Make(const std::string& name, Orvel::Transform* parent, Orvel::Vector2 size = {100, 100}) {
        return MakeRect(name, parent, size)->gameObject()->AddComponent<T>();
    }
    template <class T>
    T* Make(const std::string& name, Orvel::Vector2 size = {100, 100}) {
        return Make<T>(name, canvas->transform(), size);
    }

    Orvel::GameObject* canvasObject = nullptr;
    Orvel::Canvas* canvas = nullptr;
};
