#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Behaviour.h"
#include "worldmap/pathfind/GridCell.h"

namespace Orvel {
class ComponentFields;
}

namespace Lua {
class Table;
}

namespace AStar {
class IPathFind;
class Graph;
class IGraphNeighbors;
}  // namespace AStar

namespace PathFindingJPS {
class JPSPlus;
class JPSPlusBakedMap;
}  // namespace PathFindingJPS

struct WorldMapTileMaskData;

// The world map's grid path finder, on the view's scene object. A* searches
// the walk mask (a cell passes when its byte is at least, or equal to, the
// query's threshold: `value` reduced to its low eight bits), jump-point
// search the baked map. Every path is simplified (points on a straight run
// dropped, then points skipped wherever a straight line between two path
// points crosses only cells that pass the walk mask) and handed back as a
// flat table of cell coordinates: x1, y1, x2, y2, ...
//
// Scene-file fields: "tileMaskData", "tileAreaData" (WorldMapTileMaskData
// assets) and "jpsBakedMapData" (a baked-map asset); each may be absent.
class WorldMapPathFind final : public Orvel::Behaviour {
public:
    static constexpr const char* TypeName = "WorldMapPathFind";

    enum class Query { AtLeast, Equal, JumpPoint };

    WorldMapPathFind();
    ~WorldMapPathFind() override;

    // 2 × the points written into result (x at 2k + 1, y at 2k + 2; entries
    // beyond are left alone), or 0 when there is no path (result untouched).
    // An end outside the walk mask is an error; a start outside answers 0.
    int32_t FindPath(int32_t value, int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                     const Lua::Table& result);
    // As FindPath, a cell passing only when its byte equals the threshold.
    int32_t FindMaskPath(int32_t value, int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                         const Lua::Table& result);
    // Jump-point search over the baked map, simplified on the walk mask; a
    // start or end outside the baked map answers 0, one on a cell without a
    // block is an error.
    int32_t FindPathByJPS(int32_t value, int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                          const Lua::Table& result);
    // For host code: as FindPathByJPS, the points appended to result; always 0.
    int32_t FindPathList(int32_t value, int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                         std::vector<GridCell>& result);
    // The walk-mask byte at index x + y × width, or -1 outside (and without a mask).
    int32_t GetMaskValue(int32_t x, int32_t y) const;
    // The area-map byte under the ground point, or 1 outside or without an area map.
    int32_t GetAreaValue(float worldX, float worldZ) const;

    // Runs a query and both simplifying passes into the working list; answers
    // 2 × its points, 0 when there is no path (the list then keeps the last path).
    int32_t Search(Query query, int32_t value, GridCell start, GridCell end);
    const std::vector<GridCell>& PathList() const { return pathList; }
    // Both simplifying passes over a path, the line tests under the rule.
    void SimplifyPath(std::vector<GridCell>& path, bool equalRule, uint8_t maskValue) const;

    // The line tests of the shortcut pass on the walk mask (false without one).
    bool CheckCrossNoteWalkable(GridCell p1, GridCell p2, uint8_t maskValue) const;
    bool CheckCrossNoteWalkableEqualValue(GridCell p1, GridCell p2, uint8_t maskValue) const;

    void ApplyFields(const Orvel::ComponentFields& fields);
    // Builds the graph and the searchers from the assets.
    void Awake() override;
    void OnDestroy() override;

    std::shared_ptr<const WorldMapTileMaskData> tileMaskData;
    std::shared_ptr<const WorldMapTileMaskData> tileAreaData;
    std::shared_ptr<PathFindingJPS::JPSPlusBakedMap> jpsBakedMapData;

private:
    void SetUpMask(const WorldMapTileMaskData& mask);
    void SetUpBakedMap();
    static void DropStraightRuns(std::vector<GridCell>& path);
    void TakeShortcuts(std::vector<GridCell>& path, bool equalRule, uint8_t maskValue) const;
    bool GetMoveable(int32_t cellX, int32_t cellY, uint8_t maskValue) const;
    bool GetMoveableEqual(int32_t cellX, int32_t cellY, uint8_t maskValue) const;
    int32_t WriteResult(int32_t count, const Lua::Table& result) const;

    std::unique_ptr<AStar::IPathFind> m_PathFind;
    std::unique_ptr<AStar::Graph> m_Graph;
    std::shared_ptr<AStar::IGraphNeighbors> m_graphNeighbors;
    std::vector<GridCell> pathList;
    std::unique_ptr<PathFindingJPS::JPSPlus> jPSPlus;
};
