#pragma once
#include "engine/Routine.h"

// Goes on at the next frame's update: a wait that is over as soon as it is
// looked at, which the engine's next-frame wait already is.
//
//   co_await WaitForUpdate{};
using WaitForUpdate = Orvel::NextFrame;
