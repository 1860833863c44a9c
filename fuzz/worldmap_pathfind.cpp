// Builds a walk mask, an area map and a baked jump-distance map from the
// input (short arrays, duplicate and missing blocks, jumps off the map, huge
// and negative sizes) and runs queries of every kind on the path finder.
// Each query must end in an answer or one of the path finder's own errors:
// an end outside the walk mask, a cell without a block, an area lookup past
// a short array. The walk mask stays small so that every search is quick.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "worldmap/pathfind/ArgumentError.h"
#include "worldmap/pathfind/JPSPlus.h"
#include "worldmap/pathfind/JPSPlusBakedMap.h"
#include "worldmap/pathfind/WorldMapPathFind.h"
#include "worldmap/pathfind/WorldMapTileMaskData.h"

using namespace Orvel;

namespace {

// Reads the input front to back; past its end every read answers 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    int16_t I16() { return static_cast<int16_t>(U8() | (U8() << 8)); }
    int32_t I32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{U8()} << (8 * i);
        return static_cast<int32_t>(v);
    }
    // Mostly small numbers around the maps, sometimes anything.
    int32_t Coordinate() {
        const uint8_t form = U8();
        if (form < 200) return static_cast<int32_t>(form % 80) - 8;
        if (form < 230) return I16();
        return I32();
    }
    float Float() {
        const uint8_t form = U8();
        if (form < 200) return static_cast<float>(static_cast<int32_t>(form) - 20) * 0.75f;
        const int32_t bits = I32();
        float f;
        static_assert(sizeof f == sizeof bits);
        __builtin_memcpy(&f, &bits, sizeof f);
        return f;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Sizes up to 48 x 48, or now and then one of the sizes the set-up refuses.
int32_t Size(Bytes& in) {
    const uint8_t form = in.U8();
    if (form < 240) return static_cast<int32_t>(form % 52) - 3;
    const int32_t odd[] = {0,     -1,   65536,  46341,  2147483647, -2147483647 - 1,
                           10000, 9999, 214748, 214749, 100000,     1,
                           2,     3,    4,      5};
    return odd[form - 240];
}

std::shared_ptr<WorldMapTileMaskData> Mask(Bytes& in, bool walk) {
    auto mask = std::make_shared<WorldMapTileMaskData>();
    mask->name = "fuzz";
    mask->width = Size(in);
    mask->height = Size(in);
    mask->cellSize = in.Float();
    // The walk mask becomes a grid: keep it small, unless its size is one the
    // set-up refuses. The area map is only looked up, at any size.
    const int64_t cells = int64_t{mask->width} * mask->height;
    if (walk && cells > 4096 && cells <= 2147483647) {
        mask->width = 1 + (mask->width & 63);
        mask->height = 1 + (mask->height & 63);
    }
    const size_t bytes = in.U8() % 2 ? 0 : static_cast<size_t>(in.U8()) * 16;
    for (size_t i = 0; i < bytes && !in.empty(); ++i) mask->maskArray.push_back(in.U8());
    return mask;
}

std::shared_ptr<PathFindingJPS::JPSPlusBakedMap> Baked(Bytes& in) {
    const int32_t width = Size(in), height = Size(in);
    std::vector<PathFindingJPS::JPSPlusBakedMapBlock> blocks;
    const size_t count = in.U8() * 2u;
    const int32_t w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    for (size_t i = 0; i < count && !in.empty(); ++i) {
        PathFindingJPS::JPSPlusBakedMapBlock block;
        for (int16_t& d : block.JumpDistances) {
            const uint8_t form = in.U8();
            d = form < 240 ? static_cast<int16_t>(static_cast<int32_t>(form % 24) - 12) : in.I16();
        }
        const uint8_t form = in.U8();
        if (form < 220) {
            // A cell of the map, so that searches get somewhere.
            const int32_t x = static_cast<int32_t>(i % static_cast<size_t>(w > 48 ? 48 : w));
            const int32_t y = static_cast<int32_t>((i / static_cast<size_t>(w > 48 ? 48 : w)) %
                                                   static_cast<size_t>(h > 48 ? 48 : h));
            block.positionIndex = x * 10000 + y;
        } else {
            block.positionIndex = in.I32();
        }
        blocks.push_back(block);
    }
    return std::make_shared<PathFindingJPS::JPSPlusBakedMap>(std::move(blocks), width, height,
                                                             "fuzz");
}

void Query(WorldMapPathFind& finder, Bytes& in) {
    const uint8_t kind = in.U8() % 6;
    const int32_t value = in.U8() < 230 ? in.U8() % 4 : in.I32();
    const GridCell start{in.Coordinate(), in.Coordinate()};
    const GridCell end{in.Coordinate(), in.Coordinate()};
    try {
        switch (kind) {
            case 0:
                finder.Search(WorldMapPathFind::Query::AtLeast, value, start, end);
                break;
            case 1:
                finder.Search(WorldMapPathFind::Query::Equal, value, start, end);
                break;
            case 2:
                finder.Search(WorldMapPathFind::Query::JumpPoint, value, start, end);
                break;
            case 3: {
                std::vector<GridCell> list(in.U8() % 3);
                finder.FindPathList(value, start.x, start.y, end.x, end.y, list);
                break;
            }
            case 4:
                (void)finder.GetMaskValue(start.x, start.y);
                break;
            case 5:
                (void)finder.GetAreaValue(in.Float(), in.Float());
                break;
        }
    } catch (const AStar::ArgumentError&) {
        // An end outside the walk mask.
    } catch (const PathFindingJPS::MissingBlockError&) {
        // A start, goal or successor without a block.
    } catch (const std::out_of_range&) {
        // An area lookup past a short area map.
        if (kind != 5) throw;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Debug::SetOutputEnabled(false);
    Engine::Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    GameObject* object = GameObject::Create("WorldMap");
    object->SetActive(false);
    auto* finder = object->AddComponent<WorldMapPathFind>();
    const uint8_t parts = in.U8();
    if (parts & 1) finder->tileMaskData = Mask(in, true);
    if (parts & 2) finder->tileAreaData = Mask(in, false);
    if (parts & 4) finder->jpsBakedMapData = Baked(in);
    // A refused asset is logged by the engine and leaves its part unbuilt.
    object->SetActive(true);
    for (int i = 0; i < 64 && !in.empty(); ++i) Query(*finder, in);
    Object::DestroyImmediate(object);
    Engine::Reset();
    return 0;
}
