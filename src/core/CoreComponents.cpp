/*
 * Ties vBindBehaviour to its TypeName in the engine's component factory.
 */
#include "core/CoreComponents.h"

#include "core/vBindBehaviour.h"
#include "engine/ComponentFactory.h"

void RegisterCoreComponents() {
    Orvel::ComponentFactory::Register<vBindBehaviour>(vBindBehaviour::TypeName);
}
