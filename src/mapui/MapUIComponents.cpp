#include "mapui/MapUIComponents.h"

#include "engine/ComponentFactory.h"
#include "mapui/Container.h"
#include "mapui/DisplayObject.h"
#include "mapui/MapImage.h"
#include "mapui/MapUIManager.h"
#include "mapui/MapUIUpdate.h"

namespace MapUI {

void RegisterMapUIComponents() {
    Orvel::ComponentFactory::Register<DisplayObject>(DisplayObject::TypeName);
    Orvel::ComponentFactory::Register<Container>(Container::TypeName);
    Orvel::ComponentFactory::Register<MapUIManager>(MapUIManager::TypeName);
    Orvel::ComponentFactory::Register<MapUIUpdate>(MapUIUpdate::TypeName);
    Orvel::ComponentFactory::Register<MapImage>(MapImage::TypeName);
}

}  // namespace MapUI
