/*
 * Implements the widget base's visibility switch and its way to the manager, which is looked up
 * afresh on each call and may be absent.
 */
#include "mapui/DisplayObject.h"

#include "engine/GameObject.h"
#include "mapui/MapUIManager.h"

namespace MapUI {

void DisplayObject::SetVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    gameObject()->SetActive(visible);
    if (!visible) return;
    if (MapUIManager* manager = Manager()) manager->SetUiBatchingDirty();
}

MapUIManager* DisplayObject::Manager() {
    return MapUIManager::_manager.Get();
}

void DisplayObject::QueueWithManager() {
    if (MapUIManager* manager = Manager()) manager->AddContentDirtyUi(this);
}

}  // namespace MapUI
