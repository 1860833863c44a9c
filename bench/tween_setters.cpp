// One frame of 2,000 running tweens driving host position setters
// (TabHelper.SetPosition) against the same tweens driving a script function
// that sets the position through the binding, in the same run. Prints the
// ratio (target <= 0.5: the setter form at least twice as fast).
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "core/EngineObjectBinding.h"
#include "core/ScriptBindings.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/TimerMgr.h"
#include "core/toolbox/ScriptBindings.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"

namespace {

constexpr int kTweens = 2000;
constexpr float kFrameTime = 1.0f / 60;
constexpr int kFramesPerRound = 50;

// Tweens of a day's length (they never end while measured), each moving its
// own object from (i, 0, 0) to (i, 10, 0). Each side's tweens run in their own
// timer manager pass, so a frame of one side touches only its own tweens.
constexpr const char* kScript = R"lua(
local TaskClass = {}
TaskClass.__index = TaskClass
function TaskClass:onCSReturn() end
function TaskClass:onCSStop() end
function TaskClass:onCSNotify() end
function TaskClass:printCSTabError(text) error(text) end

function startSetterTweens(objects)
    for i = 1, #objects do
        local setter = Host.TabHelper.SetPosition(objects[i], { x = i, y = 0, z = 0 },
                                                  { x = i, y = 10, z = 0 })
        Host.TabAction.Tween(setter, 0, 1, 86400):_OnLuaStart(setmetatable({}, TaskClass))
    end
end

function startScriptTweens(objects)
    for i = 1, #objects do
        local t = objects[i]
        local function set(v) t.position = { x = i, y = 10 * v, z = 0 } end
        Host.TabAction.Tween(set, 0, 1, 86400):_OnLuaStart(setmetatable({}, TaskClass))
    end
end
)lua";

struct Side {
    Lua::Env env;

    explicit Side(const char* start) {
        env.Register(RegisterCoreBindings).Register(RegisterToolboxBindings);
        env.DoString(kScript);
        env.DoString("objects = {}");
        Lua::Table objects = env.GetGlobal<Lua::Table>("objects");
        for (int i = 1; i <= kTweens; ++i)
            objects.Set(i, Orvel::GameObject::Create("o")->transform());
        env.GetGlobal<Lua::Function>(start).Call(objects);
    }
};

using Timers = std::vector<TimerMgr::FrameTimer>;

// The timer manager runs every tween of the process: each side keeps its
// tweens' frame timers apart and swaps them in for its own frames.
struct World {
    std::unique_ptr<Side> setters;
    std::unique_ptr<Side> scripts;
    Timers setterTimers;
    Timers scriptTimers;

    World() {
        Orvel::Engine::RunFrame(kFrameTime);
        TimerMgr& timers = *Singleton<TimerMgr>::Instance();
        setters = std::make_unique<Side>("startSetterTweens");
        setterTimers.swap(timers.timerList);
        scripts = std::make_unique<Side>("startScriptTweens");
        scriptTimers.swap(timers.timerList);
        // Warm up both: the first ticks grow the timer lists' and Lua's buffers.
        for (int i = 0; i < 10; ++i) {
            Frame(setterTimers);
            Frame(scriptTimers);
        }
    }
    ~World() { SingletonPool::PurgeAllInstances(); }

    static void Frame(Timers& side) {
        TimerMgr& timers = *Singleton<TimerMgr>::Instance();
        timers.timerList.swap(side);
        timers.Update();
        timers.timerList.swap(side);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_SetterTweensFrame(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) World::Frame(world.setterTimers);
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_SetterTweensFrame);

void BM_ScriptFunctionTweensFrame(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) World::Frame(world.scriptTimers);
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_ScriptFunctionTweensFrame);

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    World& world = TheWorld();
    const Bench::Ratio ratio = Bench::Interleave(20, Bench::ThreadTimed([&world] {
                                                     for (int i = 0; i < kFramesPerRound; ++i)
                                                         World::Frame(world.setterTimers);
                                                 }),
                                                 Bench::ThreadTimed([&world] {
                                                     for (int i = 0; i < kFramesPerRound; ++i)
                                                         World::Frame(world.scriptTimers);
                                                 }));
    std::printf("\n");
    Bench::PrintRatio(
        "2,000 tweens: TabHelper.SetPosition setters / script setter functions, one frame", ratio,
        "<= 0.5");
    return 0;
}
