#pragma once

// Registers the core components with the component factory: "vBindBehaviour".
void RegisterCoreComponents();
