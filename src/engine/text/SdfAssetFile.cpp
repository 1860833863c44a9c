/*
 * Builds font assets and text settings from JSON entries and their PNG atlas pages, all fetched
 * through the caller's read function. Reader checks the members, Loader turns a font entry and its
 * fallbacks into objects, and ReadFont and ReadSettings are the ways in. A font is read in a fixed
 * order, because glyphs are checked against the atlas size and pages, and characters against the
 * glyphs. Wrong content throws std::invalid_argument naming the entry. Objects are added to the
 * caller's made list as they are created, so the caller can still reach them after a throw.
 */
#include "engine/text/SdfAssetFile.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_set>

#include "engine/ImageConversion.h"
#include "engine/JsonValue.h"
#include "engine/Material.h"
#include "engine/Texture2D.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfMaterials.h"
#include "engine/text/SdfSettings.h"
#include "engine/text/Utf8CodePoints.h"

namespace Orvel {
namespace {

using nlohmann::json;

// The files nest three levels; anything much deeper is not one of them and
// is refused while parsing, before it can exhaust the stack.
constexpr int kMaxDepth = 8;
constexpr uint32_t kMaxUnicode = 0x10FFFF;
constexpr uint32_t kTexMax = Texture2D::kMaxSize;
// Pages are decoded whole; a font naming a picture again and again could
// otherwise ask for any amount of memory.
constexpr size_t kMaxPages = 64;

[[noreturn]] void Bad(const std::string& entry, const std::string& what) {
    throw std::invalid_argument("bundle entry '" + entry + "': " + what);
}

json Parse(const std::string& entry, const std::vector<uint8_t>& bytes) {
    auto limitDepth = [&](int depth, json::parse_event_t, json&) {
        // Throwing from the callback ends the parse at once, before deeper levels are read. The
        // false passed to parse silences only the library's own syntax errors, which come back as
        // a discarded value instead.
        if (depth > kMaxDepth) Bad(entry, "the JSON nests too deep");
        return true;
    };
    json root = json::parse(bytes.begin(), bytes.end(), limitDepth, false);
    if (root.is_discarded() || !root.is_object()) Bad(entry, "is not a JSON object");
    return root;
}

// "fonts/a.sdffont" + "a.sdffont.page0.png" -> "fonts/a.sdffont.page0.png".
std::string Beside(const std::string& entry, const std::string& name) {
    const size_t slash = entry.rfind('/');
    // The slash is kept with the folder. An entry without one lies at the top, so the name is
    // already complete.
    return slash == std::string::npos ? name : entry.substr(0, slash + 1) + name;
}

// "fonts/DejaVuSans.sdffont" -> "DejaVuSans".
std::string AssetName(const std::string& entry) {
    // Without a slash rfind answers npos, and adding 1 wraps it to 0, so the whole entry is taken.
    // The name is then cut at its first dot, not its last: "fonts/a.b.sdffont" gives "a".
    std::string name = entry.substr(entry.rfind('/') + 1);
    return name.substr(0, name.find('.'));
}

// Reads one file's members with errors that name the file and the member.
class Reader {
public:
    // Only references are kept, so the entry name and the JSON node must outlive the reader.
    Reader(const std::string& entry, const json& node) : entry_(entry), node_(node) {}

    // A member written as null counts as missing, so it gets the same fallback or the same refusal
    // as one left out.
    const json* Find(const char* key) const {
        auto it = node_.find(key);
        return it == node_.end() || it->is_null() ? nullptr : &*it;
    }
    // The fallback covers only a missing member; one of the wrong type is refused rather than
    // replaced.
    float Float(const char* key, float fallback) const {
        const json* v = Find(key);
        if (!v) return fallback;
        if (!detail::IsFloatNumber(*v)) Bad(entry_, std::string("\"") + key + "\" is not a number");
        return v->get<float>();
    }
    // There is no fallback here: a missing member is refused, so callers with an optional number
    // ask Find first. A number written as 3.0 is refused too, because JSON stores it as a float.
    // An unsigned value too large for int64_t turns negative when read, and so falls below low,
    // which is 0 or 1 in every call here.
    int32_t Int(const char* key, int32_t low, int32_t high) const {
        const json* v = Find(key);
        if (!v || !v->is_number_integer() || v->get<int64_t>() < low || v->get<int64_t>() > high)
            Bad(entry_, std::string("\"") + key + "\" is not a whole number from " +
                            std::to_string(low) + " to " + std::to_string(high));
        return static_cast<int32_t>(v->get<int64_t>());
    }
    bool Bool(const char* key, bool fallback) const {
        const json* v = Find(key);
        if (!v) return fallback;
        if (!v->is_boolean()) Bad(entry_, std::string("\"") + key + "\" is not true or false");
        return v->get<bool>();
    }
    // A missing text and an empty one both come back empty, which ReadSettings takes as no default
    // font.
    std::string String(const char* key) const {
        const json* v = Find(key);
        if (!v) return {};
        if (!v->is_string()) Bad(entry_, std::string("\"") + key + "\" is not a text");
        return v->get<std::string>();
    }
    std::vector<std::string> Strings(const char* key) const {
        std::vector<std::string> out;
        const json* v = Find(key);
        if (!v) return out;
        if (!v->is_array()) Bad(entry_, std::string("\"") + key + "\" is not a list of names");
        for (const json& s : *v) {
            // An empty name is refused here because the names go on to be read as entries or page
            // files.
            if (!s.is_string() || s.get_ref<const std::string&>().empty())
                Bad(entry_, std::string("\"") + key + "\" holds something other than a name");
            out.push_back(s.get<std::string>());
        }
        return out;
    }
    // A list of rows of exactly n finite numbers.
    const json& Rows(const char* key, size_t n, bool required) const {
        // Static, because the function answers a reference and needs an empty list that outlives
        // the call.
        static const json empty = json::array();
        const json* v = Find(key);
        if (!v) {
            if (required) Bad(entry_, std::string("has no \"") + key + "\"");
            return empty;
        }
        const std::string problem = std::string("\"") + key + "\" is not a list of rows of " +
                                    std::to_string(n) + " numbers";
        if (!v->is_array()) Bad(entry_, problem);
        // All rows are checked before any is handed out, so callers can index the columns and read
        // them as numbers without further tests.
        for (const json& row : *v) {
            if (!row.is_array() || row.size() != n) Bad(entry_, problem);
            for (const json& x : row)
                if (!detail::IsFloatNumber(x)) Bad(entry_, problem);
        }
        return *v;
    }
    const std::string& entry() const { return entry_; }

private:
    const std::string& entry_;
    const json& node_;
};

// Rows may mix whole and fractional columns, so the value is tested as a double: 12 and 12.0 both
// pass, while 12.5 and -1 are refused. The limits used here are far below what a double holds
// exactly, and the test comes before the cast because casting an out-of-range double is undefined.
uint32_t Whole(const Reader& r, const json& v, const char* what, uint32_t high) {
    const double d = v.get<double>();
    if (d < 0 || d > high || std::floor(d) != d)
        Bad(r.entry(),
            std::string("a ") + what + " is not a whole number from 0 to " + std::to_string(high));
    return static_cast<uint32_t>(d);
}

void ReadFace(const std::string& entry, const json& root, FaceInfo& face) {
    auto it = root.find("faceInfo");
    if (it == root.end() || !it->is_object()) Bad(entry, "has no \"faceInfo\" object");
    const Reader r(entry, *it);
    face.familyName = r.String("familyName");
    face.styleName = r.String("styleName");
    face.pointSize = r.Float("pointSize", 0);
    face.scale = r.Float("scale", 1);
    face.lineHeight = r.Float("lineHeight", 0);
    face.ascentLine = r.Float("ascentLine", 0);
    face.capLine = r.Float("capLine", 0);
    face.meanLine = r.Float("meanLine", 0);
    face.baseline = r.Float("baseline", 0);
    face.descentLine = r.Float("descentLine", 0);
    face.underlineOffset = r.Float("underlineOffset", 0);
    face.underlineThickness = r.Float("underlineThickness", 0);
    face.tabWidth = r.Float("tabWidth", 0);
    // 0 marks a face that does not give the value. It cannot be confused with a given one, since
    // those start at 1.
    face.unitsPerEm = r.Find("unitsPerEm") ? r.Int("unitsPerEm", 1, 65535) : 0;
    // Every size of the layout is divided by the point size.
    if (!(face.pointSize > 0)) Bad(entry, "the face's \"pointSize\" is not above 0");
    // Written as a negated comparison, so that anything not above 0 is refused.
    if (!(face.scale > 0)) Bad(entry, "the face's \"scale\" is not above 0");
}

// Needs the atlas size and the pages in the font already, since each glyph is checked against
// both. A row holds the index, five metrics, four numbers of the rectangle, the page and the
// scale.
void ReadGlyphs(const Reader& r, SdfFontAsset& font) {
    std::unordered_set<uint32_t> indexes;
    for (const json& row : r.Rows("glyphs", 12, true)) {
        SdfGlyph g;
        g.index = Whole(r, row[0], "glyph index", 0xFFFF);
        if (!indexes.insert(g.index).second)
            Bad(r.entry(), "the glyph " + std::to_string(g.index) + " is listed twice");
        g.metrics = {row[1].get<float>(), row[2].get<float>(), row[3].get<float>(),
                     row[4].get<float>(), row[5].get<float>()};
        g.glyphRect = {static_cast<int32_t>(Whole(r, row[6], "glyph rectangle", kTexMax)),
                       static_cast<int32_t>(Whole(r, row[7], "glyph rectangle", kTexMax)),
                       static_cast<int32_t>(Whole(r, row[8], "glyph rectangle", kTexMax)),
                       static_cast<int32_t>(Whole(r, row[9], "glyph rectangle", kTexMax))};
        g.atlasIndex = static_cast<int32_t>(Whole(r, row[10], "glyph page", kTexMax));
        g.scale = row[11].get<float>();
        const GlyphRect& rect = g.glyphRect;
        // The far edge may touch the border: on a page 512 wide, a glyph at x 500 passes with
        // width 12 and is refused with width 13.
        if (rect.x + rect.width > font.atlasWidth || rect.y + rect.height > font.atlasHeight)
            Bad(r.entry(), "the glyph " + std::to_string(g.index) + " lies outside its page");
        // The range given to Whole for the page is only a rough limit; this is the test against
        // the pages really loaded. A font with two pages accepts 0 and 1.
        if (static_cast<size_t>(g.atlasIndex) >= font.atlasTextures.size())
            Bad(r.entry(), "the glyph " + std::to_string(g.index) + " is on a page the font lacks");
        font.glyphTable.push_back(g);
    }
}

void ReadCharacters(const Reader& r, SdfFontAsset& font) {
    std::unordered_set<uint32_t> glyphs;
    // The indexes come from the finished glyph table, so ReadGlyphs must have run. Several
    // characters may share one glyph, but each code point may appear only once.
    for (const SdfGlyph& g : font.glyphTable) glyphs.insert(g.index);
    std::unordered_set<uint32_t> seen;
    for (const json& row : r.Rows("characters", 3, true)) {
        SdfCharacter c;
        c.unicode = Whole(r, row[0], "code point", kMaxUnicode);
        c.glyphIndex = Whole(r, row[1], "glyph index", 0xFFFF);
        c.scale = row[2].get<float>();
        // A plain pointer back to the font, so the character must not be used after the font is
        // gone.
        c.fontAsset = &font;
        if (!seen.insert(c.unicode).second)
            Bad(r.entry(), "the character " + std::to_string(c.unicode) + " is listed twice");
        if (!glyphs.count(c.glyphIndex))
            Bad(r.entry(), "the character " + std::to_string(c.unicode) +
                               " names the missing glyph " + std::to_string(c.glyphIndex));
        font.characterTable.push_back(c);
    }
    if (!seen.count(SdfFontAsset::kEndOfText))
        Bad(r.entry(), "the font has no U+0003 (end of text) character");
}

void ReadKerning(const Reader& r, SdfFontAsset& font) {
    // Kerning is optional, and a missing list adds no pairs. Columns 0 and 1 name the two glyphs,
    // 2 to 5 adjust the first, 6 to 9 adjust the second and 10 holds the flags.
    for (const json& row : r.Rows("kerning", 11, false)) {
        GlyphPairAdjustmentRecord pair;
        pair.first.glyphIndex = Whole(r, row[0], "kerning glyph", 0xFFFF);
        pair.second.glyphIndex = Whole(r, row[1], "kerning glyph", 0xFFFF);
        pair.first.glyphValueRecord = {row[2].get<float>(), row[3].get<float>(),
                                       row[4].get<float>(), row[5].get<float>()};
        pair.second.glyphValueRecord = {row[6].get<float>(), row[7].get<float>(),
                                        row[8].get<float>(), row[9].get<float>()};
        pair.featureLookupFlags =
            static_cast<FontFeatureLookupFlags>(Whole(r, row[10], "kerning flag", 0xFFFF));
        font.glyphPairAdjustmentRecords.push_back(pair);
    }
}

Texture2D* ReadPage(const std::string& entry, const std::string& name, const SdfFontAsset& font,
                    const SdfAssetFile::ReadEntry& read, std::vector<Object*>& made) {
    const std::string pageEntry = Beside(entry, name);
    const std::vector<uint8_t> bytes = read(pageEntry);
    // The 1 x 1 size is only a start, as decoding gives the texture the picture's size. It joins
    // made before decoding, so a refused page is still in the caller's list.
    Texture2D* page = Texture2D::Create(1, 1, AssetName(entry) + " " + name);
    made.push_back(page);
    if (!ImageConversion::LoadImage(*page, bytes))
        Bad(entry, "the atlas page '" + pageEntry + "' is not a valid PNG picture");
    // Glyph rectangles are checked against the font's declared atlas size, not against each
    // picture, so every page must match it exactly.
    if (page->width() != font.atlasWidth || page->height() != font.atlasHeight)
        Bad(entry, "the atlas page '" + pageEntry + "' is not " + std::to_string(font.atlasWidth) +
                       " x " + std::to_string(font.atlasHeight));
    return page;
}

// Runs after the pages are loaded, because it takes the font's atlas texture. The gradient scale
// is the atlas padding, so a padding of 9 sets 9.0. The caller adds the material to made.
Material* MakeMaterial(SdfFontAsset& font) {
    Material* material = Material::Create(SdfMaterials::kShaderName, font.GetName() + " Material");
    material->SetMainTexture(font.atlasTexture());
    material->SetFloat(SdfMaterials::kGradientScaleProperty, static_cast<float>(font.atlasPadding));
    material->SetFloat(SdfMaterials::kScaleRatioAProperty, 1);
    material->SetFloat(SdfMaterials::kTextureWidthProperty, static_cast<float>(font.atlasWidth));
    material->SetFloat(SdfMaterials::kTextureHeightProperty, static_cast<float>(font.atlasHeight));
    return material;
}

// Fonts read during one load, by entry, so a font named twice (or naming
// itself through its fallbacks) is one object.
class Loader {
public:
    Loader(const SdfAssetFile::ReadEntry& read, std::vector<Object*>& made)
        : read_(read), made_(made) {}

    SdfFontAsset* Font(const std::string& entry) {
        // Fonts are matched by the exact text of their entry, so two spellings of one path would
        // make two fonts.
        if (auto it = fonts_.find(entry); it != fonts_.end()) return it->second;
        const json root = Parse(entry, read_(entry));
        SdfFontAsset* font = SdfFontAsset::Create(AssetName(entry));
        made_.push_back(font);
        // Stored before the fallbacks are read, which is what ends a cycle: if A falls back to B
        // and B to A, reading B finds A here and stores its pointer without reading it again. That
        // A is still being filled at this point, so only its address may be used until the
        // outermost call returns.
        fonts_[entry] = font;
        const Reader r(entry, root);
        ReadFace(entry, root, font->faceInfo);
        // The sizes come before the pages and glyphs, which are both checked against them.
        font->atlasWidth = r.Int("atlasWidth", 1, Texture2D::kMaxSize);
        font->atlasHeight = r.Int("atlasHeight", 1, Texture2D::kMaxSize);
        font->atlasPadding = r.Int("atlasPadding", 0, Texture2D::kMaxSize);
        // Without the member the font keeps the tab size it was created with.
        font->tabSize = r.Float("tabSize", font->tabSize);
        font->normalSpacingOffset = r.Float("normalSpacingOffset", 0);
        font->normalStyle = r.Float("normalStyle", 0);
        const std::vector<std::string> pages = r.Strings("atlasPages");
        if (pages.empty()) Bad(entry, "has no \"atlasPages\"");
        // Checked before the first page is read, so a list that is too long costs no decoding.
        if (pages.size() > kMaxPages)
            Bad(entry, "has more than " + std::to_string(kMaxPages) + " atlas pages");
        for (const std::string& name : pages)
            font->atlasTextures.push_back(ReadPage(entry, name, *font, read_, made_));
        ReadGlyphs(r, *font);
        ReadCharacters(r, *font);
        ReadKerning(r, *font);
        font->material = MakeMaterial(*font);
        made_.push_back(font->material);
        // Fallback entries are passed on as written, while page names are looked up beside the
        // font's own entry. Their order in the file is kept.
        for (const std::string& fallback : r.Strings("fallbacks"))
            font->fallbackFontAssetTable.push_back(Font(fallback));
        return font;
    }

private:
    const SdfAssetFile::ReadEntry& read_;
    std::vector<Object*>& made_;
    std::map<std::string, SdfFontAsset*> fonts_;
};

// UTF-8 text -> code points; malformed text is refused.
std::unordered_set<uint32_t> CodePoints(const std::string& entry, const std::string& text,
                                        const char* key) {
    std::vector<uint32_t> codes;
    if (!DecodeUtf8CodePoints(text, codes))
        Bad(entry, std::string("\"") + key + "\" is not UTF-8");
    // The set drops order and repeats, so a character listed twice counts once.
    return {codes.begin(), codes.end()};
}

}  // namespace

SdfFontAsset* SdfAssetFile::ReadFont(const std::string& entry, const ReadEntry& read,
                                     std::vector<Object*>& made) {
    // The loader lasts for this one call, so reading the same entry in a second call makes a new
    // font.
    Loader loader(read, made);
    return loader.Font(entry);
}

SdfSettings* SdfAssetFile::ReadSettings(const std::string& entry, const ReadEntry& read,
                                        std::vector<Object*>& made) {
    const json root = Parse(entry, read(entry));
    const Reader r(entry, root);
    SdfSettings* settings = SdfSettings::Create(AssetName(entry));
    made.push_back(settings);
    // Int refuses a missing member, so Find is asked first and 0 is used when the setting is
    // absent.
    settings->missingGlyphCharacter =
        r.Find("missingGlyphCharacter")
            ? static_cast<uint32_t>(
                  r.Int("missingGlyphCharacter", 0, static_cast<int32_t>(kMaxUnicode)))
            : 0;
    settings->warningsDisabled = r.Bool("warningsDisabled", false);
    settings->useModernHangulLineBreakingRules = r.Bool("useModernHangulLineBreakingRules", false);
    settings->matchMaterialPreset = r.Bool("matchMaterialPreset", true);
    settings->leadingCharacters =
        CodePoints(entry, r.String("leadingCharacters"), "leadingCharacters");
    settings->followingCharacters =
        CodePoints(entry, r.String("followingCharacters"), "followingCharacters");
    // One loader serves the default font and the fallback list, so a font named in both, or
    // reached again through another font's fallbacks, is the same object and is read once.
    Loader loader(read, made);
    if (const std::string font = r.String("defaultFontAsset"); !font.empty())
        settings->defaultFontAsset = loader.Font(font);
    for (const std::string& font : r.Strings("fallbackFontAssets"))
        settings->fallbackFontAssets.push_back(loader.Font(font));
    return settings;
}

}  // namespace Orvel
