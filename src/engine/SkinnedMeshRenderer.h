#pragma once

#include "engine/Renderer.h"

namespace Orvel {

// Draws a skinned mesh; the headless engine keeps only what every renderer
// keeps (its materials above all).
class SkinnedMeshRenderer final : public Renderer {};

}  // namespace Orvel
