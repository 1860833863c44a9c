/*
 * Drives the input module with simulated mouse and touch frames and compares the events it sends
 * with an expected list. Boxes on a canvas carry small handler components, a frame of input is fed
 * in, and TakeLog hands back the lines logged since it was last called. Order within a list is
 * therefore part of what is tested. Other tests look at the pointer record the module keeps for
 * each mouse button or finger, or call ExecuteEvents directly. The later tests cover handlers that
 * throw or destroy their object, and systems or modules that are switched off.
 */
#include "engine/ui/StandaloneInputModule.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/PointerFixture.h"

using namespace Orvel;
using namespace PointerTest;
using Lines = std::vector<std::string>;

namespace {

class InputModuleTest : public PointerFixture {};

TEST_F(InputModuleTest, ClickNeedsTheReleaseOverThePressedObject) {
    Box("A", {0, 0})->gameObject()->AddComponent<Clicks>();
    Box("B", {200, 0})->gameObject()->AddComponent<Clicks>();
    Frames(1);
    Mouse({0, 0});
    Mouse({0, 0}, true, true);
    EXPECT_EQ(TakeLog(), (Lines{"PointerDown A"}));
    Mouse({0, 0}, false, false, true);
    EXPECT_EQ(TakeLog(), (Lines{"PointerUp A", "PointerClick A"}));

    Mouse({0, 0}, true, true);
    // The pointer is dragged onto B while the button is held. A still gets the up event because it
    // took the press, but a click needs press and release over the same object.
    Mouse({200, 0}, false, true);
    Mouse({200, 0}, false, false, true);
    EXPECT_EQ(TakeLog(), (Lines{"PointerDown A", "PointerUp A"})) << "no click on A or on B";
}

TEST_F(InputModuleTest, ThePressGoesUpTheHierarchyToADownHandlerElseAClickHandler) {
    auto* parent = Box("Parent", {0, 0}, nullptr, {300, 300});
    parent->gameObject()->AddComponent<Handler<IPointerClickHandler>>();
    auto* child = Box("Child", {0, 0}, parent->transform());
    Frames(1);
    Mouse({0, 0}, true, true);
    Mouse({0, 0}, false, false, true);
    // The child has no handlers, so the press climbs to the parent. The parent handles clicks
    // alone, which is why no down or up line appears.
    EXPECT_EQ(TakeLog(), (Lines{"PointerClick Parent"}));
    auto data = module->GetPointerData(StandaloneInputModule::kMouseLeftId);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->pointerPress(), nullptr) << "released";

    child->gameObject()->AddComponent<Handler<IPointerDownHandler, IPointerUpHandler>>();
    // The record fetched above is used again for this press, so the module keeps one record for
    // the left button and updates it in place.
    Mouse({0, 0}, true, true);
    EXPECT_EQ(data->pointerPress(), child->gameObject());
    EXPECT_EQ(data->rawPointerPress(), child->gameObject());
    // Press and click are resolved separately. The child takes down and up, while the click still
    // climbs to the parent, the nearest object that handles it.
    EXPECT_EQ(data->pointerClick(), parent->gameObject());
    Mouse({0, 0}, false, false, true);
    EXPECT_EQ(TakeLog(), (Lines{"PointerDown Child", "PointerUp Child", "PointerClick Parent"}));
}

TEST_F(InputModuleTest, DragsBeginPastTheThresholdAndStayWithTheirReceiver) {
    auto* list = Box("List", {0, 0}, nullptr, {400, 400});
    list->gameObject()->AddComponent<Drags>();
    Box("Item", {0, 0}, list->transform())->gameObject()->AddComponent<Clicks>();
    Box("Other", {300, 0})->gameObject()->AddComponent<Everything>();
    Frames(1);
    Mouse({0, 0});
    Mouse({0, 0}, true, true);
    // The two roles go to different objects: the item takes the press, and the list behind it
    // becomes the possible drag receiver.
    EXPECT_EQ(TakeLog(), (Lines{"PointerDown Item", "InitializePotentialDrag List"}));
    Mouse({0, 9.9f}, false, true);
    EXPECT_TRUE(TakeLog().empty()) << "still within the 10 pixels";
    // The threshold is inclusive: a distance of 9.9 does nothing and exactly 10 starts the drag.
    Mouse({0, 10}, false, true);
    // All three events come in one frame. The item gets its up event early because the drag
    // belongs to another object, and it can no longer be clicked by this press.
    EXPECT_EQ(TakeLog(), (Lines{"BeginDrag List", "PointerUp Item", "Drag List"}))
        << "the drag takes the press from the item";
    Mouse({0, 10}, false, true);
    EXPECT_TRUE(TakeLog().empty()) << "no movement, no drag";
    // The pointer is now over another object that handles everything. That object gets the enter
    // event, but the drag keeps going to the list that started it.
    Mouse({300, 0}, false, true);
    EXPECT_EQ(TakeLog(), (Lines{"PointerEnter Other", "Drag List"}));
    Mouse({300, 0}, false, false, true);
    EXPECT_EQ(TakeLog(), (Lines{"EndDrag List"})) << "no click, no up on what it ends over";
}

TEST_F(InputModuleTest, TheThresholdIsTheEventSystems) {
    Box("List", {0, 0}, nullptr, {400, 400})->gameObject()->AddComponent<Drags>();
    system->SetPixelDragThreshold(30);
    Frames(1);
    Mouse({0, 0}, true, true);
    // Distances of 29 and 20 are both beyond 10, so a module that ignored the new setting would
    // begin the drag here.
    Mouse({0, 29}, false, true);
    Mouse({0, 20}, false, true);
    EXPECT_EQ(TakeLog(), (Lines{"InitializePotentialDrag List"}));
    Mouse({0, 30}, false, true);
    // No up event comes between the two lines, since nothing but the list took part in this press.
    EXPECT_EQ(TakeLog(), (Lines{"BeginDrag List", "Drag List"}));
    EXPECT_THROW(system->SetPixelDragThreshold(-1), std::invalid_argument);
}

TEST_F(InputModuleTest, EnterAndExitStopAtTheCommonParent) {
    auto* panel = Box("Panel", {0, 0}, nullptr, {600, 200});
    panel->gameObject()->AddComponent<Hover>();
    Box("A", {-100, 0}, panel->transform())->gameObject()->AddComponent<Hover>();
    Box("B", {100, 0}, panel->transform())->gameObject()->AddComponent<Hover>();
    canvasObject->AddComponent<Hover>();
    Frames(1);
    Mouse({-100, 0});
    // Enter events go from the innermost object outwards, up to the canvas.
    EXPECT_EQ(TakeLog(), (Lines{"PointerEnter A", "PointerEnter Panel", "PointerEnter Canvas"}));
    Mouse({100, 0});
    // Panel and canvas are parents of both A and B, so moving between the two leaves them entered
    // and they hear nothing.
    EXPECT_EQ(TakeLog(), (Lines{"PointerExit A", "PointerEnter B"}));
    // This point is on the panel but between A and B, so B alone is left.
    Mouse({0, 0});
    EXPECT_EQ(TakeLog(), (Lines{"PointerExit B"}));
    EXPECT_TRUE(system->IsPointerOverGameObject());
    // The panel is 200 high and reaches 100 from the centre, so 300 is outside it and over
    // nothing.
    Mouse({0, 300});
    EXPECT_EQ(TakeLog(), (Lines{"PointerExit Panel", "PointerExit Canvas"}));
    EXPECT_FALSE(system->IsPointerOverGameObject());
}

TEST_F(InputModuleTest, TheWheelScrollsTheNearestScrollHandler) {
    auto* view = Box("View", {0, 0}, nullptr, {300, 300});
    view->gameObject()->AddComponent<Scrolls>();
    Box("Row", {0, 0}, view->transform())->gameObject()->AddComponent<Clicks>();
    Frames(1);
    // The delta is set before the frame that reads it. The row under the pointer has no scroll
    // handler, so the event climbs to the view.
    Input::SetMouseScrollDelta({0, -3});
    Mouse({0, 0});
    EXPECT_EQ(TakeLog(), (Lines{"Scroll View"}));
    Mouse({0, 0});
    EXPECT_TRUE(TakeLog().empty()) << "the delta lasts one frame";
}

TEST_F(InputModuleTest, TouchesArePointersOfTheirOwn) {
    Box("A", {0, 0})->gameObject()->AddComponent<Everything>();
    Box("B", {200, 0})->gameObject()->AddComponent<Clicks>();
    // Without a mouse, the events below can come from the fingers alone.
    Input::SetMousePresent(false);
    Frames(1);
    Input::SetTouches({Finger(3, {0, 0}, TouchPhase::Began)});
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"PointerEnter A", "PointerDown A", "InitializePotentialDrag A"}));
    EXPECT_TRUE(system->IsPointerOverGameObject(3));
    // Asked without an id, the system does not answer for fingers, so finger 3 over A does not
    // count.
    EXPECT_FALSE(system->IsPointerOverGameObject());
    EXPECT_EQ(module->GetPointerData(3)->pointerId(), 3);

    // Both fingers are listed for the frame. The resting one produces no event, and the new one
    // gets its down event under its own id.
    Input::SetTouches(
        {Finger(3, {0, 0}, TouchPhase::Stationary), Finger(7, {200, 0}, TouchPhase::Began)});
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"PointerDown B"}));
    Input::SetTouches(
        {Finger(3, {0, 0}, TouchPhase::Ended), Finger(7, {200, 0}, TouchPhase::Moved)});
    Frames(1);
    // Lifting a finger also ends its hover, so an exit follows the click and the record is
    // dropped.
    EXPECT_EQ(TakeLog(), (Lines{"PointerUp A", "PointerClick A", "PointerExit A"}));
    EXPECT_FALSE(system->IsPointerOverGameObject(3));
    EXPECT_EQ(module->GetPointerData(3), nullptr) << "a lifted finger is forgotten";
    Input::SetTouches({Finger(7, {200, 0}, TouchPhase::Canceled)});
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"PointerUp B"})) << "a cancelled touch is over nothing: no click";
}

TEST_F(InputModuleTest, TouchesComeBeforeTheMouseAndNoMouseMeansNoMouseEvents) {
    Box("A", {0, 0})->gameObject()->AddComponent<Clicks>();
    Frames(1);
    Input::SetTouches({Finger(0, {0, 0}, TouchPhase::Began)});
    // Finger and mouse press the same spot in one frame, yet A hears a single down event. The
    // mouse record shows no press, so the event came from the touch.
    Mouse({0, 0}, true, true);
    EXPECT_EQ(TakeLog(), (Lines{"PointerDown A"}));
    EXPECT_EQ(module->GetPointerData(StandaloneInputModule::kMouseLeftId)->pointerPress(), nullptr);
    Input::SetMousePresent(false);
    Mouse({0, 0}, true, true);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(InputModuleTest, TheDispatchLogKeepsThePointerData) {
    Box("A", {0, 0})->gameObject()->AddComponent<Clicks>();
    Frames(1);
    Mouse({5, 6}, true, true);
    const auto& log = EventSystem::dispatchLog();
    // The log is read directly here and not through TakeLog, which would empty it before the entry
    // could be examined.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, EventKind::PointerDown);
    EXPECT_EQ(log[0].receiver.Get()->GetName(), "A");
    EXPECT_EQ(log[0].pointerId, StandaloneInputModule::kMouseLeftId);
    EXPECT_EQ(log[0].button, PointerEventData::InputButton::Left);
    // Mouse offsets count from (640, 360), so (5, 6) arrives as (645, 366).
    EXPECT_EQ(log[0].position, (Vector2{645, 366}));
    EXPECT_EQ(log[0].currentRaycast.Get()->GetName(), "A");
    // The entry points at the module's own record and not at a copy, so what it shows through this
    // pointer can change with later events.
    EXPECT_EQ(log[0].data, module->GetPointerData(StandaloneInputModule::kMouseLeftId).get());

    TakeLog();
    // With the log off, the release leaves no line even though A handles both up and click.
    EventSystem::SetDispatchLogEnabled(false);
    Mouse({5, 6}, false, false, true);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(InputModuleTest, RightAndMiddleButtonsArePointersOfTheMouse) {
    Box("A", {0, 0})->gameObject()->AddComponent<Clicks>();
    Frames(1);
    // The state of button 1 is set first, and Mouse then runs the frame with the left button idle,
    // so the one logged event belongs to the right button.
    Input::SetMouseButtons(1, true, true, false);
    Mouse({0, 0});
    ASSERT_EQ(EventSystem::dispatchLog().size(), 1u);
    EXPECT_EQ(EventSystem::dispatchLog()[0].pointerId, StandaloneInputModule::kMouseRightId);
    EXPECT_EQ(EventSystem::dispatchLog()[0].button, PointerEventData::InputButton::Right);
    TakeLog();
    Input::SetMouseButtons(1, false, false, true);
    Mouse({0, 0});
    EXPECT_EQ(TakeLog(), (Lines{"PointerUp A", "PointerClick A"}));
}

TEST_F(InputModuleTest, WithoutACurrentEventSystemNothingIsDelivered) {
    Box("A", {0, 0})->gameObject()->AddComponent<Clicks>();
    Frames(1);
    EXPECT_EQ(EventSystem::current(), system);
    system->SetEnabled(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    Mouse({0, 0}, true, true);
    EXPECT_TRUE(TakeLog().empty());

    system->SetEnabled(true);
    // A further enabled system does not take over by itself. It becomes the current one when
    // SetCurrent names it.
    auto* second = GameObject::Create("Second")->AddComponent<EventSystem>();
    EXPECT_EQ(EventSystem::current(), system) << "the first enabled one";
    EventSystem::SetCurrent(second);
    EXPECT_EQ(EventSystem::current(), second);
    Mouse({0, 0}, true, true);
    // The module sits with the first system, so it must stay silent while another system is
    // current.
    EXPECT_TRUE(TakeLog().empty()) << "the current system has no input module";
}

// Throws from its down handler, or destroys its own object there.
class Troublesome final : public Behaviour,
                          public IPointerDownHandler,
                          public IPointerClickHandler {
public:
    void OnPointerDown(PointerEventData&) override {
        if (destroy) Object::DestroyImmediate(gameObject());
        if (fail) throw std::runtime_error("down went wrong");
    }
    void OnPointerClick(PointerEventData&) override { ++clicks; }
    bool fail = false;
    bool destroy = false;
    int clicks = 0;
};

TEST_F(InputModuleTest, AFailingHandlerIsLoggedAndTheOthersStillRun) {
    auto* obj = Box("A", {0, 0})->gameObject();
    // Two components of the same kind share the object. The first one throws on the press, and the
    // second must still get its click on the release.
    obj->AddComponent<Troublesome>()->fail = true;
    auto* second = obj->AddComponent<Troublesome>();
    Frames(1);
    Mouse({0, 0}, true, true);
    Mouse({0, 0}, false, false, true);
    EXPECT_TRUE(log.HasError("down went wrong"));
    EXPECT_EQ(second->clicks, 1);
}

TEST_F(InputModuleTest, AHandlerDestroyingItsObjectEndsItsEvents) {
    Box("A", {0, 0})->gameObject()->AddComponent<Troublesome>()->destroy = true;
    Frames(1);
    Mouse({0, 0}, true, true);
    Mouse({0, 0}, false, false, true);
    // The down event was logged before the object went away. The release finds no receiver, so
    // neither up nor click follows, and that counts as no error.
    EXPECT_EQ(TakeLog(), (Lines{"PointerDown A"}));
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(InputModuleTest, ExecuteReachesOnlyTheObjectAndHierarchyGoesUp) {
    auto* parent = Box("Parent", {0, 0});
    parent->gameObject()->AddComponent<Clicks>();
    auto* child = Box("Child", {0, 0}, parent->transform());
    auto* disabled = child->gameObject()->AddComponent<Clicks>();
    // A disabled component does not count as a handler, so the direct call fails and the climbing
    // one goes on to the parent.
    disabled->SetEnabled(false);
    PointerEventData data(system);
    EXPECT_FALSE(
        ExecuteEvents::Execute(child->gameObject(), data, ExecuteEvents::pointerClickHandler));
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy(child->gameObject(), data,
                                              ExecuteEvents::pointerClickHandler),
              parent->gameObject());
    // The lookup climbs like ExecuteHierarchy but calls nothing, as the single line in the final
    // log shows.
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IPointerClickHandler>(child->gameObject()),
              parent->gameObject());
    EXPECT_EQ(ExecuteEvents::GetEventHandler<IScrollHandler>(child->gameObject()), nullptr);
    disabled->SetEnabled(true);
    EXPECT_TRUE(ExecuteEvents::CanHandleEvent<IPointerClickHandler>(child->gameObject()));
    // The component is enabled again by now, so the inactive object is the reason for the refusal.
    child->gameObject()->SetActive(false);
    EXPECT_FALSE(
        ExecuteEvents::Execute(child->gameObject(), data, ExecuteEvents::pointerClickHandler));
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy(nullptr, data, ExecuteEvents::pointerClickHandler),
              nullptr);
    // A click handler needs pointer data. Given the plain base type, the call returns false
    // although the parent has a handler.
    BaseEventData plain(system);
    EXPECT_FALSE(
        ExecuteEvents::Execute(parent->gameObject(), plain, ExecuteEvents::pointerClickHandler));
    EXPECT_EQ(TakeLog(), (Lines{"PointerClick Parent"}));
}

TEST_F(InputModuleTest, AKeptRecordForgetsDestroyedObjects) {
    auto* a = Box("A", {0, 0});
    a->gameObject()->AddComponent<Clicks>();
    Frames(1);
    Mouse({0, 0}, true, true);
    // The test holds on to this record, so it can ask it about an object that no longer exists.
    auto data = module->GetPointerData(StandaloneInputModule::kMouseLeftId);
    ASSERT_EQ(data->pointerPress(), a->gameObject());
    Object::Destroy(a->gameObject());
    // Destroy is followed by a frame before the record is read, unlike DestroyImmediate, which
    // takes effect at once.
    Frames(1);
    EXPECT_EQ(data->pointerPress(), nullptr);
    EXPECT_EQ(data->pointerPressRaycast().gameObject, nullptr);
    EXPECT_FALSE(data->pointerPressRaycast().isValid());
    Mouse({0, 0}, false, false, true);
    // The one line is from the press before the object was destroyed. The release has nobody left
    // to notify.
    EXPECT_EQ(TakeLog(), (Lines{"PointerDown A"}));
}

TEST_F(InputModuleTest, DisablingTheModuleSendsExitsAndDropsTheRecords) {
    Box("A", {0, 0})->gameObject()->AddComponent<Hover>();
    Frames(1);
    Mouse({0, 0});
    TakeLog();
    // Switching the module off while the pointer is over A must send the exit, or A would go on
    // believing it is hovered.
    module->SetEnabled(false);
    EXPECT_EQ(TakeLog(), (Lines{"PointerExit A"}));
    EXPECT_EQ(module->GetPointerData(StandaloneInputModule::kMouseLeftId), nullptr);
}

}  // namespace
