// The list layouts' index questions over 100,000 recorded items, as the
// scroll list asks them while scrolling: getHeadIndexByLength and
// getTailIndexByLength of a row layout (a walk over the records) and of a
// flow layout (a walk over its lines), each at the far end of the list so
// that the whole list is walked, next to a bare loop summing the same
// 100,000 preferred sizes. After the runs the program prints each ratio
// against the bare loop (target: at most 2x) and the heap allocations per
// query (target: none).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "CountingNew.h"
#include "Interleaved.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "ui/layout/CustomHorizontalLayoutGroup.h"
#include "ui/layout/CustomXFlowLayout.h"

namespace {

constexpr int32_t kRecords = 100000;
constexpr int kQueriesPerRound = 200;
constexpr int kRounds = 20;

struct Lists {
    CustomLayoutSizeList records;
    CustomHorizontalLayoutGroup* row = nullptr;
    CustomXFlowLayout* flow = nullptr;
    float rowEnd = 0;   // the row's length: the last item ends before it
    float flowEnd = 0;  // the flow's height

    Lists() {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> size(20, 120);
        records.reserve(kRecords);
        for (int32_t i = 0; i < kRecords; ++i) {
            auto record = std::make_shared<CustomLayoutSize>();
            record->preferred = {size(random), size(random)};
            record->min = record->preferred;
            records.push_back(std::move(record));
        }
        row = MakeContent("Row", {400, 100})
                  ->gameObject()
                  ->AddComponent<CustomHorizontalLayoutGroup>();
        row->SetSpacing(4);
        row->SetTemplatesIndexSizes(records);
        rowEnd = row->GetPreCalcTotalSize(0);
        flow = MakeContent("Flow", {1000, 100})->gameObject()->AddComponent<CustomXFlowLayout>();
        flow->SetSpacing({4, 4});
        flow->SetTemplatesIndexSizes(records);
        flow->CalculateLayoutInputVertical();
        flowEnd = flow->GetPreCalcTotalSize(1);
    }

    static Orvel::RectTransform* MakeContent(const char* name, Orvel::Vector2 size) {
        auto* rect = Orvel::GameObject::Create(name)->AddComponent<Orvel::RectTransform>();
        rect->SetSizeDelta(size);
        return rect;
    }

    int32_t RowHead() const { return row->getHeadIndexByLength(rowEnd, 0); }
    int32_t RowTail() const { return row->getTailIndexByLength(rowEnd, 0); }
    int32_t FlowHead() const { return flow->getHeadIndexByLength(flowEnd); }
    int32_t FlowTail() const { return flow->getTailIndexByLength(flowEnd); }
    float BareSum() const {
        float sum = 0;
        for (const auto& record : records) sum += record->preferred.x;
        return sum;
    }
};

Lists& Shared() {
    static Lists lists;
    return lists;
}

template <auto Query>
void BM_Query(benchmark::State& state) {
    const Lists& lists = Shared();
    for (auto _ : state) benchmark::DoNotOptimize((lists.*Query)());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK_TEMPLATE(BM_Query, &Lists::RowHead)->Name("RowHeadIndexByLength");
BENCHMARK_TEMPLATE(BM_Query, &Lists::RowTail)->Name("RowTailIndexByLength");
BENCHMARK_TEMPLATE(BM_Query, &Lists::FlowHead)->Name("FlowHeadIndexByLength");
BENCHMARK_TEMPLATE(BM_Query, &Lists::FlowTail)->Name("FlowTailIndexByLength");
BENCHMARK_TEMPLATE(BM_Query, &Lists::BareSum)->Name("BareLoopSum");

template <class Query>
Bench::Timed Rounds(Query query) {
    return Bench::ThreadTimed([query] {
        for (int q = 0; q < kQueriesPerRound; ++q) benchmark::DoNotOptimize(query());
    });
}

// Prints the ratio and answers the heap allocations per query.
template <class Query>
double Compare(const char* label, Query query) {
    const Lists& lists = Shared();
    const Bench::Ratio ratio =
        Bench::Interleave(kRounds, Rounds(query), Rounds([&lists] { return lists.BareSum(); }));
    Bench::PrintRatio(label, ratio, "<= 2.00");
    const std::size_t before = BenchHeap::allocations.load();
    for (int q = 0; q < kQueriesPerRound; ++q) benchmark::DoNotOptimize(query());
    return static_cast<double>(BenchHeap::allocations.load() - before) / kQueriesPerRound;
}

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    const Lists& lists = Shared();
    std::printf("\n%d records; the flow layout has %zu lines\n", kRecords,
                lists.flow->lineIndexs().size());
    double allocations = 0;
    allocations +=
        Compare("row getHeadIndexByLength / bare loop", [&lists] { return lists.RowHead(); });
    allocations +=
        Compare("row getTailIndexByLength / bare loop", [&lists] { return lists.RowTail(); });
    allocations +=
        Compare("flow getHeadIndexByLength / bare loop", [&lists] { return lists.FlowHead(); });
    allocations +=
        Compare("flow getTailIndexByLength / bare loop", [&lists] { return lists.FlowTail(); });
    std::printf("heap allocations per query: %.2f (target 0)\n", allocations);
    return allocations == 0 ? 0 : 1;
}
