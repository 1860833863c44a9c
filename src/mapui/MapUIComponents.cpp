/*
 * Makes the seven map component types known to the component factory. Each call pairs a class with
 * its own TypeName constant, the string that templates use for it, so registration has to come
 * before the first template naming one of these types is built.
 */
#include "mapui/MapUIComponents.h"

#include "engine/ComponentFactory.h"
#include "mapui/Container.h"
#include "mapui/DisplayObject.h"
#include "mapui/MapImage.h"
#include "mapui/MapUIManager.h"
#include "mapui/MapUIUpdate.h"
#include "mapui/text/MapSdfText.h"
#include "mapui/text/MapText_SubMesh.h"

namespace MapUI {

void RegisterMapUIComponents() {
    Orvel::ComponentFactory::Register<DisplayObject>(DisplayObject::TypeName);
    Orvel::ComponentFactory::Register<Container>(Container::TypeName);
    Orvel::ComponentFactory::Register<MapUIManager>(MapUIManager::TypeName);
    Orvel::ComponentFactory::Register<MapUIUpdate>(MapUIUpdate::TypeName);
    Orvel::ComponentFactory::Register<MapImage>(MapImage::TypeName);
    Orvel::ComponentFactory::Register<MapSdfText>(MapSdfText::TypeName);
    Orvel::ComponentFactory::Register<MapText_SubMesh>(MapText_SubMesh::TypeName);
}

}  // namespace MapUI
