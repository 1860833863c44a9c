#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/ui/RaycastResult.h"

namespace Orvel {

class Camera;
class PointerEventData;

// A component that finds what a pointer is over. The event system asks every
// enabled raycaster on an active object (EventSystem::RaycastAll) and orders
// what they found.
class BaseRaycaster : public Behaviour {
public:
    ~BaseRaycaster() override;

    // Appends the hits at the event's position, front to back within this
    // raycaster.
    virtual void Raycast(const PointerEventData& eventData,
                         std::vector<RaycastResult>& resultAppendList) = 0;
    // The camera the hits are seen through; null for screen-space overlay.
    virtual Camera* eventCamera() const = 0;
    // Raycasters with a higher priority come first, before depth is compared;
    // the lowest int32_t means none.
    virtual int32_t sortOrderPriority() const { return std::numeric_limits<int32_t>::min(); }
    virtual int32_t renderOrderPriority() const { return std::numeric_limits<int32_t>::min(); }
    // The top-most raycaster on this object's parents, or this one: depths
    // compare only between hits of the same root.
    BaseRaycaster* rootRaycaster() const;

    // The enabled raycasters on active objects, in the order they were
    // enabled.
    static const std::vector<BaseRaycaster*>& allRaycasters();

    void OnEnable() override;
    void OnDisable() override;

protected:
    BaseRaycaster() = default;
};

}  // namespace Orvel
