/*
 * Registers CameraUI with the component factory, keyed by its TypeName string.
 */
#include "ui/camera/CameraComponents.h"

#include "engine/ComponentFactory.h"
#include "ui/camera/CameraUI.h"

void RegisterCameraComponents() {
    Orvel::ComponentFactory::Register<CameraUI>(CameraUI::TypeName);
}
