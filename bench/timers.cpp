// What one tick of TimerMgr costs with 10,000 interval timers due at staggered
// times and 1,000 frame timers, next to a binary heap (std::priority_queue,
// ties broken by sequence number) that fires the same timers in the same
// order. A second benchmark makes every interval timer due at every tick, so
// the whole list is re-placed each time: its time per timer must stay flat as
// the list grows. After the runs the program checks that both schedulers fire
// in the same order and prints the TimerMgr / heap ratio.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/tasks/TimerMgr.h"
#include "engine/Engine.h"

namespace {

constexpr int kIntervalTimers = 10000;
constexpr int kFrameTimers = 1000;
constexpr float kFrameTime = 1.0f / 60;
// Enough ticks for every timer to have fired at least once.
constexpr int kWarmUpTicks = 120;

using Callback = TimerMgr::Callback;

// Intervals spread over [0.5, 1.5) s; 7919 is prime to 10000, so no two alike.
float Interval(int i) {
    return 0.5f + static_cast<float>((i * 7919) % 10000) / 10000.0f;
}

// Interval timers on a min-heap of (due time, latest sequence first): a timer
// re-armed later goes before earlier ones due at the same time, as in TimerMgr.
class HeapTimers {
public:
    void AddFrame(Callback callback) { frames_.push_back(std::move(callback)); }

    void AddInterval(Callback callback, float interval) {
        const auto slot = static_cast<uint32_t>(timers_.size());
        timers_.push_back({std::move(callback), interval, clock_});
        queue_.push({clock_ + interval, ++sequence_, slot});
    }

    void Tick(float dt) {
        clock_ += dt;
        for (Callback& frame : frames_) frame(dt);
        fired_.clear();
        while (!queue_.empty() && queue_.top().next <= clock_) {
            Due due = queue_.top();
            queue_.pop();
            Timer& timer = timers_[due.slot];
            const float sincePrevious = clock_ - timer.previous;
            timer.previous = clock_;
            due.next += timer.interval;
            fired_.push_back(due);
            timer.callback(sincePrevious);
        }
        // Re-armed after the walk: each timer fires at most once per tick.
        for (Due& due : fired_) {
            due.sequence = ++sequence_;
            queue_.push(due);
        }
    }

private:
    struct Timer {
        Callback callback;
        float interval;
        float previous;
    };
    struct Due {
        float next;
        uint64_t sequence;
        uint32_t slot;
    };
    struct Later {
        bool operator()(const Due& a, const Due& b) const {
            if (a.next != b.next) return a.next > b.next;
            return a.sequence < b.sequence;
        }
    };

    std::vector<Callback> frames_;
    std::vector<Timer> timers_;
    std::priority_queue<Due, std::vector<Due>, Later> queue_;
    std::vector<Due> fired_;
    float clock_ = 0;
    uint64_t sequence_ = 0;
};

// Each scheduler gets the same timers; makeCallback(id) gives timer id's
// callback (frame timers first, then interval timers).
template <class MakeCallback>
std::shared_ptr<TimerMgr> MakeTimerMgr(int intervalTimers, float (*interval)(int),
                                       MakeCallback makeCallback) {
    auto manager = std::make_shared<TimerMgr>();
    for (int i = 0; i < kFrameTimers; ++i) manager->CreateTimer(makeCallback(i), 0);
    for (int i = 0; i < intervalTimers; ++i)
        manager->CreateTimer(makeCallback(kFrameTimers + i), interval(i));
    return manager;
}

template <class MakeCallback>
std::unique_ptr<HeapTimers> MakeHeap(int intervalTimers, float (*interval)(int),
                                     MakeCallback makeCallback) {
    auto heap = std::make_unique<HeapTimers>();
    for (int i = 0; i < kFrameTimers; ++i) heap->AddFrame(makeCallback(i));
    for (int i = 0; i < intervalTimers; ++i)
        heap->AddInterval(makeCallback(kFrameTimers + i), interval(i));
    return heap;
}

float g_sink = 0;

auto Accumulate() {
    return [](int) { return Callback([](float dt) { g_sink += dt; }); };
}

void BM_TimerMgrTick(benchmark::State& state) {
    const auto manager = MakeTimerMgr(kIntervalTimers, Interval, Accumulate());
    for (int i = 0; i < kWarmUpTicks; ++i) manager->Update();
    for (auto _ : state) manager->Update();
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_TimerMgrTick);

void BM_HeapTick(benchmark::State& state) {
    const auto heap = MakeHeap(kIntervalTimers, Interval, Accumulate());
    for (int i = 0; i < kWarmUpTicks; ++i) heap->Tick(kFrameTime);
    for (auto _ : state) heap->Tick(kFrameTime);
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_HeapTick);

// Every interval timer due at every tick: the walk fires them all and the
// re-sort places all of them again.
float EveryTick(int) {
    return kFrameTime / 2;
}

void BM_TimerMgrTickAllDue(benchmark::State& state) {
    const auto manager = MakeTimerMgr(static_cast<int>(state.range(0)), EveryTick, Accumulate());
    manager->Update();
    for (auto _ : state) manager->Update();
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_TimerMgrTickAllDue)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

// Both schedulers, given the same timers, fire them in the same order.
bool SameFiringOrder() {
    std::vector<int> byManager, byHeap;
    const auto recordInto = [](std::vector<int>& fired) {
        return [&fired](int id) { return Callback([&fired, id](float) { fired.push_back(id); }); };
    };
    const auto manager = MakeTimerMgr(kIntervalTimers, Interval, recordInto(byManager));
    const auto heap = MakeHeap(kIntervalTimers, Interval, recordInto(byHeap));
    for (int i = 0; i < 600; ++i) {
        manager->Update();
        heap->Tick(kFrameTime);
    }
    return byManager == byHeap;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// TimerMgr / heap from rounds that alternate the two, each side's fastest
// round counted, so both meet the same machine load.
double Ratio() {
    const auto manager = MakeTimerMgr(kIntervalTimers, Interval, Accumulate());
    const auto heap = MakeHeap(kIntervalTimers, Interval, Accumulate());
    constexpr int kTicksPerRound = 200;
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 30; ++round) {
        double start = ThreadSeconds();
        for (int i = 0; i < kTicksPerRound; ++i) manager->Update();
        best[0] = std::min(best[0], ThreadSeconds() - start);
        start = ThreadSeconds();
        for (int i = 0; i < kTicksPerRound; ++i) heap->Tick(kFrameTime);
        best[1] = std::min(best[1], ThreadSeconds() - start);
    }
    return best[0] / best[1];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // One frame, so frame timers made at frame 0 fire at every tick and each
    // tick advances the clocks by one frame time.
    Orvel::Engine::RunFrame(kFrameTime);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const bool same = SameFiringOrder();
    std::printf("\nTimerMgr and heap fire in the same order: %s\n", same ? "yes" : "NO");
    std::printf("TimerMgr tick / heap tick (%d interval timers, %d frame timers): %.2fx\n",
                kIntervalTimers, kFrameTimers, Ratio());
    return same ? 0 : 1;
}
