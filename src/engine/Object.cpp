/*
 * Numbers objects and takes them through destruction. Destroy and DestroyImmediate both ask Skips
 * first; the former then leaves the object to the World's schedule, the latter calls Teardown at
 * once.
 */
#include "engine/Object.h"

#include <cmath>

#include "engine/Debug.h"
#include "engine/World.h"

namespace Orvel {

namespace {

int32_t NextInstanceId() {
    // The first id is 1, which leaves 0 free to mean "no object".
    static std::atomic<int32_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

bool Object::Skips(const Object* obj) {
    if (IsNull(obj) || obj->dying_) return true;
    if (obj->CanBeDestroyedAlone()) return false;
    Debug::LogError("A Transform cannot be destroyed on its own; destroy its GameObject '" +
                        obj->GetName() + "' instead",
                    obj);
    return true;
}

Object::Object(std::string name)
    : id_(NextInstanceId()), name_(std::move(name)), life_(std::make_shared<ObjectLife>()) {}

Object::~Object() {
    life_->alive.store(false, std::memory_order_relaxed);
}

void Object::Destroy(Object* obj, float delaySeconds) {
    if (Skips(obj)) return;
    // Negative and NaN delays mean "at the end of this frame".
    const double delay = delaySeconds > 0 ? delaySeconds : 0;
    World& world = World::Get();
    world.ScheduleDestroy(obj, world.time.time + delay);
}

void Object::DestroyImmediate(Object* obj) {
    if (Skips(obj)) return;
    obj->Teardown();
}

void Object::Teardown() {
    // Set before Bury, so a destroy call for this object made meanwhile is turned away by Skips.
    dying_ = true;
    World::Get().Bury(this);
}

}  // namespace Orvel
