#include "worldmap/QuadTreeStorageOrder.h"

#include <algorithm>
#include <numeric>

#include "worldmap/QuadTree.h"

namespace {

// The quadrant digits of a point from the root down, by the tree's own rule.
uint64_t LeafKey(Orvel::Vector2 p, Orvel::Rect r, int32_t levels) {
    uint64_t key = 0;
    for (int32_t level = 0; level < levels; ++level) {
        const int32_t quadrant = QuadTree::QuadrantOf(r, p);
        key = key << 2 | static_cast<uint64_t>(quadrant);
        r = QuadTree::ChildBounds(r, quadrant);
    }
    return key;
}

}  // namespace

std::vector<uint32_t> QuadTreeStorageSlots(std::span<const Orvel::Vector2> positions,
                                           Orvel::Rect bounds, int32_t maxLevel) {
    // 2 bits a level; deeper levels than the key holds change nothing here.
    const int32_t levels = std::clamp(maxLevel, 0, 31);
    std::vector<uint64_t> keys(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) keys[i] = LeafKey(positions[i], bounds, levels);
    std::vector<uint32_t> order(positions.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    std::vector<uint32_t> slots(positions.size());
    for (size_t k = 0; k < order.size(); ++k) slots[order[k]] = static_cast<uint32_t>(k);
    return slots;
}
