/*
 * Turns an outline font into PNG pages of distance fields and a JSON file that describes them.
 * BuildSdfFont opens the face, picks the characters and draws their glyphs into one table of Glyph
 * records that the later steps share. Layout gives the records their places, WritePages copies
 * their fields into the pages, and the JSON is built from the same records. The table must be
 * complete before Layout takes pointers into it, and the places must be set before the pages or
 * the JSON read them.
 */
#include "SdfFontCommand.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "engine/ImageConversion.h"
#include "engine/Texture2D.h"
#include "engine/text/Utf8CodePoints.h"

namespace Tools {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr uint32_t kEndOfText = 0x03;
constexpr uint32_t kTab = 0x09;
// What the text widgets draw for a character no font has.
constexpr uint32_t kWhiteSquare = 0x25A1;
// Read by the text layout as tabs and line ends; a font rarely maps them.
constexpr uint32_t kControls[] = {kTab, 0x0A, 0x0B, 0x0D};
constexpr int32_t kMinPage = 64;
constexpr int32_t kMaxPage = 1024;
// Texels left empty between glyphs, so sampling one never reads another.
constexpr int32_t kGap = 1;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

// from_chars stops at the first character that is not part of the number, so comparing `at` with
// the end rejects "12px". An empty text or a value too big for int32_t comes back as an error.
int32_t Number(const std::string& option, const std::string& text, int32_t low, int32_t high) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || value < low || value > high)
        Fail(option + " must be a whole number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", not '" + text + "'");
    return value;
}

std::string ReadFile(const fs::path& file, const char* what) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(std::string("cannot read the ") + what + " '" + file.string() + "'");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint32_t> DecodeUtf8(const std::string& text, const fs::path& file) {
    std::vector<uint32_t> out;
    if (!Orvel::DecodeUtf8CodePoints(text, out))
        Fail("the characters file '" + file.string() + "' is not UTF-8");
    return out;
}

// The order of the result becomes the order of the glyph table. The default set has 95 + 96 + 1 =
// 192 entries; a file's characters keep the order of their first appearance, and U+FEFF is dropped
// wherever it stands.
std::vector<uint32_t> WantedCharacters(const SdfFontOptions& options) {
    std::vector<uint32_t> wanted;
    if (options.chars.empty()) {
        for (uint32_t c = 0x20; c <= 0x7E; ++c) wanted.push_back(c);
        for (uint32_t c = 0xA0; c <= 0xFF; ++c) wanted.push_back(c);
        wanted.push_back(kWhiteSquare);
        return wanted;
    }
    std::set<uint32_t> seen;
    for (uint32_t c : DecodeUtf8(ReadFile(options.chars, "characters file"), options.chars))
        if (c != 0x0A && c != 0x0D && c != 0xFEFF && seen.insert(c).second) wanted.push_back(c);
    return wanted;
}

// FT_Done_FreeType also frees the faces still open in the library, so a Face must be destroyed
// before its Library. BuildSdfFont gets this by declaring the library first.
struct Library {
    FT_Library ft = nullptr;
    Library() {
        if (FT_Init_FreeType(&ft)) Fail("FreeType cannot start");
    }
    ~Library() { FT_Done_FreeType(ft); }
};

struct Face {
    FT_Face ft = nullptr;
    ~Face() {
        if (ft) FT_Done_Face(ft);
    }
};

// A bitmapWidth of 0 marks a glyph with nothing to draw: Pack gives it no place, WritePages skips
// it, and the JSON gets zeros for its rectangle.
struct Glyph {
    uint32_t index = 0;
    double width = 0, height = 0, bearingX = 0, bearingY = 0, advance = 0;
    int32_t bitmapWidth = 0, bitmapHeight = 0;  // with the spread around
    std::vector<uint8_t> field;                 // rows top down
    int32_t x = 0, y = 0, page = 0;             // bitmap corner in its page (y up)
};

void OpenFace(const Library& library, const SdfFontOptions& options, Face& face) {
    if (!fs::is_regular_file(options.font))
        Fail("cannot open the font '" + options.font.string() + "': no such file");
    if (FT_New_Face(library.ft, options.font.c_str(), 0, &face.ft))
        Fail("'" + options.font.string() + "' is not a font FreeType can read");
    if (!FT_IS_SCALABLE(face.ft) || face.ft->units_per_EM == 0)
        Fail("'" + options.font.string() + "' has no outlines to draw distance fields from");
    if (FT_Set_Pixel_Sizes(face.ft, 0, static_cast<FT_UInt>(options.size)))
        Fail("'" + options.font.string() + "' cannot be drawn at " + std::to_string(options.size) +
             " pixels");
    // The spread is set on the library's renderer, not on the face. DrawGlyph takes the same
    // number off each bitmap again, so both must use options.spread.
    FT_Int spread = options.spread;
    if (FT_Property_Set(library.ft, "sdf", "spread", &spread))
        Fail("this FreeType has no SDF renderer");
}

// Sizes and bearings are stored without the spread, the bitmap with it. With a spread of 4, a 20 x
// 28 bitmap whose left is -3 and top 24 gives width 12, height 20, bearingX 1 and bearingY 20.
Glyph DrawGlyph(FT_Face face, uint32_t index, int32_t spread) {
    Glyph g;
    g.index = index;
    // Without FT_LOAD_NO_BITMAP a bitmap embedded in the font could be loaded instead of the
    // outline, and the format test below would take it for a blank glyph.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
        Fail("the glyph " + std::to_string(index) + " cannot be loaded");
    FT_GlyphSlot slot = face->glyph;
    // linearHoriAdvance is the unhinted advance in 16.16 fixed point, so 786432 becomes 12.0
    // pixels. It is read before the early return because a space has an advance but no contours.
    g.advance = static_cast<double>(slot->linearHoriAdvance) / 65536.0;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0) return g;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF))
        Fail("FreeType cannot draw the distance field of glyph " + std::to_string(index));
    const FT_Bitmap& bitmap = slot->bitmap;
    g.bitmapWidth = static_cast<int32_t>(bitmap.width);
    g.bitmapHeight = static_cast<int32_t>(bitmap.rows);
    g.width = std::max(0, g.bitmapWidth - 2 * spread);
    g.height = std::max(0, g.bitmapHeight - 2 * spread);
    g.bearingX = slot->bitmap_left + spread;
    g.bearingY = slot->bitmap_top - spread;
    g.field.resize(static_cast<size_t>(g.bitmapWidth) * static_cast<size_t>(g.bitmapHeight));
    // Copied row by row because FreeType's pitch can differ from the width, while the field has no
    // padding.
    for (int32_t row = 0; row < g.bitmapHeight; ++row) {
        const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        std::copy(src, src + g.bitmapWidth,
                  g.field.begin() + static_cast<ptrdiff_t>(row) * g.bitmapWidth);
    }
    return g;
}

// Shelves of glyphs, tallest first; answers the number of pages used.
int32_t Pack(std::vector<Glyph*>& glyphs, int32_t pageSize) {
    // On a 64 page, glyphs of 30 x 20, 30 x 18 and 30 x 10 go to x 0, x 31 and, since the third
    // would end at 92, a new shelf at y = 20 + 1 = 21. Each call overwrites the places of the one
    // before, so Layout can try size after size. Blank glyphs alone still make one page.
    int32_t page = 0, x = 0, y = 0, shelf = 0;
    for (Glyph* g : glyphs) {
        if (g->bitmapWidth == 0) continue;
        if (g->bitmapWidth > pageSize || g->bitmapHeight > pageSize) return -1;
        if (x + g->bitmapWidth > pageSize) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        if (y + g->bitmapHeight > pageSize) {
            ++page;
            x = y = shelf = 0;
        }
        g->x = x;
        g->y = y;
        g->page = page;
        x += g->bitmapWidth + kGap;
        shelf = std::max(shelf, g->bitmapHeight);
    }
    return page + 1;
}

// The smallest square page holding every glyph, else as many big pages as needed.
std::pair<int32_t, int32_t> Layout(std::vector<Glyph>& table) {
    // The pointers lead into the table, so Pack's places land in the records while the table keeps
    // its own order. The stable sort leaves glyphs of equal height in table order.
    std::vector<Glyph*> order;
    for (Glyph& g : table) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) {
        return a->bitmapHeight > b->bitmapHeight;
    });
    // Sizes 64 to 512 count only if one page is enough; a -1 for a glyph too large for the page
    // just moves on to the next size. At 1024 there is no next size, so -1 becomes an error.
    for (int32_t size = kMinPage; size < kMaxPage; size *= 2)
        if (Pack(order, size) == 1) return {size, 1};
    const int32_t pages = Pack(order, kMaxPage);
    if (pages < 0) Fail("a glyph is larger than a page");
    return {kMaxPage, pages};
}

void WritePages(const std::vector<Glyph>& table, int32_t pageSize, int32_t pages,
                const SdfFontOptions& options, json& names) {
    for (int32_t p = 0; p < pages; ++p) {
        Orvel::Texture2D* texture = Orvel::Texture2D::Create(pageSize, pageSize);
        std::vector<Orvel::Color32> pixels(static_cast<size_t>(pageSize) * pageSize,
                                           Orvel::Color32{255, 255, 255, 0});
        for (const Glyph& g : table) {
            if (g.page != p || g.bitmapWidth == 0) continue;
            for (int32_t row = 0; row < g.bitmapHeight; ++row)
                for (int32_t col = 0; col < g.bitmapWidth; ++col) {
                    // Field rows run downwards: with g.y = 10 and a height of 20, row 0 lands on
                    // ty 29 and row 19 on ty 10.
                    const int32_t ty = g.y + g.bitmapHeight - 1 - row;  // pages grow upwards
                    pixels[static_cast<size_t>(ty) * pageSize + g.x + col].a =
                        g.field[static_cast<size_t>(row) * g.bitmapWidth + col];
                }
        }
        texture->SetPixels(pixels);
        const std::vector<uint8_t> png = Orvel::ImageConversion::EncodeToPNG(*texture);
        Orvel::Object::DestroyImmediate(texture);
        const std::string name =
            options.out.filename().string() + ".page" + std::to_string(p) + ".png";
        std::ofstream out(options.out.parent_path() / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
        if (!out.flush())
            Fail("cannot write the atlas page '" + (options.out.parent_path() / name).string() +
                 "'");
        names.push_back(name);
    }
}

// Font units become pixels through px / units_per_EM: an ascender of 1900 in an em of 2048 at 64
// pixels gives 59.375. lineOf replaces the face's glyph slot, which does no harm because DrawGlyph
// has copied what it needs.
json FaceJson(FT_Face face, double px, double spaceAdvance) {
    const double scale = px / face->units_per_EM;
    auto lineOf = [&](uint32_t c) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE)) return 0.0;
        return static_cast<double>(face->glyph->metrics.horiBearingY) * scale;
    };
    double capLine = lineOf('H');
    double meanLine = lineOf('x');
    // The tops of H and x are the fallback. FreeType marks an absent OS/2 table with version
    // 0xFFFF, and the two heights exist from version 2 on.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->version >= 2) {
        if (os2->sCapHeight > 0) capLine = os2->sCapHeight * scale;
        if (os2->sxHeight > 0) meanLine = os2->sxHeight * scale;
    }
    return {{"familyName", face->family_name ? face->family_name : ""},
            {"styleName", face->style_name ? face->style_name : ""},
            {"pointSize", px},
            {"scale", 1},
            {"lineHeight", face->height * scale},
            {"ascentLine", face->ascender * scale},
            {"capLine", capLine},
            {"meanLine", meanLine},
            {"baseline", 0},
            {"descentLine", face->descender * scale},
            {"underlineOffset", face->underline_position * scale},
            {"underlineThickness", face->underline_thickness * scale},
            {"tabWidth", spaceAdvance},
            {"unitsPerEm", face->units_per_EM}};
}

// Asks for every ordered pair of glyphs, so the work grows with the square of the table: 192
// glyphs mean about 36,900 queries. Without a kerning table `count` stays as the caller set it.
json Kerning(FT_Face face, const std::vector<Glyph>& table, double px, size_t& count) {
    json pairs = json::array();
    if (!FT_HAS_KERNING(face)) return pairs;
    const double scale = px / face->units_per_EM;
    const auto own = static_cast<uint32_t>(face->num_glyphs);  // the added empty glyph is not
    for (const Glyph& a : table)
        for (const Glyph& b : table) {
            if (a.index >= own || b.index >= own) continue;
            FT_Vector delta{};
            if (FT_Get_Kerning(face, a.index, b.index, FT_KERNING_UNSCALED, &delta) || delta.x == 0)
                continue;
            pairs.push_back({a.index, b.index, 0, 0, delta.x * scale, 0, 0, 0, 0, 0, 0});
        }
    count = pairs.size();
    return pairs;
}

}  // namespace

SdfFontOptions ParseSdfFontArgs(const std::vector<std::string>& args) {
    if (args.size() < 2) Fail("needs FONT OUT --size N --spread S [--chars FILE]");
    SdfFontOptions options;
    options.font = args[0];
    options.out = args[1];
    for (size_t i = 2; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (option != "--size" && option != "--spread" && option != "--chars")
            Fail("unknown option '" + option + "'");
        if (i + 1 >= args.size()) Fail(option + " needs a value");
        const std::string& value = args[i + 1];
        if (option == "--size") options.size = Number(option, value, kSdfMinSize, kSdfMaxSize);
        if (option == "--spread")
            options.spread = Number(option, value, kSdfMinSpread, kSdfMaxSpread);
        if (option == "--chars") options.chars = value;
    }
    // 0 can stand for "not given" because the smallest accepted values are 4 and 2.
    if (options.size == 0) Fail("--size N is required");
    if (options.spread == 0) Fail("--spread S is required");
    return options;
}

SdfFontReport BuildSdfFont(const SdfFontOptions& options) {
    Library library;
    Face face;
    OpenFace(library, options, face);
    const std::vector<uint32_t> wanted = WantedCharacters(options);
    SdfFontReport report;

    // Code point -> glyph index; the glyphs drawn once each.
    std::map<uint32_t, uint32_t> characters;
    // Maps a glyph index to its position in the table, which stays right when the vector grows.
    // Characters that share a glyph find it here, and it is drawn once.
    std::map<uint32_t, size_t> glyphAt;
    std::vector<Glyph> table;
    auto addGlyph = [&](uint32_t index) {
        if (glyphAt.count(index)) return;
        glyphAt[index] = table.size();
        table.push_back(DrawGlyph(face.ft, index, options.spread));
    };
    for (uint32_t c : wanted) {
        const FT_UInt index = FT_Get_Char_Index(face.ft, c);
        if (index == 0 || c == kEndOfText) {
            report.missing += c != kEndOfText;
            continue;
        }
        characters[c] = index;
        addGlyph(index);
    }
    // Tested before the characters below are added, since with U+0003 the map could no longer be
    // empty.
    if (characters.empty())
        Fail("'" + options.font.string() + "' has none of the characters asked for");

    // One empty glyph past the font's own for the characters we add.
    const auto empty = static_cast<uint32_t>(face.ft->num_glyphs);
    if (empty > 0xFFFF) Fail("'" + options.font.string() + "' has too many glyphs");
    // Entered by hand and not through addGlyph, because FreeType has no glyph with this index to
    // load.
    glyphAt[empty] = table.size();
    Glyph blank;
    blank.index = empty;
    table.push_back(blank);
    characters[kEndOfText] = empty;
    // A space is always there: tabs are drawn with it and tab stops measured by it.
    const FT_UInt space = FT_Get_Char_Index(face.ft, ' ');
    if (space) {
        characters[' '] = space;
        addGlyph(space);
    }
    // A character already mapped keeps its glyph, and next comes the font's own mapping. Failing
    // both, a tab borrows the space's glyph and the others get the blank one, whose advance is 0.
    for (uint32_t c : kControls) {
        if (characters.count(c)) continue;
        if (const FT_UInt own = FT_Get_Char_Index(face.ft, c)) {
            characters[c] = own;
            addGlyph(own);
        } else {
            characters[c] = c == kTab && space ? space : empty;
        }
    }
    const double spaceAdvance = space ? table[glyphAt[space]].advance : options.size / 4.0;
    const double px = options.size;

    const auto [pageSize, pages] = Layout(table);
    json pageNames = json::array();
    if (!options.out.parent_path().empty()) fs::create_directories(options.out.parent_path());
    WritePages(table, pageSize, pages, options, pageNames);

    json glyphs = json::array();
    // The rectangle leaves out the spread: with a spread of 4, a bitmap packed at x 31 is listed
    // at 35, and atlasPadding tells how far the field reaches beyond it.
    for (const Glyph& g : table)
        glyphs.push_back({g.index, g.width, g.height, g.bearingX, g.bearingY, g.advance,
                          g.bitmapWidth ? g.x + options.spread : 0,
                          g.bitmapWidth ? g.y + options.spread : 0, g.width, g.height, g.page, 1});
    json chars = json::array();
    for (const auto& [unicode, index] : characters) chars.push_back({unicode, index, 1});

    json root = {{"faceInfo", FaceJson(face.ft, px, spaceAdvance)},
                 {"atlasWidth", pageSize},
                 {"atlasHeight", pageSize},
                 {"atlasPadding", options.spread},
                 {"tabSize", 10},
                 {"atlasPages", pageNames},
                 {"glyphs", glyphs},
                 {"characters", chars},
                 {"kerning", Kerning(face.ft, table, px, report.kerningPairs)}};
    // Written after the pages, so a page that fails leaves no new font file naming it.
    std::ofstream out(options.out, std::ios::binary | std::ios::trunc);
    out << root.dump();
    if (!out.flush()) Fail("cannot write '" + options.out.string() + "'");

    report.characters = characters.size();
    report.pages = static_cast<size_t>(pages);
    report.pageSize = pageSize;
    return report;
}

int RunSdfFontCommand(const std::vector<std::string>& args) {
    const SdfFontOptions options = ParseSdfFontArgs(args);
    const SdfFontReport report = BuildSdfFont(options);
    std::printf(
        "sdffont: %zu characters (%zu not in the font), %zu kerning pairs, %zu pages of %d x %d "
        "written to %s\n",
        report.characters, report.missing, report.kerningPairs, report.pages, report.pageSize,
        report.pageSize, options.out.c_str());
    return 0;
}

}  // namespace Tools
