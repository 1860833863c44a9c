// One frame of 2,000 running tweens (TabAction.Tween tasks, each reporting to
// a script callback) against a script loop that runs the same tweens (the
// same curves written in Lua, the same callbacks) in the same run. Prints the
// ratio (target <= 2) and the heap allocations per tween per frame (target 0).
#include <cstddef>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "CountingNew.h"
#include "Interleaved.h"
#include "core/ScriptBindings.h"
#include "core/Singleton.h"
#include "core/SingletonPool.h"
#include "core/tasks/TimerMgr.h"
#include "core/toolbox/ScriptBindings.h"
#include "engine/Engine.h"
#include "native/LuaEnv.h"
#include "native/LuaRef.h"

namespace {

constexpr int kTweens = 2000;
constexpr float kFrameTime = 1.0f / 60;
constexpr int kFramesPerRound = 100;

// Both sides: tweens of a day's length (they never end while measured), over
// four curves, each reporting to one of two callbacks. The script side keeps
// its tweens in a table and runs them in a loop, as a script-only tween
// library would.
constexpr const char* kScript = R"lua(
local TaskClass = {}
TaskClass.__index = TaskClass
function TaskClass:onCSReturn() end
function TaskClass:onCSStop() end
function TaskClass:onCSNotify() end
function TaskClass:printCSTabError(text) error(text) end

sum = 0
local function add(v) sum = sum + v end
local function keep(v) last = v end
local callbacks = { add, keep }

local curveTypes = { 0, 4, 12, 28 }  -- none, quadEaseOut, sineEaseInOut, easeOutBounce
local function quadEaseOut(k) return -k * (k - 2) end
local function sineEaseInOut(k) return -0.5 * (math.cos(k * math.pi) - 1) end
local function easeOutBounce(k)
    local n, d = 7.5625, 2.75
    if k < 1 / d then return n * k * k
    elseif k < 2 / d then k = k - 1.5 / d return n * k * k + 0.75
    elseif k < 2.5 / d then k = k - 2.25 / d return n * k * k + 0.9375
    else k = k - 2.625 / d return n * k * k + 0.984375 end
end
local curves = { false, quadEaseOut, sineEaseInOut, easeOutBounce }

function startHostTweens(count)
    for i = 1, count do
        local c = (i - 1) % 4 + 1
        local tab = Host.TabAction.Tween(callbacks[i % 2 + 1], 0, 100, 86400, curveTypes[c])
        tab:_OnLuaStart(setmetatable({}, TaskClass))
    end
end

local tweens = {}
function startScriptTweens(count)
    for i = 1, count do
        local c = (i - 1) % 4 + 1
        tweens[i] = { callBack = callbacks[i % 2 + 1], beginValue = 0, endValue = 100,
                      duration = 86400, curveFunc = curves[c] or nil, curTime = 0 }
    end
end

function tickScriptTweens(dt)
    for i = 1, #tweens do
        local t = tweens[i]
        t.curTime = t.curTime + dt
        local k = t.curTime / t.duration
        if not (k < 1) then k = 1 end
        if t.curveFunc then k = t.curveFunc(k) end
        if t.callBack then t.callBack(t.beginValue + k * (t.endValue - t.beginValue)) end
        if t.curTime >= t.duration then tweens[i] = nil end
    end
end
)lua";

struct World {
    Lua::Env env;
    Lua::Function tickScript;

    World() {
        Orvel::Engine::RunFrame(kFrameTime);
        env.Register(RegisterCoreBindings).Register(RegisterToolboxBindings);
        env.DoString(kScript);
        env.GetGlobal<Lua::Function>("startHostTweens").Call(kTweens);
        env.GetGlobal<Lua::Function>("startScriptTweens").Call(kTweens);
        tickScript = env.GetGlobal<Lua::Function>("tickScriptTweens");
        // Warm up both: the first ticks grow the timer lists' and Lua's buffers.
        for (int i = 0; i < 10; ++i) {
            HostFrame();
            ScriptFrame();
        }
    }
    ~World() { SingletonPool::PurgeAllInstances(); }

    static void HostFrame() { Singleton<TimerMgr>::Instance()->Update(); }
    void ScriptFrame() const { tickScript.Call(kFrameTime); }
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_HostTweensFrame(benchmark::State& state) {
    World& world = TheWorld();
    (void)world;
    for (auto _ : state) World::HostFrame();
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_HostTweensFrame);

void BM_ScriptTweensFrame(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) world.ScriptFrame();
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_ScriptTweensFrame);

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    World& world = TheWorld();

    const std::size_t before = BenchHeap::allocations.load();
    for (int i = 0; i < kFramesPerRound; ++i) World::HostFrame();
    const std::size_t allocations = BenchHeap::allocations.load() - before;
    const double perTweenFrame =
        static_cast<double>(allocations) / (static_cast<double>(kTweens) * kFramesPerRound);

    const Bench::Ratio ratio = Bench::Interleave(20, Bench::ThreadTimed([] {
                                                     for (int i = 0; i < kFramesPerRound; ++i)
                                                         World::HostFrame();
                                                 }),
                                                 Bench::ThreadTimed([&world] {
                                                     for (int i = 0; i < kFramesPerRound; ++i)
                                                         world.ScriptFrame();
                                                 }));
    std::printf("\n");
    Bench::PrintRatio("2,000 Tween tasks / script tween loop, one frame", ratio, "<= 2");
    std::printf("heap allocations per tween per frame: %.4f (target 0)\n", perTweenFrame);
    return 0;
}
