#pragma once
#include "engine/Routine.h"

class RoutineHelper {
public:
    RoutineHelper() = delete;

    // One instruction shared by every routine that waits for the end of the
    // frame: co_await RoutineHelper::EndOfFrame;
    static constexpr Orvel::WaitEndOfFrame EndOfFrame{};
};
