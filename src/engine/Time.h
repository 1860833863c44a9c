#pragma once

#include <cstdint>
#include <optional>

namespace Orvel {

// Frame time, advanced at the start of every Engine::RunFrame(dt):
// frameCount + 1, deltaTime = dt * timeScale, time += deltaTime,
// unscaledDeltaTime = dt, unscaledTime += dt, realtimeSinceStartup = wall
// clock since the engine was (re)started, or the time tests drive it to.
// Plain static functions; main thread. Engine::Reset restores the start
// values (and the wall clock).
class Time {
public:
    Time() = delete;

    static int32_t frameCount();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    // The same clock in whole milliseconds.
    static int64_t realtimeMilliseconds();
    // Drives the real-time clock: from now on it reads `seconds` (taking
    // effect at once, and at every frame start) until set again; nullopt
    // goes back to the wall clock. Negative or non-finite values throw
    // std::invalid_argument.
    static void SetRealtimeForTests(std::optional<double> seconds);

    static float timeScale();
    // Negative or non-finite scales throw std::invalid_argument.
    static void SetTimeScale(float scale);

    static float fixedDeltaTime();  // 0.02 at start
    // Non-positive or non-finite steps throw std::invalid_argument.
    static void SetFixedDeltaTime(float step);
};

}  // namespace Orvel
