#pragma once
// `hosttool sdffont FONT OUT --size N --spread S [--chars FILE]`: an SDF font
// asset (engine/text/SdfAssetFile.h) from a TrueType or OpenType file, drawn
// with FreeType's own SDF renderer.
//
// FONT is rendered at N pixels per em; every glyph's signed distance field
// reaches S texels beyond its outline. The characters are those of FILE
// (UTF-8; every code point once, line ends ignored) or, without it, printable
// ASCII, Latin-1 and U+25A1 (drawn for missing characters); those the font
// lacks are left out. The end-of-text
// character U+0003 is always added as an empty character, the space when the
// font has one, and tab, line feed, vertical tab and carriage return (empty)
// when the font has none (the text
// layout reads them as tabs and line ends). Glyphs are shelf-packed into
// square PNG pages (the smallest power of two from 64 to 1024 holding them all,
// else as many 1024 pages as needed); kerning pairs come from the font's
// kerning table. Written: OUT (the font, JSON) and OUT.page<i>.png beside it;
// name OUT "<name>.sdffont" for `hosttool bundles`.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Tools {

struct SdfFontOptions {
    std::filesystem::path font;
    std::filesystem::path out;
    int32_t size = 0;
    int32_t spread = 0;
    std::filesystem::path chars;  // empty: the default set
};

struct SdfFontReport {
    size_t characters = 0;  // U+0003 and the added control characters included
    size_t missing = 0;     // asked for but not in the font
    size_t kerningPairs = 0;
    size_t pages = 0;
    int32_t pageSize = 0;
};

// Size and spread limits: FreeType draws distance fields 2 to 32 texels wide.
inline constexpr int32_t kSdfMinSize = 4;
inline constexpr int32_t kSdfMaxSize = 256;
inline constexpr int32_t kSdfMinSpread = 2;
inline constexpr int32_t kSdfMaxSpread = 32;

// args = {FONT, OUT, options...}. Throws std::runtime_error with a readable
// message for a missing argument, an unknown option or a bad number.
SdfFontOptions ParseSdfFontArgs(const std::vector<std::string>& args);

// Throws std::runtime_error with a readable message (no such file, not a font
// FreeType can read, a characters file that is not UTF-8 or names nothing the
// font has, a page that cannot be written).
SdfFontReport BuildSdfFont(const SdfFontOptions& options);

// The subcommand; prints a one-line report.
int RunSdfFontCommand(const std::vector<std::string>& args);

}  // namespace Tools
