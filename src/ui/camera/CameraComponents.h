#pragma once

// Makes the UI camera components known to the component factory under their
// scene-file names ("CameraUI").
void RegisterCameraComponents();
