#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AsyncOperation.h"
#include "engine/Debug.h"
#include "engine/Object.h"
#include "engine/Scheduler.h"
#include "engine/WebRequestManager.h"

// The engine's state behind its static front (Engine, Time, SceneManager, ...).
// Internal to src/engine.
namespace Orvel {

class Behaviour;
class Scene;

namespace detail {
class RoutineRun;
}

struct TimeState {
    int32_t frameCount = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;
    double unscaledTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    double realtimeSinceStartup = 0;
    std::chrono::steady_clock::time_point startClock = std::chrono::steady_clock::now();
    // Set while tests drive the real-time clock.
    std::optional<double> drivenRealtime;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Get();
    // Installs a fresh world and hands back the old one for the caller to
    // release once the fresh one is in place.
    static std::unique_ptr<World> Replace();

    // Runs f, logging a std::exception that leaves it as the error of `what`
    // with the object as context; the frame goes on.
    template <class F>
    static void Guarded(const Object* context, const char* what, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("Exception in ") + what + ": " + e.what(), context);
        }
    }

    // Objects
    Object* Adopt(std::unique_ptr<Object> obj);
    // Marks the object dead; its memory goes at the end of the frame.
    void Bury(Object* obj);
    void ScheduleDestroy(Object* obj, double dueTime);
    void RunDueDestructions();
    // Destroys every object; what their events create meanwhile is destroyed
    // too, without events after a few rounds.
    void DestroyEverything();
    void ReleaseDead();

    // Behaviours
    void AddBehaviour(Behaviour* b);
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    template <class F>
    void ForEachAwakeBehaviour(F&& f) {
        const size_t count = behaviours_.size();
        for (size_t i = 0; i < count; ++i) {
            Behaviour* b = behaviours_[i];
            if (IsAwakeAndAlive(b)) f(b);
        }
    }

    // Frames
    void AdvanceTime(float dt);
    void RunRenderHooks();
    int32_t AddRenderHook(std::function<void()> hook);
    void RemoveRenderHook(int32_t id);

    // Scenes
    struct PendingLoad {
        std::string path;
        AsyncOperation op;
    };
    void RunSceneLoads();
    void UnloadAllButPersistent();

    // Free-standing routines
    void AddFreeRoutine(std::shared_ptr<detail::RoutineRun> run);
    void ForgetFreeRoutine(const detail::RoutineRun* run);

    // First, so it goes last: whatever ~World releases may still let go of
    // web requests.
    WebRequestManager web;
    TimeState time;
    // Frames and engine-wide events in progress: the world must not be
    // replaced (Reset) or re-entered (RunFrame) under them.
    int32_t busy = 0;
    bool playing = true;

    std::vector<std::unique_ptr<Scene>> scenes;
    Scene* activeScene = nullptr;
    Scene* persistentScene = nullptr;
    std::map<std::string, std::function<void(Scene&)>, std::less<>> builders;
    std::vector<PendingLoad> pendingLoads;

    detail::Scheduler scheduler;

private:
    static bool IsAwakeAndAlive(const Behaviour* b);

    struct PendingDestroy {
        Ref<Object> obj;
        double due;
    };

    // Owns every live object; ~World releases it last, after the routines and
    // waits that may still refer to the objects.
    std::unordered_map<const Object*, std::unique_ptr<Object>> objects_;
    std::vector<std::unique_ptr<Object>> dead_;
    std::vector<std::unique_ptr<Scene>> unloadedScenes_;
    std::vector<PendingDestroy> destroyQueue_;
    std::vector<Behaviour*> behaviours_;  // in creation order
    std::vector<Behaviour*> starting_;    // not started yet
    std::vector<std::pair<int32_t, std::function<void()>>> renderHooks_;
    int32_t lastHookId_ = 0;
    std::vector<std::shared_ptr<detail::RoutineRun>> freeRoutines_;
};

}  // namespace Orvel
