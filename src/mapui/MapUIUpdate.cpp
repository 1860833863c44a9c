/*
 * Calls the live manager's UpdateContent from LateUpdate, and does nothing while there is no
 * manager.
 */
#include "mapui/MapUIUpdate.h"

#include "mapui/MapUIManager.h"

namespace MapUI {

void MapUIUpdate::LateUpdate() {
    if (MapUIManager* manager = MapUIManager::_manager.Get()) manager->UpdateContent();
}

}  // namespace MapUI
