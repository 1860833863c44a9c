/*
 * Gives static access to the time state held by the world. Getters read stored values, so the
 * clock stands still between updates instead of being sampled on each call. Setters validate first
 * and leave the state untouched when they throw.
 */
#include "engine/Time.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "engine/World.h"

namespace Orvel {

namespace {
const TimeState& Now() {
    return World::Get().time;
}
}  // namespace

int32_t Time::frameCount() {
    return Now().frameCount;
}
float Time::deltaTime() {
    return Now().deltaTime;
}
float Time::unscaledDeltaTime() {
    return Now().unscaledDeltaTime;
}
float Time::time() {
    // Narrowed only on reading; the stored total stays a double and keeps its precision.
    return static_cast<float>(Now().time);
}
double Time::timeAsDouble() {
    return Now().time;
}
float Time::unscaledTime() {
    return static_cast<float>(Now().unscaledTime);
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(Now().realtimeSinceStartup);
}
double Time::realtimeSinceStartupAsDouble() {
    return Now().realtimeSinceStartup;
}
int64_t Time::realtimeMilliseconds() {
    // Rounds down: 1.2345 seconds reads as 1234.
    return static_cast<int64_t>(std::floor(Now().realtimeSinceStartup * 1000.0));
}

void Time::SetRealtimeForTests(std::optional<double> seconds) {
    if (seconds && (!std::isfinite(*seconds) || *seconds < 0))
        throw std::invalid_argument(
            "the real-time clock must be set to a finite, non-negative time");
    TimeState& time = World::Get().time;
    // The driven value is kept for later frames, while the current reading is replaced below so
    // that it changes at once.
    time.drivenRealtime = seconds;
    time.realtimeSinceStartup =
        seconds ? *seconds
                : std::chrono::duration<double>(std::chrono::steady_clock::now() - time.startClock)
                      .count();
}
float Time::timeScale() {
    return Now().timeScale;
}
float Time::fixedDeltaTime() {
    return Now().fixedDeltaTime;
}

void Time::SetTimeScale(float scale) {
    // NaN needs the isfinite test, since NaN < 0 is false. Zero is accepted and stops scaled time.
    if (!std::isfinite(scale) || scale < 0)
        throw std::invalid_argument("timeScale must be a finite, non-negative number");
    World::Get().time.timeScale = scale;
}

void Time::SetFixedDeltaTime(float step) {
    if (!std::isfinite(step) || step <= 0)
        throw std::invalid_argument("fixedDeltaTime must be a finite, positive number");
    World::Get().time.fixedDeltaTime = step;
}

}  // namespace Orvel
