#pragma once
#include "engine/Behaviour.h"

namespace Orvel {

// Where the application hears from. The headless engine mixes no sound, so
// the listener only marks the object that holds it.
class AudioListener final : public Behaviour {};

}  // namespace Orvel
