// The world map's point quadtree with 100,000 and 500,000 placements on a
// 10,000 x 10,000 ground: view rectangles along a camera path and circle
// queries around the same path, next to a linear scan over a packed position
// array and Boost.Geometry's R-tree (bulk-loaded) answering the same queries
// exactly. The tree returns whole leaves, so after the runs (also under
// --benchmark_repetitions) the program prints how many bodies it returned per
// body really inside (the over-return), checks that it missed none, and
// prints the quadtree / scan and quadtree / R-tree ratios (target for
// rectangles at 100,000: quadtree <= 0.10 of the scan).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "Interleaved.h"
#include "worldmap/QuadTree.h"
#include "worldmap/QuadTreeBodies.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using Orvel::Rect;
using Orvel::Vector2;

// Measures how fast three indexes over one set of points answer the same camera-path queries, and
// checks the quadtree's answers. WorldOf builds each placement set once and keeps it, so the
// benchmarks and the later report share the same data. Sides runs one pass per index and query
// shape; BM_Pass times those passes under Google Benchmark, while Compare times them again in
// interleaved rounds. The exit code follows MissesNone and the benchmark run, not the measured
// ratios.
constexpr int kSizes[] = {100000, 500000};
constexpr float kWorld = 10000;
// The scenery's settings: depth limit 7, a few bodies per leaf.
constexpr int32_t kBodiesPerLeaf = 6;
constexpr int32_t kDepth = 7;
constexpr int kPathSteps = 1000;
// Spread evenly, 100,000 bodies put about 60 in a view (60,000 of 100,000,000 square units) and
// about 71 in a circle.
constexpr float kViewWidth = 300, kViewHeight = 200, kRadius = 150;

using Point = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Entry = std::pair<Point, int32_t>;
using RTree = bgi::rtree<Entry, bgi::rstar<16>>;

// One placement set and its three indexes.
struct World {
    // The index here is also the body's id and the R-tree entry's second value, which lets results
    // be matched across the three.
    std::vector<Vector2> positions;
    // The tree is given raw pointers to these, so each body sits in its own allocation and keeps
    // its address while the vector grows.
    std::vector<std::unique_ptr<QuadTreeBodyWithId>> bodies;
    // Declared after the bodies, so it is destroyed before them.
    std::unique_ptr<QuadTree> tree;
    std::unique_ptr<RTree> rtree;
};

// Placements in clumps (forests, rocks) over a thin uniform spread.
std::vector<Vector2> Placements(int count) {
    // Seeding from the count makes each size repeatable from run to run, with a different set per
    // size.
    std::mt19937 random(12345u + static_cast<uint32_t>(count));
    std::uniform_real_distribution<float> anywhere(0, kWorld);
    std::normal_distribution<float> spread(0, 120);
    std::vector<Vector2> centres(200);
    for (Vector2& c : centres) c = {anywhere(random), anywhere(random)};
    std::vector<Vector2> positions;
    positions.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i % 4 == 0) {
            positions.push_back({anywhere(random), anywhere(random)});
            continue;
        }
        // 200 is a multiple of 4, so the remainder keeps i's own remainder by 4 and centres at
        // indexes 0, 4, 8... draw no clump. The other 150 share the clumped bodies, 500 each at
        // 100,000.
        const Vector2 c = centres[static_cast<std::size_t>(i) % centres.size()];
        // Folds strays back onto the ground: -30 becomes 30 and 10,050 becomes 50, so both
        // coordinates stay at or above 0 and below kWorld.
        positions.push_back({std::fmod(std::fabs(c.x + spread(random)), kWorld),
                             std::fmod(std::fabs(c.y + spread(random)), kWorld)});
    }
    return positions;
}

const World& WorldOf(int count) {
    // A std::map keeps its nodes in place, so a reference returned for one size stays valid when
    // the other is added.
    static std::map<int, World> worlds;
    World& world = worlds[count];
    if (world.tree) return world;
    world.positions = Placements(count);
    world.tree = std::make_unique<QuadTree>(Rect{0, 0, kWorld, kWorld}, kBodiesPerLeaf, kDepth);
    std::vector<Entry> entries;
    for (int32_t i = 0; i < count; ++i) {
        const Vector2 p = world.positions[static_cast<std::size_t>(i)];
        world.bodies.push_back(std::make_unique<QuadTreeBodyWithId>(p, i));
        world.tree->AddBody(world.bodies.back().get(), false);
        entries.emplace_back(Point(p.x, p.y), i);
    }
    // The range constructor packs all entries at once; inserting them one by one would give a
    // differently shaped tree.
    world.rtree = std::make_unique<RTree>(entries.begin(), entries.end());
    return world;
}

// The camera sweeps the map in a slow figure of eight.
Vector2 PathPoint(int step) {
    // Step 0 is the middle of the map, step 125 about (7828, 9000), step 250 (9000, 5000), and
    // step 500 crosses the middle again. Centres stay between 1000 and 9000, so no view or circle
    // reaches past the ground.
    const double t = 2 * 3.141592653589793 * step / kPathSteps;
    return {static_cast<float>(kWorld * (0.5 + 0.4 * std::sin(t))),
            static_cast<float>(kWorld * (0.5 + 0.4 * std::sin(2 * t)))};
}

Rect ViewAt(int step) {
    const Vector2 c = PathPoint(step);
    return {c.x - kViewWidth / 2, c.y - kViewHeight / 2, kViewWidth, kViewHeight};
}

// Bodies exactly on an edge count as outside.
bool Inside(Rect r, Vector2 p) {
    return p.x > r.x && p.x < r.x + r.width && p.y > r.y && p.y < r.y + r.height;
}

// Compares squares to avoid a root; the rim counts as inside, so an offset of (90, 120) gives
// 22,500 and is in.
bool Within(Vector2 c, Vector2 p) {
    const float dx = p.x - c.x, dy = p.y - c.y;
    return dx * dx + dy * dy <= kRadius * kRadius;
}

// Each side answers a query's count of bodies (the tree's includes whole
// leaves); a pass is the whole camera path.
struct Sides {
    // Only a reference: the World must outlive this object, which WorldOf's static map ensures.
    const World& world;
    // A smaller number takes the start of the path, not a coarser sampling of all of it.
    int steps;
    // Reused between queries, since clear() keeps the capacity and later queries seldom pay for
    // growth.
    std::vector<int32_t> scratch;
    std::vector<Entry> found;

    explicit Sides(const World& w, int pathSteps = kPathSteps) : world(w), steps(pathSteps) {}

    int64_t TreeRects() {
        int64_t n = 0;
        for (int s = 0; s < steps; ++s) n += world.tree->GetBodies(ViewAt(s)).size;
        return n;
    }
    int64_t ScanRects() {
        int64_t n = 0;
        for (int s = 0; s < steps; ++s) {
            const Rect view = ViewAt(s);
            scratch.clear();
            for (std::size_t i = 0; i < world.positions.size(); ++i)
                if (Inside(view, world.positions[i])) scratch.push_back(static_cast<int32_t>(i));
            n += static_cast<int64_t>(scratch.size());
        }
        return n;
    }
    int64_t RTreeRects() {
        int64_t n = 0;
        for (int s = 0; s < steps; ++s) {
            const Rect v = ViewAt(s);
            found.clear();
            // bgi::intersects also accepts points on the box's border, which Inside leaves out.
            world.rtree->query(
                bgi::intersects(Box(Point(v.x, v.y), Point(v.x + v.width, v.y + v.height))),
                std::back_inserter(found));
            n += static_cast<int64_t>(found.size());
        }
        return n;
    }
    int64_t TreeCircles() {
        int64_t n = 0;
        for (int s = 0; s < steps; ++s) n += world.tree->GetBodies(PathPoint(s), kRadius).size;
        return n;
    }
    int64_t ScanCircles() {
        int64_t n = 0;
        for (int s = 0; s < steps; ++s) {
            const Vector2 c = PathPoint(s);
            scratch.clear();
            for (std::size_t i = 0; i < world.positions.size(); ++i)
                if (Within(c, world.positions[i])) scratch.push_back(static_cast<int32_t>(i));
            n += static_cast<int64_t>(scratch.size());
        }
        return n;
    }
    int64_t RTreeCircles() {
        int64_t n = 0;
        for (int s = 0; s < steps; ++s) {
            const Vector2 c = PathPoint(s);
            // The bounding box lets the R-tree skip whole nodes; the satisfies test looks at
            // single entries only, so alone it would visit all of them.
            const Box box(Point(c.x - kRadius, c.y - kRadius), Point(c.x + kRadius, c.y + kRadius));
            found.clear();
            world.rtree->query(bgi::intersects(box) && bgi::satisfies([c](const Entry& e) {
                                   return Within(c, {bg::get<0>(e.first), bg::get<1>(e.first)});
                               }),
                               std::back_inserter(found));
            n += static_cast<int64_t>(found.size());
        }
        return n;
    }
};

template <int64_t (Sides::*Pass)()>
void BM_Pass(benchmark::State& state) {
    // Fetched before the timed loop, so building the indexes is not measured.
    Sides sides{WorldOf(static_cast<int>(state.range(0)))};
    int64_t n = 0;
    for (auto _ : state) n = (sides.*Pass)();
    benchmark::DoNotOptimize(n);
    state.counters["queries"] = kPathSteps;
    // Total queries as an inverted rate give time per query: 10 iterations in 0.02 s are 10,000
    // queries, or 2 microseconds each.
    state.counters["per_query_ns"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPathSteps,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SizeArgs(benchmark::internal::Benchmark* b) {
    for (const int n : kSizes) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_Pass, &Sides::TreeRects)->Name("QuadTreeRects")->Apply(SizeArgs);
BENCHMARK_TEMPLATE(BM_Pass, &Sides::ScanRects)->Name("LinearScanRects")->Apply(SizeArgs);
BENCHMARK_TEMPLATE(BM_Pass, &Sides::RTreeRects)->Name("BoostRTreeRects")->Apply(SizeArgs);
BENCHMARK_TEMPLATE(BM_Pass, &Sides::TreeCircles)->Name("QuadTreeCircles")->Apply(SizeArgs);
BENCHMARK_TEMPLATE(BM_Pass, &Sides::ScanCircles)->Name("LinearScanCircles")->Apply(SizeArgs);
BENCHMARK_TEMPLATE(BM_Pass, &Sides::RTreeCircles)->Name("BoostRTreeCircles")->Apply(SizeArgs);

// Whether every body really inside each query came back from the tree.
bool MissesNone(const World& world) {
    QuadTree& tree = *world.tree;
    for (int s = 0; s < kPathSteps; ++s) {
        // Fresh for each step, so a mark left by an earlier view cannot hide a miss. Extra bodies
        // from whole leaves are marked too and do no harm.
        std::vector<bool> returned(world.positions.size());
        const auto& rects = tree.GetBodies(ViewAt(s));
        for (int32_t i = 0; i < rects.size; ++i)
            returned[static_cast<std::size_t>(
                static_cast<const QuadTreeBodyWithId*>(rects[i])->id)] = true;
        for (std::size_t i = 0; i < world.positions.size(); ++i)
            if (Inside(ViewAt(s), world.positions[i]) && !returned[i]) return false;
    }
    return true;
}

template <int64_t (Sides::*Pass)()>
Bench::Timed Timed(Sides& sides) {
    // The callable keeps a reference to sides, which must live until the last timing.
    return Bench::ThreadTimed([&sides] { benchmark::DoNotOptimize((sides.*Pass)()); });
}

// Seconds per query of a pass.
template <int64_t (Sides::*Pass)()>
double PerQuery(Sides& sides) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) best = std::min(best, Timed<Pass>(sides)());
    // Divides by this side's own step count, so the scan's 100 steps compare with the others'
    // 1000.
    return best / sides.steps;
}

template <int64_t (Sides::*Tree)(), int64_t (Sides::*Scan)(), int64_t (Sides::*RTree)()>
void Compare(const char* shape, const World& world, int rounds, const char* target) {
    // The scan is slow: a tenth of the path for it and its comparison.
    Sides tree{world}, scan{world, kPathSteps / 10}, shortTree{world, kPathSteps / 10},
        rtree{world};
    std::printf("  %s per query: quadtree %.2f us, linear scan %.1f us, R-tree %.2f us\n", shape,
                PerQuery<Tree>(tree) * 1e6, PerQuery<Scan>(scan) * 1e6,
                PerQuery<RTree>(rtree) * 1e6);
    // Uses shortTree, not tree, so both sides answer the same 100 queries.
    const Bench::Ratio byScan =
        Bench::Interleave(rounds, Timed<Tree>(shortTree), Timed<Scan>(scan));
    std::printf(
        "  %s quadtree / linear scan: %.4fx (median of %d interleaved rounds; fastest rounds "
        "%.4fx%s%s)\n",
        shape, byScan.median, byScan.rounds, byScan.fastest, target ? "; target " : "",
        target ? target : "");
    const std::string label = std::string("  ") + shape + " quadtree / R-tree";
    Bench::PrintRatio(label.c_str(),
                      Bench::Interleave(rounds, Timed<Tree>(tree), Timed<RTree>(rtree)));
}

bool Report(int count) {
    const World& world = WorldOf(count);
    // Both walk the full path here, since the over-return divides their counts: 90 returned for 60
    // inside prints 1.50.
    Sides tree{world}, scan{world};
    const bool complete = MissesNone(world);
    const double rectOver =
        static_cast<double>(tree.TreeRects()) / static_cast<double>(scan.ScanRects());
    const double circleOver =
        static_cast<double>(tree.TreeCircles()) / static_cast<double>(scan.ScanCircles());
    std::printf(
        "\n%d placements (depth %d, %d per leaf; view %.0f x %.0f, radius %.0f, %d queries per "
        "pass):\n",
        count, kDepth, kBodiesPerLeaf, kViewWidth, kViewHeight, kRadius, kPathSteps);
    std::printf(
        "  over-return: rectangles %.2f, circles %.2f bodies returned per body inside; none "
        "missed: %s\n",
        rectOver, circleOver, complete ? "yes" : "NO");
    // Fewer rounds for the large set, whose scans take longer.
    const int rounds = count > 100000 ? 7 : 15;
    Compare<&Sides::TreeRects, &Sides::ScanRects, &Sides::RTreeRects>(
        "rectangles", world, rounds, count == 100000 ? "<= 0.10" : nullptr);
    Compare<&Sides::TreeCircles, &Sides::ScanCircles, &Sides::RTreeCircles>("circles", world,
                                                                            rounds, nullptr);
    return complete;
}

}  // namespace

int main(int argc, char** argv) {
    if (!Bench::RunBenchmarks(argc, argv)) return 1;
    bool complete = true;
    // Report stands first so that a failure at one size does not skip the next.
    for (const int n : kSizes) complete = Report(n) && complete;
    return complete ? 0 : 1;
}
