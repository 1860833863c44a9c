// The world map's pooled list refilled with instance matrices the way the
// view's culling refills it: cycles of Clear + AddRange of 0 to 20,000
// matrices, and cycles that also rebuild the exact-length array (ToArray),
// each next to a reused std::vector filled with the same matrices. After the
// runs (also under --benchmark_repetitions) the program prints the ns per
// matrix of both sides over 100,000 cycles, their ratio (target: Clear +
// AddRange <= 1.5x the vector) and the bytes the matrix pool holds at the
// end against its bound.
#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "Interleaved.h"
#include "engine/Matrix4x4.h"
#include "worldmap/BetterList.h"

namespace {

using Orvel::Matrix4x4;
using List = BetterList<Matrix4x4>;

constexpr int32_t kMaxCount = 20000;
constexpr int kCycles = 100000;
constexpr int kRounds = 10;

// The matrix counts of successive cycles: 0 to 20,000, in no order.
const std::vector<int32_t>& Counts() {
    static const std::vector<int32_t> counts = [] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> count(0, kMaxCount);
        std::vector<int32_t> c(4096);
        for (int32_t& n : c) n = count(random);
        return c;
    }();
    return counts;
}

const std::vector<Matrix4x4>& Source() {
    static const std::vector<Matrix4x4> source = [] {
        std::vector<Matrix4x4> m(kMaxCount, Matrix4x4::identity());
        for (int32_t i = 0; i < kMaxCount; ++i) m[static_cast<std::size_t>(i)].m03 = float(i);
        return m;
    }();
    return source;
}

int32_t CountAt(int cycle) {
    return Counts()[static_cast<std::size_t>(cycle) % Counts().size()];
}

// Each side runs cycles [first, first + n) and answers the matrices copied.
struct Sides {
    List list;
    std::vector<Matrix4x4> vector;

    int64_t ListRefill(int first, int n) {
        int64_t copied = 0;
        const std::span<const Matrix4x4> source(Source());
        for (int c = first; c < first + n; ++c) {
            list.Clear();
            list.AddRange(source, CountAt(c));
            benchmark::DoNotOptimize(list.buffer.data());
            copied += list.size;
        }
        return copied;
    }
    int64_t ListRebuild(int first, int n) {
        int64_t copied = 0;
        const std::span<const Matrix4x4> source(Source());
        for (int c = first; c < first + n; ++c) {
            list.Clear();
            list.AddRange(source, CountAt(c));
            const std::vector<Matrix4x4>* array = list.ToArray();
            benchmark::DoNotOptimize(array);
            copied += list.size;
        }
        return copied;
    }
    int64_t VectorRefill(int first, int n) {
        int64_t copied = 0;
        const std::vector<Matrix4x4>& source = Source();
        for (int c = first; c < first + n; ++c) {
            vector.clear();
            vector.insert(vector.end(), source.begin(), source.begin() + CountAt(c));
            benchmark::DoNotOptimize(vector.data());
            copied += static_cast<int64_t>(vector.size());
        }
        return copied;
    }
};

template <int64_t (Sides::*Cycle)(int, int)>
void BM_Cycles(benchmark::State& state) {
    Sides sides;
    int cycle = 0;
    int64_t copied = 0;
    for (auto _ : state) copied += (sides.*Cycle)(cycle++, 1);
    state.SetItemsProcessed(copied);
}
BENCHMARK_TEMPLATE(BM_Cycles, &Sides::ListRefill)->Name("BetterListClearAddRange");
BENCHMARK_TEMPLATE(BM_Cycles, &Sides::ListRebuild)->Name("BetterListClearAddRangeToArray");
BENCHMARK_TEMPLATE(BM_Cycles, &Sides::VectorRefill)->Name("VectorClearInsert");

// 100,000 cycles per side in kRounds interleaved rounds; ns per matrix of
// each side's fastest round.
void Compare(const char* label, int64_t (Sides::*ours)(int, int), const char* target) {
    Sides list, vector;
    constexpr int kPerRound = kCycles / kRounds;
    int64_t copied = 0;
    double fastest[2] = {1e300, 1e300};
    int round = 0;
    const auto timed = [&](Sides& sides, int64_t (Sides::*cycle)(int, int), int side) {
        return Bench::ThreadTimed([&sides, cycle, side, &copied, &fastest, &round] {
            const double start = Bench::ThreadSeconds();
            const int64_t n = (sides.*cycle)(round / 2 * kPerRound, kPerRound);
            const double seconds = Bench::ThreadSeconds() - start;
            if (side == 0) copied = n;
            fastest[side] = std::min(fastest[side], seconds / static_cast<double>(n));
            ++round;
        });
    };
    const Bench::Ratio ratio =
        Bench::Interleave(kRounds, timed(list, ours, 0), timed(vector, &Sides::VectorRefill, 1));
    std::printf(
        "%s: %.2f ns per matrix vs std::vector %.2f (%lld matrices in each round of 10,000 "
        "cycles)\n",
        label, fastest[0] * 1e9, fastest[1] * 1e9, static_cast<long long>(copied));
    Bench::PrintRatio("  ratio", ratio, target);
}

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    std::printf("\n");
    Compare("Clear + AddRange", &Sides::ListRefill, "<= 1.5");
    Compare("Clear + AddRange + ToArray", &Sides::ListRebuild, nullptr);
    const std::size_t bytes = List::PoolBytes();
    std::printf("matrix pool at the end: %zu bytes in %zu lengths (bound %zu bytes, %zu lengths)\n",
                bytes, List::PoolLengthCount(), List::kMaxPoolBytes, List::kMaxPoolLengths);
    return bytes <= List::kMaxPoolBytes ? 0 : 1;
}
