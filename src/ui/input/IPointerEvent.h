#pragma once

namespace Kiv {

// Marks a component that raises the pointer events of its object.
class IPointerEvent {
public:
    virtual ~IPointerEvent() = default;
};

}  // namespace Kiv
