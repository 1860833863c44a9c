#pragma once

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/ui/CanvasFixture.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/StandaloneInputModule.h"

namespace PointerTest {

// One handler interface with a body that does nothing: what reached which
// object is read from the event system's dispatch log.
template <class H>
struct Takes;
template <>
struct Takes<Orvel::IPointerEnterHandler> : Orvel::IPointerEnterHandler {
    void OnPointerEnter(Orvel::PointerEventData&) override {}
};
template <>
struct Takes<Orvel::IPointerExitHandler> : Orvel::IPointerExitHandler {
    void OnPointerExit(Orvel::PointerEventData&) override {}
};
template <>
struct Takes<Orvel::IPointerDownHandler> : Orvel::IPointerDownHandler {
    void OnPointerDown(Orvel::PointerEventData&) override {}
};
template <>
struct Takes<Orvel::IPointerUpHandler> : Orvel::IPointerUpHandler {
    void OnPointerUp(Orvel::PointerEventData&) override {}
};
template <>
struct Takes<Orvel::IPointerClickHandler> : Orvel::IPointerClickHandler {
    void OnPointerClick(Orvel::PointerEventData&) override {}
};
template <>
struct Takes<Orvel::IInitializePotentialDragHandler> : Orvel::IInitializePotentialDragHandler {
    void OnInitializePotentialDrag(Orvel::PointerEventData&) override {}
};
template <>
struct Takes<Orvel::IBeginDragHandler> : Orvel::IBeginDragHandler {
    void OnBeginDrag(Orvel::PointerEventData&) override {}
};
template <>
struct Takes<Orvel::IDragHandler> : Orvel::IDragHandler {
    void OnDrag(Orvel::PointerEventData&) override {}
};
template <>
struct Takes<Orvel::IEndDragHandler> : Orvel::IEndDragHandler {
    void OnEndDrag(Orvel::PointerEventData&) override {}
};
template <>
struct Takes<Orvel::IScrollHandler> : Orvel::IScrollHandler {
    void OnScroll(Orvel::PointerEventData&) override {}
};

template <class... H>
class Handler final : public Orvel::Behaviour, public Takes<H>... {};

using Hover = Handler<Orvel::IPointerEnterHandler, Orvel::IPointerExitHandler>;
using Clicks =
    Handler<Orvel::IPointerDownHandler, Orvel::IPointerUpHandler, Orvel::IPointerClickHandler>;
using Drags = Handler<Orvel::IInitializePotentialDragHandler, Orvel::IBeginDragHandler,
                      Orvel::IDragHandler, Orvel::IEndDragHandler>;
using Scrolls = Handler<Orvel::IScrollHandler>;
using Everything =
    Handler<Orvel::IPointerEnterHandler, Orvel::IPointerExitHandler, Orvel::IPointerDownHandler,
            Orvel::IPointerUpHandler, Orvel::IPointerClickHandler,
            Orvel::IInitializePotentialDragHandler, Orvel::IBeginDragHandler, Orvel::IDragHandler,
            Orvel::IEndDragHandler, Orvel::IScrollHandler>;

}  // namespace PointerTest

// An overlay canvas with a raycaster, and an event system with its input
// module; the dispatch log is on. The canvas is centred on the 1280 x 720
// screen: a rect at anchored position p is centred on screen point
// (640, 360) + p.
class PointerFixture : public CanvasFixture {
protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        raycaster = canvasObject->AddComponent<Orvel::GraphicRaycaster>();
        systemObject = Orvel::GameObject::Create("EventSystem");
        system = systemObject->AddComponent<Orvel::EventSystem>();
        module = systemObject->AddComponent<Orvel::StandaloneInputModule>();
        Orvel::EventSystem::SetDispatchLogEnabled(true);
    }

    // A raycast-target image of the size, centred at (640, 360) + at.
    Orvel::Image* Box(const std::string& name, Orvel::Vector2 at,
                      Orvel::Transform* parent = nullptr, Orvel::Vector2 size = {100, 100}) {
        auto* image = Make<Orvel::Image>(name, parent ? parent : canvas->transform(), size);
        image->rectTransform()->SetAnchoredPosition(at);
        return image;
    }

    static Orvel::Vector3 Screen(Orvel::Vector2 at) { return {640 + at.x, 360 + at.y, 0}; }

    // One frame with the mouse at (640, 360) + at and the left button's
    // down / held / up flags.
    static void Mouse(Orvel::Vector2 at, bool down = false, bool held = false, bool up = false) {
        Orvel::Input::SetMousePosition(Screen(at));
        Orvel::Input::SetMouseButtons(0, down, held, up);
        Orvel::Engine::RunFrame(0.1f);
    }

    static Orvel::Touch Finger(int32_t id, Orvel::Vector2 at, Orvel::TouchPhase phase) {
        Orvel::Touch t;
        t.fingerId = id;
        t.position = {640 + at.x, 360 + at.y};
        t.phase = phase;
        return t;
    }

    // The log as "Kind Receiver" lines, then cleared.
    static std::vector<std::string> TakeLog() {
        std::vector<std::string> lines;
        for (const auto& r : Orvel::EventSystem::dispatchLog())
            lines.push_back(std::string(Orvel::EventKindName(r.kind)) + " " + r.receiverName);
        Orvel::EventSystem::ClearDispatchLog();
        return lines;
    }

    Orvel::GraphicRaycaster* raycaster = nullptr;
    Orvel::GameObject* systemObject = nullptr;
    Orvel::EventSystem* system = nullptr;
    Orvel::StandaloneInputModule* module = nullptr;
};
