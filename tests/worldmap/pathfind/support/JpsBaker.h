#pragma once
// A JPS+ baker for tests and benchmarks, after the published convention: a
// diagonal step only when both orthogonal cells beside it are free; a cell
// is a jump point for a straight move when a side cell opens that the move
// could not have reached diagonally (the cell behind it on that side is
// blocked). Every passable cell gets a block.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "worldmap/pathfind/JPSPlusBakedMap.h"
#include "worldmap/pathfind/support/GridMapFormat.h"

namespace GridBench {

// Slots of the baked distances: NW, N, NE, W, E, SW, S, SE.
struct Slot {
    int32_t dx, dy;
};
constexpr std::array<Slot, 8> kSlots = {
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

inline int SlotOf(int32_t dx, int32_t dy) {
    for (int s = 0; s < 8; ++s)
        if (kSlots[s].dx == dx && kSlots[s].dy == dy) return s;
    return -1;
}

// The baker's rule for one step.
inline bool CanStep(const GridMap& map, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    if (!map.Passable(x + dx, y + dy)) return false;
    if (dx != 0 && dy != 0) return map.Passable(x + dx, y) && map.Passable(x, y + dy);
    return true;
}

class JpsBaker {
public:
    explicit JpsBaker(const GridMap& map) : map_(map), size_(Cells()) {
        distances_.assign(size_ * 8, 0);
        for (int s = 0; s < 8; ++s)
            if (kSlots[s].dx == 0 || kSlots[s].dy == 0) Straight(s);
        for (int s = 0; s < 8; ++s)
            if (kSlots[s].dx != 0 && kSlots[s].dy != 0) Diagonal(s);
    }

    int16_t Distance(int32_t x, int32_t y, int slot) const {
        return distances_[Index(x, y) * 8 + static_cast<size_t>(slot)];
    }

    std::shared_ptr<PathFindingJPS::JPSPlusBakedMap> Bake(std::string name = "baked") const {
        std::vector<PathFindingJPS::JPSPlusBakedMapBlock> blocks;
        for (int32_t x = 0; x < map_.width; ++x)
            for (int32_t y = 0; y < map_.height; ++y) {
                if (!map_.Passable(x, y)) continue;
                PathFindingJPS::JPSPlusBakedMapBlock block;
                block.positionIndex = x * 10000 + y;
                for (int s = 0; s < 8; ++s)
                    block.JumpDistances[static_cast<size_t>(s)] = Distance(x, y, s);
                blocks.push_back(block);
            }
        return std::make_shared<PathFindingJPS::JPSPlusBakedMap>(std::move(blocks), map_.width,
                                                                 map_.height, std::move(name));
    }

private:
    size_t Cells() const {
        return static_cast<size_t>(map_.width) * static_cast<size_t>(map_.height);
    }
    size_t Index(int32_t x, int32_t y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(map_.width) + static_cast<size_t>(x);
    }
    int16_t& At(int32_t x, int32_t y, int slot) {
        return distances_[Index(x, y) * 8 + static_cast<size_t>(slot)];
    }

    // Arriving at (x, y) moving (dx, dy), straight: does a side open here?
    bool IsJumpPoint(int32_t x, int32_t y, int32_t dx, int32_t dy) const {
        const int32_t px = x - dx, py = y - dy;
        // The two sides of the move.
        const int32_t sx = dy, sy = dx;
        for (int side : {1, -1}) {
            const int32_t ox = sx * side, oy = sy * side;
            if (!map_.Passable(px + ox, py + oy) && map_.Passable(x + ox, y + oy)) return true;
        }
        return false;
    }

    // Cells in the order that visits a cell's neighbour toward (dx, dy) first.
    template <class Visit>
    void Sweep(int32_t dx, int32_t dy, Visit visit) {
        for (int32_t j = 0; j < map_.height; ++j) {
            const int32_t y = dy > 0 ? map_.height - 1 - j : j;
            for (int32_t i = 0; i < map_.width; ++i) visit(dx > 0 ? map_.width - 1 - i : i, y);
        }
    }

    static int16_t Extend(int16_t next) {
        return static_cast<int16_t>(next > 0 ? next + 1 : next - 1);
    }

    void Straight(int s) {
        const int32_t dx = kSlots[s].dx, dy = kSlots[s].dy;
        Sweep(dx, dy, [&](int32_t x, int32_t y) {
            if (!map_.Passable(x, y)) return;
            const int32_t nx = x + dx, ny = y + dy;
            if (!map_.Passable(nx, ny))
                At(x, y, s) = 0;
            else if (IsJumpPoint(nx, ny, dx, dy))
                At(x, y, s) = 1;
            else
                At(x, y, s) = Extend(At(nx, ny, s));
        });
    }

    void Diagonal(int s) {
        const int32_t dx = kSlots[s].dx, dy = kSlots[s].dy;
        const int horizontal = SlotOf(dx, 0), vertical = SlotOf(0, dy);
        Sweep(dx, dy, [&](int32_t x, int32_t y) {
            if (!map_.Passable(x, y)) return;
            const int32_t nx = x + dx, ny = y + dy;
            if (!CanStep(map_, x, y, dx, dy))
                At(x, y, s) = 0;
            else if (At(nx, ny, horizontal) > 0 || At(nx, ny, vertical) > 0)
                At(x, y, s) = 1;
            else
                At(x, y, s) = Extend(At(nx, ny, s));
        });
    }

    const GridMap map_;  // a copy: a baker may outlive the map it was given
    size_t size_;
    std::vector<int16_t> distances_;
};

}  // namespace GridBench
