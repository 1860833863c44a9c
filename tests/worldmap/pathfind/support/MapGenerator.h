/*
 * Builds test maps and query lists from a seed. Each generator fills a whole grid with one
 * character and then edits it with draws from its own std::mt19937, so with one standard library
 * the same arguments give the same result; adding, removing or reordering a draw changes the map
 * behind a seed. Generate picks a generator by kind, Queries draws from the passable cells of a
 * finished map, and QueryGroups cuts the flat list from Queries into groups.
 */
#pragma once
// Seeded maps in the grid benchmark format: random obstacles, rooms joined
// by doors, mazes and open fields, and seeded queries between passable cells.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "worldmap/pathfind/support/GridMapFormat.h"

namespace GridBench {

enum class MapKind { RandomObstacles, Rooms, Maze, OpenField };

inline const char* KindName(MapKind kind) {
    switch (kind) {
        case MapKind::RandomObstacles:
            return "random";
        case MapKind::Rooms:
            return "rooms";
        case MapKind::Maze:
            return "maze";
        case MapKind::OpenField:
            return "open";
    }
    return "?";
}

// Obstacles as scattered cells, 10 to 40 % of the map (the seed picks).
inline GridMap RandomObstacles(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    // The first draw sets the density and the following ones decide the cells, one draw per cell
    // in row order.
    const double share = std::uniform_real_distribution<double>(0.10, 0.40)(random);
    std::bernoulli_distribution blocked(share);
    GridMap map{width, height, std::string(static_cast<size_t>(width) * height, '.')};
    for (char& c : map.cells)
        if (blocked(random)) c = '@';
    return map;
}

// Rooms of 8 to 32 cells a side, walls between them, a door or two in every wall.
inline GridMap Rooms(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> side(8, 32);
    GridMap map{width, height, std::string(static_cast<size_t>(width) * height, '.')};
    std::vector<int32_t> columns, rows;
    // A first draw of 8 puts a wall at x = 8; a further draw of 10 puts the next at x = 18, with 9
    // open cells between. Stopping before width - 1 keeps walls off the last column, so a map up
    // to 9 wide gets no column wall.
    for (int32_t x = side(random); x < width - 1; x += side(random)) columns.push_back(x);
    for (int32_t y = side(random); y < height - 1; y += side(random)) rows.push_back(y);
    for (int32_t x : columns)
        for (int32_t y = 0; y < height; ++y) map.At(x, y) = '@';
    // Row walls overwrite the column walls where they cross; both characters are blocked, so the
    // crossing stays shut.
    for (int32_t y : rows)
        for (int32_t x = 0; x < width; ++x) map.At(x, y) = 'W';
    // Doors: every wall segment between two crossings gets one or two gaps.
    auto doors = [&](std::vector<int32_t> cuts, int32_t length, auto open) {
        // The list is taken by value because the map edges are added to it as if they were walls.
        // With cuts 10 and 25 and a length of 40, the segments are 0 to 9, 11 to 24 and 26 to 39.
        cuts.insert(cuts.begin(), -1);
        cuts.push_back(length);
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const int32_t from = cuts[i] + 1, to = cuts[i + 1] - 1;
            // A segment of one or two cells gets no door. Walls stand at least 8 apart, so this
            // can only be the last segment.
            if (to - from < 2) continue;
            const int count = std::uniform_int_distribution<int>(1, 2)(random);
            for (int k = 0; k < count; ++k) {
                // A door is two cells wide. Drawing up to to - 1 keeps its second cell inside the
                // segment, so a crossing is never opened. Two doors may overlap or coincide.
                const int32_t at = std::uniform_int_distribution<int32_t>(from, to - 1)(random);
                open(at);
                open(at + 1);
            }
        }
    };
    // A column wall is cut by the row walls that cross it, and the other way round, so each call
    // passes the other direction's list.
    for (int32_t x : columns) doors(rows, height, [&](int32_t y) { map.At(x, y) = '.'; });
    for (int32_t y : rows) doors(columns, width, [&](int32_t x) { map.At(x, y) = '.'; });
    return map;
}

// A perfect maze with corridors 1 to 3 cells wide (iterative back-tracking).
inline GridMap Maze(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    const int32_t corridor = std::uniform_int_distribution<int32_t>(1, 3)(random);
    const int32_t pitch = corridor + 1;
    GridMap map{width, height, std::string(static_cast<size_t>(width) * height, '@')};
    // Counts the rooms that fit beside the outer wall. With width 21 and corridor 2 the pitch is 3
    // and cw is 20 / 3 = 6; the last room covers x = 16 and 17, and the rest stays blocked.
    const int32_t cw = (width - 1) / pitch, ch = (height - 1) / pitch;
    // A map too small for one room comes back fully blocked, and Queries then returns an empty
    // list for it.
    if (cw < 1 || ch < 1) return map;
    auto carve = [&](int32_t x0, int32_t y0, int32_t w, int32_t h) {
        for (int32_t y = y0; y < y0 + h && y < height; ++y)
            for (int32_t x = x0; x < x0 + w && x < width; ++x) map.At(x, y) = '.';
    };
    std::vector<bool> seen(static_cast<size_t>(cw) * ch, false);
    std::vector<std::pair<int32_t, int32_t>> stack{{0, 0}};
    seen[0] = true;
    carve(1, 1, corridor, corridor);
    const int32_t dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    while (!stack.empty()) {
        // The position is copied out of the stack, so the push at the end of the loop cannot
        // invalidate it.
        const auto [cx, cy] = stack.back();
        int32_t options[4], n = 0;
        for (int32_t d = 0; d < 4; ++d) {
            const int32_t nx = cx + dx[d], ny = cy + dy[d];
            if (nx >= 0 && nx < cw && ny >= 0 && ny < ch &&
                !seen[static_cast<size_t>(ny) * cw + nx])
                options[n++] = d;
        }
        // A dead end: step back to the previous room and try its remaining neighbours. The search
        // ends once the first room is popped too.
        if (n == 0) {
            stack.pop_back();
            continue;
        }
        const int32_t d = options[std::uniform_int_distribution<int32_t>(0, n - 1)(random)];
        const int32_t nx = cx + dx[d], ny = cy + dy[d];
        // Marking the room before it is pushed means it is entered once only, which leaves exactly
        // one route between two rooms.
        seen[static_cast<size_t>(ny) * cw + nx] = true;
        // The room of the next cell and the wall between the two.
        carve(1 + nx * pitch, 1 + ny * pitch, corridor, corridor);
        // The smaller index gives the same wall cell whichever way the step goes. With corridor 2,
        // a step between rooms 0 and 1 along x opens x = 1 + 0 + 2 = 3 for y = 1 and 2.
        carve(1 + std::min(cx, nx) * pitch + (dx[d] ? corridor : 0),
              1 + std::min(cy, ny) * pitch + (dy[d] ? corridor : 0), dx[d] ? 1 : corridor,
              dy[d] ? 1 : corridor);
        stack.push_back({nx, ny});
    }
    return map;
}

// Open ground with a few lakes and forests (blobs) and little else.
inline GridMap OpenField(int32_t width, int32_t height, uint32_t seed) {
    std::mt19937 random(seed);
    GridMap map{width, height, std::string(static_cast<size_t>(width) * height, '.')};
    // One blob per 6000 cells, and at least one: 300 by 300 gives 15, while 100 by 50 would round
    // down to 0.
    const int blobs = std::max(1, width * height / 6000);
    for (int b = 0; b < blobs; ++b) {
        const int32_t cx = std::uniform_int_distribution<int32_t>(0, width - 1)(random);
        const int32_t cy = std::uniform_int_distribution<int32_t>(0, height - 1)(random);
        const int32_t r = std::uniform_int_distribution<int32_t>(2, 12)(random);
        const char c = b % 2 ? 'T' : 'W';
        // The square around the centre is clipped to the map, then the distance test rounds it
        // into a disc. A later blob overwrites an earlier one where they overlap.
        for (int32_t y = std::max(0, cy - r); y <= std::min(height - 1, cy + r); ++y)
            for (int32_t x = std::max(0, cx - r); x <= std::min(width - 1, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) map.At(x, y) = c;
    }
    return map;
}

inline GridMap Generate(MapKind kind, int32_t width, int32_t height, uint32_t seed) {
    switch (kind) {
        case MapKind::RandomObstacles:
            return RandomObstacles(width, height, seed);
        case MapKind::Rooms:
            return Rooms(width, height, seed);
        case MapKind::Maze:
            return Maze(width, height, seed);
        case MapKind::OpenField:
            return OpenField(width, height, seed);
    }
    // Reached only for a value outside the enumeration; the result is a map of size 0 by 0.
    return {};
}

// Seeded pairs of passable cells (not necessarily connected).
inline std::vector<std::pair<GridCell, GridCell>> Queries(const GridMap& map, int count,
                                                          uint32_t seed) {
    std::vector<GridCell> free;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
            if (map.Passable(x, y)) free.push_back({x, y});
    std::vector<std::pair<GridCell, GridCell>> queries;
    // Must come before the distribution is built, because free.size() - 1 would wrap around on an
    // empty list.
    if (free.empty()) return queries;
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, free.size() - 1);
    // Both cells are drawn independently, so a query may start and end on the same cell.
    for (int i = 0; i < count; ++i) queries.push_back({free[pick(random)], free[pick(random)]});
    return queries;
}

// Seeded queries in groups: `ends` passable cells, each with `starts`
// passable cells to come from, so that one oracle search serves a group.
inline std::vector<std::pair<GridCell, std::vector<GridCell>>> QueryGroups(const GridMap& map,
                                                                           int ends, int starts,
                                                                           uint32_t seed) {
    std::vector<std::pair<GridCell, std::vector<GridCell>>> groups;
    // Each group takes starts + 1 pairs in a row: the second cell of the first pair is the end,
    // and the first cells of the others are the starts. With 3 starts, group 1 uses pairs 4 to 7:
    // its end is from pair 4 and its starts from pairs 5, 6 and 7.
    const auto pairs = Queries(map, ends * (starts + 1), seed);
    for (int e = 0; e < ends && !pairs.empty(); ++e) {
        std::vector<GridCell> from;
        for (int s = 0; s < starts; ++s)
            from.push_back(pairs[static_cast<size_t>(e * (starts + 1) + s + 1)].first);
        groups.push_back({pairs[static_cast<size_t>(e * (starts + 1))].second, from});
    }
    return groups;
}

}  // namespace GridBench
