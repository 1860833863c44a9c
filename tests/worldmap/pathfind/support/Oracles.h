#pragma once
// Dijkstra oracles for the two step rules, and a textbook A* (closed set,
// binary heap, flat arrays) under the walk-mask search's rule.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

#include "worldmap/pathfind/GridCell.h"
#include "worldmap/pathfind/support/GridMapFormat.h"
#include "worldmap/pathfind/support/JpsBaker.h"

namespace GridBench {

constexpr int32_t kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Dijkstra from one source cell over a width × height grid: `step(x, y, d)`
// answers the cost of stepping from (x, y) in direction d, or nothing where
// that step is not allowed. Stops early when `stop` is reached; the costs
// found (`unreached` where none was).
template <class Cost, class Step>
std::vector<Cost> GridDijkstra(int32_t width, int32_t height, GridCell source, Cost unreached,
                               Step step, std::optional<GridCell> stop = std::nullopt) {
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<Cost> cost(cells, unreached);
    using Item = std::pair<Cost, size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    auto index = [&](GridCell c) { return static_cast<size_t>(c.y) * width + c.x; };
    cost[index(source)] = 0;
    open.push({0, index(source)});
    const size_t last = stop ? index(*stop) : cells;
    while (!open.empty()) {
        const auto [c, i] = open.top();
        open.pop();
        if (c > cost[i]) continue;
        if (i == last) break;
        const int32_t x = static_cast<int32_t>(i % width), y = static_cast<int32_t>(i / width);
        for (int d = 0; d < 8; ++d) {
            const std::optional<Cost> stepCost = step(x, y, d);
            if (!stepCost) continue;
            const size_t n = static_cast<size_t>(y + kDy[d]) * width + (x + kDx[d]);
            const Cost next = c + *stepCost;
            if (next < cost[n]) {
                cost[n] = next;
                open.push({next, n});
            }
        }
    }
    return cost;
}

// The walk-mask rule: 8 neighbours, steps of 1 and √2, no corner rule; a
// cell passes when its byte is at least the threshold.
inline auto MaskRuleStep(const std::vector<uint8_t>& mask, int32_t width, int32_t height,
                         uint8_t threshold) {
    return [&mask, width, height, threshold](int32_t x, int32_t y, int d) -> std::optional<double> {
        const int32_t nx = x + kDx[d], ny = y + kDy[d];
        if (nx < 0 || nx >= width || ny < 0 || ny >= height) return std::nullopt;
        if (mask[static_cast<size_t>(ny) * width + nx] < threshold) return std::nullopt;
        return kDx[d] && kDy[d] ? std::numbers::sqrt2 : 1.0;
    };
}

// The walk-mask rule's cost, searched from the end (which need not pass) to
// the start (which must, unless it is the end); nullopt without a path.
inline std::optional<double> MaskRuleCost(const std::vector<uint8_t>& mask, int32_t width,
                                          int32_t height, uint8_t threshold, GridCell start,
                                          GridCell end) {
    if (start == end) return 0.0;
    auto inside = [&](GridCell c) { return c.x >= 0 && c.x < width && c.y >= 0 && c.y < height; };
    if (!inside(end) || !inside(start)) return std::nullopt;
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> cost =
        GridDijkstra(width, height, end, inf, MaskRuleStep(mask, width, height, threshold), start);
    const double c = cost[static_cast<size_t>(start.y) * width + start.x];
    return c == inf ? std::nullopt : std::optional<double>(c);
}

// The same rule's costs from every cell to the end (infinity where there is
// no path): one search serves every start.
inline std::vector<double> MaskRuleCosts(const std::vector<uint8_t>& mask, int32_t width,
                                         int32_t height, uint8_t threshold, GridCell end) {
    return GridDijkstra(width, height, end, std::numeric_limits<double>::infinity(),
                        MaskRuleStep(mask, width, height, threshold));
}

// The baker's rule's costs (steps of 10 and 14, a diagonal only when both
// orthogonal cells beside it are free) from every cell to the goal (-1 where
// there is no path); the rule is symmetric, so these are the costs from the
// goal too.
inline std::vector<int64_t> BakerRuleCosts(const GridMap& map, GridCell goal) {
    constexpr int64_t unreached = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> cost =
        GridDijkstra(map.width, map.height, goal, unreached,
                     [&map](int32_t x, int32_t y, int d) -> std::optional<int64_t> {
                         if (!CanStep(map, x, y, kDx[d], kDy[d])) return std::nullopt;
                         return kDx[d] && kDy[d] ? 14 : 10;
                     });
    for (int64_t& c : cost)
        if (c == unreached) c = -1;
    return cost;
}

// A* as the textbook has it, under the walk-mask rule: from the start to the
// end, a closed set, a binary heap with stale entries skipped, flat arrays
// reused across searches.
class TextbookAStar {
public:
    TextbookAStar(const std::vector<uint8_t>& mask, int32_t width, int32_t height)
        : mask_(mask),
          width_(width),
          height_(height),
          cost_(mask.size()),
          closed_(mask.size()),
          stamp_(mask.size(), 0) {}

    // The cost, or nullopt; expansions counts the cells closed.
    std::optional<double> Find(GridCell start, GridCell end, uint8_t threshold) {
        expansions = 0;
        if (++search_ == 0) {
            std::fill(stamp_.begin(), stamp_.end(), 0);
            search_ = 1;
        }
        heap_.clear();
        const size_t s = Index(start), e = Index(end);
        Touch(s);
        cost_[s] = 0;
        Push(Estimate(start, end), s);
        while (!heap_.empty()) {
            std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
            const size_t i = heap_.back().second;
            heap_.pop_back();
            if (closed_[i]) continue;
            closed_[i] = 1;
            ++expansions;
            if (i == e) return cost_[i];
            const int32_t x = static_cast<int32_t>(i % width_),
                          y = static_cast<int32_t>(i / width_);
            for (int d = 0; d < 8; ++d) {
                const int32_t nx = x + kDx[d], ny = y + kDy[d];
                if (nx < 0 || nx >= width_ || ny < 0 || ny >= height_) continue;
                const size_t n = static_cast<size_t>(ny) * width_ + nx;
                // The end is the other search's seed: it need not pass.
                if (n != e && mask_[n] < threshold) continue;
                Touch(n);
                if (closed_[n]) continue;
                const double next = cost_[i] + (kDx[d] && kDy[d] ? std::numbers::sqrt2 : 1.0);
                if (next >= cost_[n]) continue;
                cost_[n] = next;
                Push(next + Estimate({nx, ny}, end), n);
            }
        }
        return std::nullopt;
    }

    int64_t expansions = 0;

private:
    size_t Index(GridCell c) const { return static_cast<size_t>(c.y) * width_ + c.x; }
    static double Estimate(GridCell a, GridCell b) {
        return std::hypot(double(a.x - b.x), double(a.y - b.y));
    }
    void Touch(size_t i) {
        if (stamp_[i] == search_) return;
        stamp_[i] = search_;
        cost_[i] = std::numeric_limits<double>::infinity();
        closed_[i] = 0;
    }
    void Push(double f, size_t i) {
        heap_.push_back({f, i});
        std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
    }

    const std::vector<uint8_t>& mask_;
    int32_t width_, height_;
    std::vector<double> cost_;
    std::vector<uint8_t> closed_;
    std::vector<uint32_t> stamp_;
    uint32_t search_ = 0;
    std::vector<std::pair<double, size_t>> heap_;
};

}  // namespace GridBench
