#pragma once

// Registers the list layouts with the component factory under their type
// names, so that scene and template files can carry them.
void RegisterListLayoutComponents();
