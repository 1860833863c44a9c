/*
 * Ties four component types to their own TypeName constants in the engine's factory; changing such
 * a constant changes the name under which stored components are looked up.
 */
#include "ui/input/InputComponents.h"

#include "engine/ComponentFactory.h"
#include "ui/input/CustomMouseEvent.h"
#include "ui/input/ItemOnDrag.h"
#include "ui/input/UIDragEvent.h"
#include "ui/input/UIPointerEvent.h"

void RegisterInputComponents() {
    using Orvel::ComponentFactory;
    ComponentFactory::Register<Kiv::CustomUI::UIPointerEvent>(
        Kiv::CustomUI::UIPointerEvent::TypeName);
    ComponentFactory::Register<Kiv::CustomUI::UIDragEvent>(Kiv::CustomUI::UIDragEvent::TypeName);
    ComponentFactory::Register<CustomMouseEvent>(CustomMouseEvent::TypeName);
    ComponentFactory::Register<ItemOnDrag>(ItemOnDrag::TypeName);
}
