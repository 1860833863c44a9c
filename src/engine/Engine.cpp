/*
 * Drives the engine by calling into the current World and the static subsystems in a fixed order.
 * Frames, quitting and pausing share a busy count kept on the world, and RunFrame and Reset refuse
 * to start while it is above zero. Objects destroyed during a frame keep their memory until the
 * frame's last step, which comes after the count has dropped.
 */
#include "engine/Engine.h"

#include <cmath>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/Behaviour.h"
#include "engine/DebugConsole.h"
#include "engine/Input.h"
#include "engine/MainThread.h"
#include "engine/QualitySettings.h"
#include "engine/RoutineRun.h"
#include "engine/Screen.h"
#include "engine/WorkerPool.h"
#include "engine/World.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UiFrame.h"

namespace Orvel {

namespace {

// Gives the current world, or throws when its busy count is above zero; what names the refused
// call in the message.
World& IdleWorld(const char* what) {
    World& world = World::Get();
    if (world.busy > 0)
        throw std::logic_error(std::string(what) +
                               " cannot be called inside a frame or an engine event");
    return world;
}

// Marks the world busy while a frame or an engine-wide event runs.
class Busy {
public:
    // A count instead of a flag lets scopes nest: Quit called inside a frame takes busy from 1 to
    // 2 and back to 1, so the frame still counts as running.
    explicit Busy(World& world) : world_(world) { ++world_.busy; }
    ~Busy() { --world_.busy; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    World& world_;
};

}  // namespace

void Engine::RunFrame(float dt) {
    if (!std::isfinite(dt) || dt < 0)
        throw std::invalid_argument("RunFrame needs a finite, non-negative frame time");
    World& world = IdleWorld("RunFrame");
    MainThread::BindIfUnbound();
    {
        Busy busy(world);
        world.AdvanceTime(dt);
        world.web.Pump();
        world.scheduler.RunFrameStart();
        Input::BeginFrame();
        EventSystem::RunInputStep();
        world.RunSceneLoads();
        world.RunStarts();

        world.RunUpdates();
        world.scheduler.RunUpdate();
        MainThread::Drain();
        world.RunLateUpdates();
        UiFrame::Run();
        world.RunRenderHooks();
        world.scheduler.RunEndOfFrame();
        world.RunDueDestructions();
    }
    // Runs after the Busy scope, when none of the phases above is still walking objects. An
    // exception leaving the block skips this step, but ~Busy still restores the count.
    world.ReleaseDead();
}

void Engine::Reset() {
    IdleWorld("Engine::Reset");
    WorkerPool::WaitIdle();
    MainThread::Bind();
    // The old world is still current here, so OnDisable and OnDestroy handlers that call
    // World::Get() reach it. Clearing the posts and listeners afterwards also drops what those
    // handlers added.
    World::Get().DestroyEverything();
    auto old = World::Replace();
    MainThread::Clear();
    Input::Clear();
    Application::lowMemory().Clear();
    Application::quitting().Clear();
    Application::SetPlaying(true);
    Application::ForgetQuitRequest();
    QualitySettings::Reset();
    DebugConsole::Reset();
    Screen::Reset();
    LayoutRebuilder::Reset();
    EventSystem::Reset();
    Physics::Reset();
    LayerMask::ResetNames();
    old.reset();
}

void Engine::Quit() {
    World& world = World::Get();
    Busy busy(world);
    world.ForEachAwakeBehaviour([](Behaviour* b) {
        World::Guarded(b, "OnApplicationQuit", [b] { b->OnApplicationQuit(); });
    });
    Application::quitting().Raise();
    world.DestroyEverything();
    Application::SetPlaying(false);
}

void Engine::Pause(bool paused) {
    World& world = World::Get();
    Busy busy(world);
    world.ForEachAwakeBehaviour([paused](Behaviour* b) {
        World::Guarded(b, "OnApplicationPause", [b, paused] { b->OnApplicationPause(paused); });
    });
}

void Engine::SendLowMemory() {
    Application::lowMemory().Raise();
}

bool Engine::isPlaying() {
    return Application::isPlaying();
}

int32_t Engine::AddRenderHook(std::function<void()> hook) {
    if (!hook) throw std::invalid_argument("AddRenderHook: no hook given");
    return World::Get().AddRenderHook(std::move(hook));
}

void Engine::RemoveRenderHook(int32_t id) {
    World::Get().RemoveRenderHook(id);
}

RoutineHandle Engine::StartRoutine(Routine routine) {
    if (!routine) throw std::invalid_argument("StartRoutine: no routine given");
    auto run = std::make_shared<detail::RoutineRun>(std::move(routine), nullptr);
    // The world learns of the run before Start executes the routine's first stretch; the null
    // owner above makes it a routine of no behaviour.
    World::Get().AddFreeRoutine(run);
    run->Start();
    return RoutineHandle(run);
}

void Engine::StopRoutine(const RoutineHandle& handle) {
    // The handle holds the run weakly, so a run that is already gone is ignored, as is one that is
    // not free.
    auto run = handle.run_.lock();
    if (run && run->isFree()) run->Stop();
}

}  // namespace Orvel
