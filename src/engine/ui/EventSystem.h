#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentFieldsWriter.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RaycastResult.h"

namespace Orvel {

class GameObject;
class StandaloneInputModule;

// One delivery of an event to one object, as the dispatch log keeps it.
struct DispatchRecord {
    EventKind kind = EventKind::PointerEnter;
    Ref<GameObject> receiver;
    std::string receiverName;
    int32_t pointerId = 0;
    PointerEventData::InputButton button = PointerEventData::InputButton::Left;
    Vector2 position{};
    Vector2 delta{};
    // The pointer's current hit at the delivery (null: none).
    Ref<GameObject> currentRaycast;
    // Which record was delivered (compare only; it may be gone).
    const PointerEventData* data = nullptr;
};

// The hub of the UI's pointer input. The first enabled one on an active
// object is the current one; each frame, in the engine's input step (before
// the scene loads and starts), the input module beside the current system
// turns the frame's input into events. Raycasts go through every enabled
// raycaster, whichever system is current.
class EventSystem final : public Behaviour {
public:
    ~EventSystem() override;

    // Null when there is none.
    static EventSystem* current();
    // Makes the system the current one (it must be enabled on an active
    // object; otherwise nothing changes).
    static void SetCurrent(EventSystem* system);

    // Pixels the pointer must move from its press before a drag begins
    // (default 10). Negative values throw std::invalid_argument.
    int32_t pixelDragThreshold() const { return pixelDragThreshold_; }
    void SetPixelDragThreshold(int32_t pixels);

    // The enabled input module on this object, or null.
    StandaloneInputModule* currentInputModule() const;

    // The object the system has selected, or null (also once it is destroyed).
    GameObject* currentSelectedGameObject() const;
    // Selects the object (null: none).
    void SetSelectedGameObject(GameObject* selected);

    // Clears the list, appends the hits of every raycaster, and sorts them
    // front to back: between raycasters by sort order priority and render
    // order priority (higher first), then by sorting layer and order (higher
    // first), then, within one root raycaster, by depth (higher first), then
    // by distance (nearer first), then in the order found.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& raycastResults);

    // Whether the pointer with that id (default: the mouse's left button,
    // -1) is over a UI object, by the current input module's last frame.
    bool IsPointerOverGameObject() const;
    bool IsPointerOverGameObject(int32_t pointerId) const;

    // The dispatch log: every delivery of ExecuteEvents while on (it is off
    // at start and after Engine::Reset, and cleared then).
    static void SetDispatchLogEnabled(bool enabled);
    static bool dispatchLogEnabled();
    static const std::vector<DispatchRecord>& dispatchLog();
    static void ClearDispatchLog();
    static void RecordDispatch(DispatchRecord record);

    // Runs the current system's input module: the engine's input step.
    static void RunInputStep();
    // Off and empty (Engine::Reset).
    static void Reset();

    // Scene and template files: "pixelDragThreshold".
    void ApplyFields(const ComponentFields& fields);
    void WriteFields(ComponentFieldsWriter& fields) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    int32_t pixelDragThreshold_ = 10;
    Ref<GameObject> selected_;
    std::vector<RaycastResult> sortBuffer_;
};

}  // namespace Orvel
