/*
 * Keeps the running engine's state in one replaceable slot, and owns its objects and scenes. Adopt
 * takes an object in and Bury moves it to dead_, where its memory stays valid until ReleaseDead,
 * so the raw pointers in behaviours_ and starting_ can still be checked in between. A new
 * behaviour goes on both lists; RunStarts must have started it before RunUpdates and
 * RunLateUpdates call it. Destructions with a due time wait in destroyQueue_ until
 * RunDueDestructions finds them due.
 */
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/MainThread.h"
#include "engine/Scene.h"

namespace Orvel {

namespace {

std::unique_ptr<World>& Slot() {
    static std::unique_ptr<World> world;
    return world;
}

// Events of dying objects may create objects; after this many rounds the
// rest is released without events so that teardown always ends.
constexpr int kTeardownRounds = 3;

}  // namespace

World::World() {
    MainThread::BindIfUnbound();
    auto initial = std::unique_ptr<Scene>(new Scene("Untitled", ""));
    auto persistent = std::unique_ptr<Scene>(new Scene("DontDestroyOnLoad", ""));
    activeScene = initial.get();
    persistentScene = persistent.get();
    scenes.push_back(std::move(initial));
    scenes.push_back(std::move(persistent));
}

World::~World() {
    // Waits and routines first: their frames may refer to the objects.
    scheduler = {};
    pendingLoads.clear();
    freeRoutines_.clear();
    renderHooks_.clear();
    destroyQueue_.clear();
    objects_.clear();
    dead_.clear();
}

World& World::Get() {
    auto& world = Slot();
    if (!world) world = std::make_unique<World>();
    return *world;
}

// The old world is handed back alive, so code run by its destructors that calls Get finds the
// fresh one.
std::unique_ptr<World> World::Replace() {
    auto old = std::move(Slot());
    Slot() = std::make_unique<World>();
    return old;
}

Object* World::Adopt(std::unique_ptr<Object> obj) {
    Object* raw = obj.get();
    objects_.emplace(raw, std::move(obj));
    return raw;
}

// Moving the unique_ptr leaves the object at its address, so pointers held elsewhere stay readable
// until ReleaseDead. A second call finds no entry and does nothing.
void World::Bury(Object* obj) {
    auto it = objects_.find(obj);
    if (it == objects_.end()) return;  // already buried
    obj->dying_ = true;
    obj->life_->alive.store(false, std::memory_order_relaxed);
    dead_.push_back(std::move(it->second));
    objects_.erase(it);
}

void World::ScheduleDestroy(Object* obj, double dueTime) {
    for (auto& pending : destroyQueue_) {
        if (pending.obj.Get() == obj) {
            pending.due = std::min(pending.due, dueTime);
            return;
        }
    }
    destroyQueue_.push_back({Ref<Object>(obj), dueTime});
}

void World::RunDueDestructions() {
    // Destruction events may schedule more destructions; those that are due
    // go in this frame too.
    for (;;) {
        // The queue is taken out whole, because destruction events may append to destroyQueue_
        // while the batch is walked.
        auto batch = std::exchange(destroyQueue_, {});
        if (batch.empty()) return;
        std::vector<PendingDestroy> waiting;
        for (auto& pending : batch) {
            Object* obj = pending.obj.Get();
            if (!obj) continue;
            if (pending.due <= time.time)
                Object::DestroyImmediate(obj);
            else
                waiting.push_back(std::move(pending));
        }
        // True only if events queued something during this pass. At time 10 with entries due at 9
        // and 12, the first is destroyed and the second waits; looping on the waiting one alone
        // would never end.
        const bool more = !destroyQueue_.empty();
        waiting.insert(waiting.end(), std::make_move_iterator(destroyQueue_.begin()),
                       std::make_move_iterator(destroyQueue_.end()));
        destroyQueue_ = std::move(waiting);
        if (!more) return;
    }
}

void World::DestroyEverything() {
    for (int round = 0; round < kTeardownRounds && !objects_.empty(); ++round) {
        // Index loop that reads the size anew each time, since events may add scenes.
        for (size_t i = 0; i < scenes.size(); ++i) {
            auto roots = scenes[i]->GetRootGameObjects();
            for (GameObject* root : roots) Object::DestroyImmediate(root);
        }
        // Objects outside any scene (assets, objects built by hand).
        std::vector<Ref<Object>> rest;
        for (auto& [raw, owned] : objects_) rest.emplace_back(owned.get());
        for (auto& obj : rest) Object::DestroyImmediate(obj.Get());
    }
    while (!objects_.empty()) Bury(objects_.begin()->second.get());
    // Bury does not take an object out of its scene, so roots buried without events would still be
    // listed here.
    for (auto& scene : scenes) scene->roots_.clear();
}

// The raw pointer lists are pruned first, while the dead objects can still be asked for their
// state; once the memory is freed these checks would read released objects. Whatever a destructor
// buries goes into the emptied dead_ and waits for the next call.
void World::ReleaseDead() {
    std::erase_if(behaviours_, [](const Behaviour* b) { return b->IsDestroyed(); });
    std::erase_if(starting_, [](const Behaviour* b) { return b->IsDestroyed() || b->started_; });
    // Destructors of released objects may reach the engine: take the lists
    // out first.
    auto dead = std::move(dead_);
    dead_.clear();
    dead.clear();
    auto scenesGone = std::move(unloadedScenes_);
    unloadedScenes_.clear();
}

void World::AddBehaviour(Behaviour* b) {
    behaviours_.push_back(b);
    starting_.push_back(b);
}

bool World::IsAwakeAndAlive(const Behaviour* b) {
    return !b->IsDying() && b->awoken_;
}

void World::RunStarts() {
    // Index loop: a Start may add components, which start in this pass too.
    for (size_t i = 0; i < starting_.size(); ++i) {
        Behaviour* b = starting_[i];
        // A behaviour that is inactive now stays in starting_ and is tried again in the next pass.
        if (b->started_ || b->IsDying() || !b->isActiveAndEnabled()) continue;
        // Set before the call, so a Start that throws is logged once and not repeated.
        b->started_ = true;
        Guarded(b, "Start", [b] { b->Start(); });
    }
    std::erase_if(starting_, [](const Behaviour* b) { return b->IsDestroyed() || b->started_; });
}

void World::RunUpdates() {
    // The count is fixed up front, so behaviours added during the pass wait for the next one.
    // ReleaseDead must not run inside the pass, as it could shorten the list below this count.
    const size_t count = behaviours_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = behaviours_[i];
        if (!b->started_ || b->IsDying() || !b->isActiveAndEnabled()) continue;
        Guarded(b, "Update", [b] { b->Update(); });
    }
}

void World::RunLateUpdates() {
    const size_t count = behaviours_.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = behaviours_[i];
        if (!b->started_ || b->IsDying() || !b->isActiveAndEnabled()) continue;
        Guarded(b, "LateUpdate", [b] { b->LateUpdate(); });
    }
}

void World::AdvanceTime(float dt) {
    time.frameCount += 1;
    time.unscaledDeltaTime = dt;
    time.deltaTime = dt * time.timeScale;
    time.time += time.deltaTime;
    time.unscaledTime += dt;
    const auto sinceStart = std::chrono::steady_clock::now() - time.startClock;
    time.realtimeSinceStartup = time.drivenRealtime
                                    ? *time.drivenRealtime
                                    : std::chrono::duration<double>(sinceStart).count();
}

void World::RunRenderHooks() {
    // Hooks may add or remove hooks, so a copy is run: one removed during the pass still runs in
    // it, and one added first runs in the next.
    auto hooks = renderHooks_;
    for (auto& [id, hook] : hooks) Guarded(nullptr, "a render hook", hook);
}

int32_t World::AddRenderHook(std::function<void()> hook) {
    // Ids start at 1 and count up, so a removed hook's id does not pass to the next one added.
    renderHooks_.emplace_back(++lastHookId_, std::move(hook));
    return lastHookId_;
}

void World::RemoveRenderHook(int32_t id) {
    std::erase_if(renderHooks_, [id](const auto& entry) { return entry.first == id; });
}

void World::AddFreeRoutine(std::shared_ptr<detail::RoutineRun> run) {
    freeRoutines_.push_back(std::move(run));
}

// Drops only this list's share; the run lives on while others hold it.
void World::ForgetFreeRoutine(const detail::RoutineRun* run) {
    std::erase_if(freeRoutines_, [run](const auto& r) { return r.get() == run; });
}

}  // namespace Orvel
