#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "engine/EngineFixture.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

// A vertical list on the fake clock: the view is the scroll rectangle's own
// rect, 100 x 100, its top edge at the world origin (view space x -50..50,
// y -100..0); the content hangs from the view's top edge, 100 wide and
// 300 tall, so 200 units are hidden. Screen points map one to one onto the
// view's space (an overlay: no camera). Frames run with a fixed dt; the
// content's position after each frame is recorded.
template <class Rect = Orvel::ScrollRect>
class ScrollFixture : public EngineTest {
protected:
    static constexpr float kDt = 0.02f;

    void SetUp() override {
        EngineTest::SetUp();
        view = Orvel::GameObject::Create("Scroll")->AddComponent<Orvel::RectTransform>();
        view->SetPivot({0.5f, 1});
        view->SetSizeDelta({100, 100});
        content = Orvel::GameObject::Create("Content")->AddComponent<Orvel::RectTransform>();
        content->SetParent(view, false);
        content->SetAnchorMin({0.5f, 1});
        content->SetAnchorMax({0.5f, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({100, 300});
        content->SetAnchoredPosition({0, 0});
        scroll = view->gameObject()->AddComponent<Rect>();
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        scroll->onValueChanged().Add([this](Orvel::Vector2 v) { values.push_back(v); });
    }

    void Frame() {
        Orvel::Engine::RunFrame(kDt);
        positions.push_back(content->anchoredPosition().y);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until the content rests (at most n); answers how many ran.
    int Settle(int n = 600) {
        for (int i = 0; i < n; ++i) {
            const float before = content->anchoredPosition().y;
            Frame();
            if (content->anchoredPosition().y == before && scroll->velocity() == Orvel::Vector2{})
                return i + 1;
        }
        return n;
    }

    Orvel::PointerEventData Pointer(Orvel::Vector2 position) {
        Orvel::PointerEventData data;
        data.SetButton(Orvel::PointerEventData::InputButton::Left);
        data.SetPosition(position);
        data.SetPressPosition(position);
        return data;
    }
    // A press at `from`, then drag events along the way to `to` (one per
    // step), without frames between them.
    void BeginDrag(Orvel::Vector2 from) {
        pointer = Pointer(from);
        scroll->OnInitializePotentialDrag(pointer);
        scroll->OnBeginDrag(pointer);
    }
    void DragTo(Orvel::Vector2 to) {
        pointer.SetPosition(to);
        scroll->OnDrag(pointer);
    }
    void EndDrag() { scroll->OnEndDrag(pointer); }
    void Drag(Orvel::Vector2 from, Orvel::Vector2 to) {
        BeginDrag(from);
        DragTo(to);
    }

    float y() const { return content->anchoredPosition().y; }

    Orvel::RectTransform* view = nullptr;
    Orvel::RectTransform* content = nullptr;
    Rect* scroll = nullptr;
    Orvel::PointerEventData pointer;
    std::vector<float> positions;
    std::vector<Orvel::Vector2> values;
};

namespace ScrollMath {

// The rubber band: what a drag of `over` beyond the edge of a view of `size`
// shows of it.
inline float Rubber(float over, float size) {
    return (1 - 1 / (std::fabs(over) * 0.55f / size + 1)) * size * (over < 0 ? -1.0f : 1.0f);
}

// One step of critically damped smoothing from `from` toward `to`.
inline float SmoothStep(float from, float to, float& velocity, float smoothTime, float dt) {
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = from - to;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    return to + (change + temp) * decay;
}

}  // namespace ScrollMath
