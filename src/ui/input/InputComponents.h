#pragma once

// Registers the pointer and drag components with the component factory
// under their type names, so that scene and template files can carry them.
void RegisterInputComponents();
