/*
 * Maps each event kind to its fixed name through a switch, returning string literals that callers
 * need not free.
 */
#include "engine/ui/EventHandlers.h"

namespace Orvel {

const char* EventKindName(EventKind kind) {
    switch (kind) {
        case EventKind::PointerEnter:
            return "PointerEnter";
        case EventKind::PointerExit:
            return "PointerExit";
        case EventKind::PointerDown:
            return "PointerDown";
        case EventKind::PointerUp:
            return "PointerUp";
        case EventKind::PointerClick:
            return "PointerClick";
        case EventKind::InitializePotentialDrag:
            return "InitializePotentialDrag";
        case EventKind::BeginDrag:
            return "BeginDrag";
        case EventKind::Drag:
            return "Drag";
        case EventKind::EndDrag:
            return "EndDrag";
        case EventKind::Scroll:
            return "Scroll";
    }
    // Reached only by a value outside the enumeration, such as a cast integer; with no default
    // case, compilers can warn about a kind left out.
    return "Unknown";
}

}  // namespace Orvel
