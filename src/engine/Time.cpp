#include "engine/Time.h"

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
    return static_cast<float>(Now().time);
}
double Time::timeAsDouble() {
    return Now().time;
}
float Time::unscaledTime() {
    return static_cast<float>(Now().unscaledTime);
}
float Time::realtimeSinceStartup() {
    return Now().realtimeSinceStartup;
}
float Time::timeScale() {
    return Now().timeScale;
}
float Time::fixedDeltaTime() {
    return Now().fixedDeltaTime;
}

void Time::SetTimeScale(float scale) {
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
