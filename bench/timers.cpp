// What one tick of TimerMgr costs with 1,000, 10,000 and 100,000 interval
// timers due at staggered times and a tenth as many frame timers, next to a
// binary heap (std::priority_queue, ties broken by sequence number) that fires
// the same timers in the same order. A second benchmark makes every interval
// timer due at every tick, so all of them are queued again each time: its time
// per timer may grow only with log n. After the runs (also under
// --benchmark_repetitions) the program checks that both schedulers fire in the
// same order and prints the TimerMgr / heap ratio at each size (target <= 1.2).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "core/tasks/TimerMgr.h"
#include "engine/Engine.h"

namespace {

constexpr int kSizes[] = {1000, 10000, 100000};
constexpr float kFrameTime = 1.0f / 60;
// Enough ticks for every timer to have fired at least once.
constexpr int kWarmUpTicks = 120;

using Callback = TimerMgr::Callback;

// Intervals spread over [0.5, 1.5) s; 7919 is prime to 10000, so a pattern
// of 10,000 different ones.
float Interval(int i) {
    return 0.5f + static_cast<float>((i * 7919) % 10000) / 10000.0f;
}

int FrameTimers(int intervalTimers) {
    return intervalTimers / 10;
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
    const int frameTimers = FrameTimers(intervalTimers);
    for (int i = 0; i < frameTimers; ++i) manager->CreateTimer(makeCallback(i), 0);
    for (int i = 0; i < intervalTimers; ++i)
        manager->CreateTimer(makeCallback(frameTimers + i), interval(i));
    return manager;
}

template <class MakeCallback>
std::unique_ptr<HeapTimers> MakeHeap(int intervalTimers, float (*interval)(int),
                                     MakeCallback makeCallback) {
    auto heap = std::make_unique<HeapTimers>();
    const int frameTimers = FrameTimers(intervalTimers);
    for (int i = 0; i < frameTimers; ++i) heap->AddFrame(makeCallback(i));
    for (int i = 0; i < intervalTimers; ++i)
        heap->AddInterval(makeCallback(frameTimers + i), interval(i));
    return heap;
}

float g_sink = 0;

auto Accumulate() {
    return [](int) { return Callback([](float dt) { g_sink += dt; }); };
}

void SizeArgs(benchmark::internal::Benchmark* b) {
    for (const int n : kSizes) b->Arg(n);
}

void BM_TimerMgrTick(benchmark::State& state) {
    const auto manager = MakeTimerMgr(static_cast<int>(state.range(0)), Interval, Accumulate());
    for (int i = 0; i < kWarmUpTicks; ++i) manager->Update();
    for (auto _ : state) manager->Update();
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_TimerMgrTick)->Apply(SizeArgs);

void BM_HeapTick(benchmark::State& state) {
    const auto heap = MakeHeap(static_cast<int>(state.range(0)), Interval, Accumulate());
    for (int i = 0; i < kWarmUpTicks; ++i) heap->Tick(kFrameTime);
    for (auto _ : state) heap->Tick(kFrameTime);
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_HeapTick)->Apply(SizeArgs);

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
BENCHMARK(BM_TimerMgrTickAllDue)->Apply(SizeArgs)->Complexity(benchmark::oNLogN);

// Both schedulers, given the same timers, fire them in the same order.
bool SameFiringOrder(int intervalTimers) {
    std::vector<int> byManager, byHeap;
    const auto recordInto = [](std::vector<int>& fired) {
        return [&fired](int id) { return Callback([&fired, id](float) { fired.push_back(id); }); };
    };
    const auto manager = MakeTimerMgr(intervalTimers, Interval, recordInto(byManager));
    const auto heap = MakeHeap(intervalTimers, Interval, recordInto(byHeap));
    for (int i = 0; i < 600; ++i) {
        manager->Update();
        heap->Tick(kFrameTime);
    }
    return byManager == byHeap;
}

// TimerMgr / heap from rounds that alternate the two on the thread's
// processor clock, so both meet the same machine load. A round is about 2
// million timer-ticks at every size.
Bench::Ratio Ratio(int intervalTimers) {
    const auto manager = MakeTimerMgr(intervalTimers, Interval, Accumulate());
    const auto heap = MakeHeap(intervalTimers, Interval, Accumulate());
    for (int i = 0; i < kWarmUpTicks; ++i) {
        manager->Update();
        heap->Tick(kFrameTime);
    }
    const int ticksPerRound = 2000000 / intervalTimers;
    return Bench::Interleave(30, Bench::ThreadTimed([&] {
                                 for (int i = 0; i < ticksPerRound; ++i) manager->Update();
                             }),
                             Bench::ThreadTimed([&] {
                                 for (int i = 0; i < ticksPerRound; ++i) heap->Tick(kFrameTime);
                             }));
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

    bool same = true;
    std::printf("\nTimerMgr tick / heap tick:\n");
    for (const int n : kSizes) {
        const bool sameHere = SameFiringOrder(n);
        same = same && sameHere;
        const std::string label =
            "  " + std::to_string(n) + " interval, " + std::to_string(FrameTimers(n)) +
            " frame timers (same firing order: " + (sameHere ? "yes" : "NO") + ")";
        Bench::PrintRatio(label.c_str(), Ratio(n), "<= 1.2");
    }
    return same ? 0 : 1;
}
