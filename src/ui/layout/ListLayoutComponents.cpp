/*
 * Ties four layout component types to the engine's component factory under their TypeName
 * constants. Nothing is registered until RegisterListLayoutComponents is called, so it has to run
 * before a component is looked up by those names.
 */
#include "ui/layout/ListLayoutComponents.h"

#include "engine/ComponentFactory.h"
#include "ui/layout/CustomGridLayoutGroup.h"
#include "ui/layout/CustomHorizontalLayoutGroup.h"
#include "ui/layout/CustomVerticalLayoutGroup.h"
#include "ui/layout/CustomXFlowLayout.h"

void RegisterListLayoutComponents() {
    using Orvel::ComponentFactory;
    ComponentFactory::Register<CustomHorizontalLayoutGroup>(CustomHorizontalLayoutGroup::TypeName);
    ComponentFactory::Register<CustomVerticalLayoutGroup>(CustomVerticalLayoutGroup::TypeName);
    ComponentFactory::Register<CustomGridLayoutGroup>(CustomGridLayoutGroup::TypeName);
    ComponentFactory::Register<CustomXFlowLayout>(CustomXFlowLayout::TypeName);
}
