/*
 * Loads a map of jump distances and finds the block of a position by its key x * 10000 + y.
 * FromDataAsset only fills the blocks; InitMapDicIndex must run before lookups can find anything,
 * and again if the blocks change. It picks one of two indexes: a table with an entry per cell when
 * the grid is small enough for its blocks, otherwise a hash table with open addressing. Both store
 * block numbers, with -1 for none, and both reject two blocks with the same key. FindBlock tells
 * which index is in use by whether the cell table is empty.
 */
#include "worldmap/pathfind/JPSPlusBakedMap.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/DataAsset.h"

namespace PathFindingJPS {

namespace {

// The mask is a power of two less one, so it keeps the low bits as a slot number. The unsigned
// product wraps by definition, which also makes negative keys usable.
uint32_t Slot(int32_t key, uint32_t mask) {
    return (static_cast<uint32_t>(key) * 0x9E3779B1u) & mask;
}

// Undoes the key for messages: 30007 becomes (3, 7).
std::string CellOf(int32_t key) {
    return "(" + std::to_string(key / 10000) + ", " + std::to_string(key % 10000) + ")";
}

}  // namespace

JPSPlusBakedMap::JPSPlusBakedMap(std::vector<JPSPlusBakedMapBlock> blocks, int32_t width,
                                 int32_t height, std::string name)
    : Blocks_(std::move(blocks)), width_(width), height_(height), name_(std::move(name)) {}

std::shared_ptr<JPSPlusBakedMap> JPSPlusBakedMap::FromDataAsset(const Orvel::DataAsset& asset) {
    const Orvel::DataNode root = asset.root();
    const int32_t width = root.GetInt("width");
    const int32_t height = root.GetInt("height");
    std::vector<JPSPlusBakedMapBlock> blocks;
    if (const auto node = root.GetNode("Blocks")) {
        const std::vector<int16_t> distances = node->GetInt16s("JumpDistances");
        const std::vector<int32_t> positions = node->GetInts("positionIndex");
        // The distances are one flat list, eight per block, so block 2 owns values 16 to 23. A
        // length that does not match would make the copy below read past the end or drop values.
        if (distances.size() != positions.size() * 8)
            throw std::invalid_argument(
                node->where() + ": 'JumpDistances' holds " + std::to_string(distances.size()) +
                " values, not 8 for each of the " + std::to_string(positions.size()) + " blocks");
        blocks.resize(positions.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            blocks[i].positionIndex = positions[i];
            for (size_t k = 0; k < 8; ++k) blocks[i].JumpDistances[k] = distances[i * 8 + k];
        }
    }
    return std::make_shared<JPSPlusBakedMap>(std::move(blocks), width, height, asset.GetName());
}

// The limits are checked before the old index is cleared, so a map refused by them keeps its
// earlier index.
void JPSPlusBakedMap::InitMapDicIndex() {
    const std::string map = "JPSPlusBakedMap '" + name_ + "'";
    // From row 10000 on, keys would collide: (0, 10000) and (1, 0) both give 10000.
    if (height_ > kMaxHeight)
        throw std::invalid_argument(map + ": " + std::to_string(height_) +
                                    " rows are too many; the position key x * 10000 + y "
                                    "needs fewer than 10000 rows");
    // The last cell has the largest key, so testing it covers the whole grid. A width of 214749
    // still fits with 3648 rows (key 2147483647) but not with 3649.
    if (width_ > 0 && height_ > 0 &&
        PositionIndex({width_ - 1, height_ - 1}) > std::numeric_limits<int32_t>::max())
        throw std::invalid_argument(map + ": a width of " + std::to_string(width_) +
                                    " makes the position key x * 10000 + y leave 32 bits");
    // Block numbers are stored as int32_t, and this bound also keeps the hash capacity at 2^31 or
    // less; beyond that its doubling would wrap to 0.
    if (Blocks_.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        throw std::invalid_argument(map + ": too many blocks");
    cellBlocks_.clear();
    strayKeys_.clear();
    indexKeys_.clear();
    indexBlocks_.clear();
    const int64_t cells = width_ > 0 && height_ > 0 ? int64_t{width_} * height_ : 0;
    // A cell index costs 4 bytes a cell: worth it while the cells are not
    // many more than the blocks.
    const int64_t affordable =
        std::max<int64_t>(int64_t{1} << 20, 8 * static_cast<int64_t>(Blocks_.size()));
    // Up to 1048576 cells the cell table is used whatever the number of blocks. A grid of 2000 x
    // 2000 needs at least 500000 blocks to get it.
    if (cells > 0 && cells <= affordable)
        IndexDense(map);
    else
        IndexHashed(map);
}

void JPSPlusBakedMap::IndexDense(const std::string& map) {
    cellBlocks_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), -1);
    auto duplicate = [&](int32_t first, size_t second, int32_t key) {
        throw std::invalid_argument(map + ": blocks " + std::to_string(first) + " and " +
                                    std::to_string(second) + " share the position index " +
                                    std::to_string(key) + " " + CellOf(key));
    };
    for (size_t i = 0; i < Blocks_.size(); ++i) {
        const int32_t key = Blocks_[i].positionIndex;
        const int32_t x = key / 10000, y = key % 10000;
        // Keys that name no cell of the grid have no slot in the table, so they are kept aside and
        // remain findable by key.
        if (key < 0 || x >= width_ || y >= height_) {
            strayKeys_.push_back({key, static_cast<int32_t>(i)});
            continue;
        }
        int32_t& slot = cellBlocks_[static_cast<size_t>(x) +
                                    static_cast<size_t>(y) * static_cast<size_t>(width_)];
        if (slot >= 0) duplicate(slot, i, key);
        slot = static_cast<int32_t>(i);
    }
    // Sorting puts equal keys side by side, so comparing neighbours finds every duplicate; among
    // equal keys the lower block number comes first.
    std::sort(strayKeys_.begin(), strayKeys_.end());
    for (size_t i = 1; i < strayKeys_.size(); ++i)
        if (strayKeys_[i].first == strayKeys_[i - 1].first)
            duplicate(strayKeys_[i - 1].second, static_cast<size_t>(strayKeys_[i].second),
                      strayKeys_[i].first);
}

void JPSPlusBakedMap::IndexHashed(const std::string& map) {
    // At least twice as many slots as blocks, so free slots always remain and every probe ends:
    // 100 blocks get 256 slots.
    uint32_t capacity = 16;
    while (capacity < Blocks_.size() * 2) capacity *= 2;
    // Key 0 is a real position, cell (0, 0), so a free slot is recognised by its block number -1
    // and not by its key.
    indexKeys_.assign(capacity, 0);
    indexBlocks_.assign(capacity, -1);
    indexMask_ = capacity - 1;
    for (size_t i = 0; i < Blocks_.size(); ++i) {
        const int32_t key = Blocks_[i].positionIndex;
        uint32_t slot = Slot(key, indexMask_);
        // Probes slot after slot, wrapping at the end. An equal key must lie on this run, so
        // duplicates are caught before the block is stored.
        while (indexBlocks_[slot] >= 0) {
            if (indexKeys_[slot] == key)
                throw std::invalid_argument(map + ": blocks " + std::to_string(indexBlocks_[slot]) +
                                            " and " + std::to_string(i) +
                                            " share the position index " + std::to_string(key) +
                                            " " + CellOf(key));
            slot = (slot + 1) & indexMask_;
        }
        indexKeys_[slot] = key;
        indexBlocks_[slot] = static_cast<int32_t>(i);
    }
}

int32_t JPSPlusBakedMap::FindBlock(int32_t positionIndex) const {
    if (!cellBlocks_.empty()) {
        const int32_t x = positionIndex / 10000, y = positionIndex % 10000;
        if (positionIndex >= 0 && x < width_ && y < height_) return FindCellBlock({x, y});
        // Block numbers start at 0, so a pair with -1 sorts before every entry of the same key and
        // the search lands on that entry if it exists.
        const auto it = std::lower_bound(strayKeys_.begin(), strayKeys_.end(),
                                         std::pair<int32_t, int32_t>{positionIndex, -1});
        return it != strayKeys_.end() && it->first == positionIndex ? it->second : -1;
    }
    // Neither index has been built yet, and the loop below would have no slots to read.
    if (indexBlocks_.empty()) return -1;
    for (uint32_t slot = Slot(positionIndex, indexMask_);; slot = (slot + 1) & indexMask_) {
        const int32_t block = indexBlocks_[slot];
        // Meeting a free slot proves the key absent, and its stored -1 is already the answer to
        // return.
        if (block < 0 || indexKeys_[slot] == positionIndex) return block;
    }
}

}  // namespace PathFindingJPS
