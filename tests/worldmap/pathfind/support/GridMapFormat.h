/*
 * Parses and prints maps and query lists as text, and answers cell lookups on a parsed map. The
 * two readers throw std::runtime_error at the first malformed part, while the two writers print
 * the same layout and check nothing. A map keeps its cells in one flat string, and At, Mask and
 * the map writer all place cell (x, y) at y * width + x, so cells must hold width * height
 * characters.
 */
#pragma once
// The common grid benchmark format, for tests and benchmarks (maps made by
// the generator, or public maps dropped in as local files):
//   ".map":  "type octile", "height H", "width W", "map", then H rows of W
//            cells; '.', 'G' and 'S' are passable, '@', 'O', 'T' and 'W' blocked.
//   ".scen": "version 1", then one query per line:
//            bucket map width height startX startY goalX goalY optimalLength
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "worldmap/pathfind/GridCell.h"

namespace GridBench {

struct GridMap {
    int32_t width = 0;
    int32_t height = 0;
    std::string cells;  // row by row, one character per cell

    // There is no bounds check, so the caller must know that (x, y) is inside. In a map 5 wide,
    // (2, 3) is character 3 * 5 + 2 = 17.
    char At(int32_t x, int32_t y) const {
        return cells[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    char& At(int32_t x, int32_t y) {
        return cells[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    // Cells off the map count as blocked, so callers can probe neighbours over the edge without a
    // check of their own.
    bool Passable(int32_t x, int32_t y) const {
        if (!Inside(x, y)) return false;
        const char c = At(x, y);
        return c == '.' || c == 'G' || c == 'S';
    }
    // The walk mask of the map: 1 passable, 0 blocked.
    std::vector<uint8_t> Mask() const {
        std::vector<uint8_t> mask(cells.size());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    Passable(x, y) ? 1 : 0;
        return mask;
    }
};

struct Scenario {
    int32_t bucket = 0;
    std::string map;
    int32_t width = 0, height = 0;
    GridCell start, goal;
    double optimal = 0;
};

inline bool IsCellChar(char c) {
    return c == '.' || c == 'G' || c == 'S' || c == '@' || c == 'O' || c == 'T' || c == 'W';
}

inline GridMap ReadMap(std::istream& in) {
    auto fail = [](const std::string& what) { throw std::runtime_error(".map: " + what); };
    std::string word, value;
    GridMap map;
    if (!(in >> word >> value) || word != "type" || value != "octile") fail("no 'type octile'");
    // The two size lines may come in either order. The same word twice passes this loop but leaves
    // the other size at 0, which the check after it rejects.
    for (int i = 0; i < 2; ++i) {
        int64_t n = 0;
        if (!(in >> word >> n)) fail("no height and width");
        // The range is checked on the 64-bit value, so the casts to int32_t below lose nothing.
        if (n < 1 || n > 100000) fail(word + " out of range");
        if (word == "height")
            map.height = static_cast<int32_t>(n);
        else if (word == "width")
            map.width = static_cast<int32_t>(n);
        else
            fail("unexpected '" + word + "'");
    }
    if (!map.width || !map.height) fail("height and width are both needed");
    if (!(in >> word) || word != "map") fail("no 'map' line");
    map.cells.reserve(static_cast<size_t>(map.width) * static_cast<size_t>(map.height));
    std::string row;
    for (int32_t y = 0; y < map.height; ++y) {
        // Reading with >> skips white space, so blank lines and carriage returns between rows do
        // no harm; a row with a space inside comes out too short and fails.
        if (!(in >> row) || row.size() != static_cast<size_t>(map.width))
            fail("row " + std::to_string(y) + " is missing or not " + std::to_string(map.width) +
                 " cells");
        for (char c : row)
            if (!IsCellChar(c)) fail(std::string("unknown cell '") + c + "'");
        map.cells += row;
    }
    return map;
}

inline void WriteMap(std::ostream& out, const GridMap& map) {
    out << "type octile\nheight " << map.height << "\nwidth " << map.width << "\nmap\n";
    for (int32_t y = 0; y < map.height; ++y)
        out.write(map.cells.data() + static_cast<size_t>(y) * static_cast<size_t>(map.width),
                  map.width)
            << '\n';
}

inline std::vector<Scenario> ReadScen(std::istream& in) {
    std::string line;
    // Only the start of the line is compared, so "version 1.0" or a trailing carriage return
    // passes too.
    if (!std::getline(in, line) || line.rfind("version 1", 0) != 0)
        throw std::runtime_error(".scen: no 'version 1'");
    std::vector<Scenario> queries;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream fields(line);
        Scenario s;
        // The map name ends at the next white space, so it must not contain any. Text after the
        // ninth field is ignored.
        if (!(fields >> s.bucket >> s.map >> s.width >> s.height >> s.start.x >> s.start.y >>
              s.goal.x >> s.goal.y >> s.optimal))
            throw std::runtime_error(".scen: bad line '" + line + "'");
        queries.push_back(s);
    }
    return queries;
}

inline void WriteScen(std::ostream& out, const std::vector<Scenario>& queries) {
    out << "version 1\n";
    // With std::fixed this means eight decimals: a length of √2 is written as 1.41421356. The
    // notation is put back after each line, but the precision stays set on the caller's stream.
    out.precision(8);
    for (const Scenario& s : queries)
        out << s.bucket << '\t' << s.map << '\t' << s.width << '\t' << s.height << '\t' << s.start.x
            << '\t' << s.start.y << '\t' << s.goal.x << '\t' << s.goal.y << '\t' << std::fixed
            << s.optimal << std::defaultfloat << '\n';
}

}  // namespace GridBench
