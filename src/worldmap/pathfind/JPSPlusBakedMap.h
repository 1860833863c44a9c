#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "worldmap/pathfind/GridCell.h"

namespace Orvel {
class DataAsset;
}

namespace PathFindingJPS {

// The jump distances of one cell.
struct JPSPlusBakedMapBlock {
    // Slots NW, N, NE, W, E, SW, S, SE. Above 0: a jump point lies that many
    // cells away in that direction; 0 or below: none, and the magnitude is
    // how far a straight move can still go.
    std::array<int16_t, 8> JumpDistances{};
    // x × 10000 + y of the cell.
    int32_t positionIndex = 0;
};

// The baked jump-distance map, made by a baking tool: one block per cell
// that has jump distances, keyed by x × 10000 + y.
class JPSPlusBakedMap {
public:
    // Rows a map may have at most: the key x × 10000 + y needs y < 10000.
    static constexpr int32_t kMaxHeight = 9999;

    JPSPlusBakedMap(std::vector<JPSPlusBakedMapBlock> blocks, int32_t width, int32_t height,
                    std::string name = {});

    // Reads a data asset {"width", "height", "Blocks": {"JumpDistances",
    // "positionIndex"}}: 8 int16 per block and one int32 per block, inline or
    // in the binary companion. Throws std::invalid_argument naming the asset
    // for wrongly typed values or arrays whose lengths do not match.
    static std::shared_ptr<JPSPlusBakedMap> FromDataAsset(const Orvel::DataAsset& asset);

    // x × 10000 + y in 64 bits (the checked key of a cell).
    static int64_t PositionIndex(GridCell cell) { return int64_t{cell.x} * 10000 + cell.y; }

    // Builds dicBlockIndex: positionIndex of block i -> i. Throws
    // std::invalid_argument naming the map for two blocks of one position
    // index, for 10000 rows or more, or for a width whose keys leave 32 bits.
    void InitMapDicIndex();
    // The block index of a position index, or -1 (also before InitMapDicIndex).
    int32_t FindBlock(int32_t positionIndex) const;
    // The same for a cell inside the map (0 <= x < width, 0 <= y < height).
    int32_t FindCellBlock(GridCell cell) const {
        if (!cellBlocks_.empty())
            return cellBlocks_[static_cast<size_t>(cell.x) +
                               static_cast<size_t>(cell.y) * static_cast<size_t>(width_)];
        return FindBlock(static_cast<int32_t>(PositionIndex(cell)));
    }

    const std::vector<JPSPlusBakedMapBlock>& Blocks() const { return Blocks_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const std::string& name() const { return name_; }

private:
    std::vector<JPSPlusBakedMapBlock> Blocks_;
    int32_t width_;
    int32_t height_;
    void IndexDense(const std::string& map);
    void IndexHashed(const std::string& map);

    // dicBlockIndex. A map of modest size keeps a block index per cell
    // (-1: none) and the few keys that name no cell of the map, sorted;
    // a larger one a hash table (open addressing, -1 empty).
    std::vector<int32_t> cellBlocks_;
    std::vector<std::pair<int32_t, int32_t>> strayKeys_;
    std::vector<int32_t> indexKeys_;
    std::vector<int32_t> indexBlocks_;
    uint32_t indexMask_ = 0;
    std::string name_;
};

}  // namespace PathFindingJPS
