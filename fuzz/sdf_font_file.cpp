// Feeds each input to the SDF text package's file readers: the bytes up to
// the first NUL are the font "Fonts/a.sdffont", the rest the text settings
// "Fonts/t.sdfsettings"; the font's pages "a.sdffont.page<i>.png" (and any
// other entry) exist as one 16 x 16 picture, and a font may name
// "Fonts/a.sdffont" (itself) or the settings' fonts as fallbacks. A font that
// loads is searched: every character, every pair, fallbacks. Refusals are
// expected; anything else (a crash, a read past a table, another exception)
// is a fault.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/ImageConversion.h"
#include "engine/Texture2D.h"
#include "engine/text/SdfAssetFile.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfSettings.h"

using namespace Orvel;

namespace {

std::vector<uint8_t>& Page() {
    static std::vector<uint8_t> page;
    return page;
}

void Search(SdfFontAsset* font) {
    font->ReadFontAssetDefinition();
    bool alternative = false;
    for (const SdfCharacter& c : font->characterTable) {
        const SdfCharacter* found = SdfFontAsset::GetCharacterFromFontAsset(
            c.unicode, font, true, FontStyles::Normal, 400, alternative);
        if (found && !found->glyph) throw std::logic_error("a character without its glyph");
    }
    for (const SdfGlyph& a : font->glyphTable)
        for (const SdfGlyph& b : font->glyphTable)
            (void)font->GetPairAdjustment(GlyphPairAdjustmentRecord::Key(a.index, b.index));
    (void)SdfFontAsset::GetCharacterFromFontAsset(0x4E00, font, true, FontStyles::Normal, 400,
                                                  alternative);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Debug::SetOutputEnabled(false);
    Engine::Reset();
    Texture2D* page = Texture2D::Create(16, 16);
    Page() = ImageConversion::EncodeToPNG(*page);
    Engine::Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t nul = all.find('\0');
    const std::string font(all.substr(0, nul));
    const std::string settings(nul == std::string_view::npos ? std::string_view()
                                                             : all.substr(nul + 1));
    const SdfAssetFile::ReadEntry read = [&](const std::string& entry) -> std::vector<uint8_t> {
        const std::string& text = entry == "Fonts/a.sdffont"       ? font
                                  : entry == "Fonts/t.sdfsettings" ? settings
                                                                   : std::string();
        if (entry.ends_with(".png")) return Page();
        if (entry != "Fonts/a.sdffont" && entry != "Fonts/t.sdfsettings")
            throw std::invalid_argument("'" + entry + "' is not in the bundle");
        return {text.begin(), text.end()};
    };
    std::vector<Object*> made;
    try {
        Search(SdfAssetFile::ReadFont("Fonts/a.sdffont", read, made));
    } catch (const std::invalid_argument&) {
    }
    try {
        SdfSettings* s = SdfAssetFile::ReadSettings("Fonts/t.sdfsettings", read, made);
        if (s->defaultFontAsset) Search(s->defaultFontAsset);
    } catch (const std::invalid_argument&) {
    }
    Engine::Reset();
    return 0;
}
