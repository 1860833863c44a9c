/*
 * Awake publishes the component and caches its sibling camera; OnDestroy clears the shared
 * reference.
 */
#include "ui/camera/CameraUI.h"

#include "engine/GameObject.h"

void CameraUI::Awake() {
    Instance = this;
    Camera = gameObject()->GetComponent<Orvel::Camera>();
}

void CameraUI::OnDestroy() {
    Instance = nullptr;
}
