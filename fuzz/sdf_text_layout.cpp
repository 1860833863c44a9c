// Lays out a map text read from each input: box size, point sizes, spacing,
// pivot (raw floats: NaN and infinities included), overflow mode and
// alignments (any value), wrapping, auto-size and kerning, and a UTF-8 text
// (invalid bytes, lone surrogates, NULs, U+0003, soft hyphens, tabs, line
// ends, CJK) repeated up to 100,000 characters (20,000 with auto-size);
// then measures its preferred width. Both must end, and every mesh must stay
// valid: indices below the vertex count, at most 65535 vertices.
// Missing-glyph warnings are expected.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfSettings.h"
#include "mapui/text/MapSdfText.h"
#include "support/SyntheticSdfFont.h"

using namespace Orvel;

namespace {

constexpr size_t kMaxCharacters = 100000;
// Auto-size lays a text out up to 101 times; its texts stay shorter so that
// one input stays within the fuzzer's time limit in the sanitizer build.
constexpr size_t kMaxAutoSizeCharacters = 20000;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sdf_text_layout: %s\n", what);
    std::abort();
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t Short() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    float Float() {
        float v = 0;
        if (pos_ + sizeof v <= size_) std::memcpy(&v, data_ + pos_, sizeof v);
        pos_ += sizeof v;
        return v;
    }
    std::string Rest() const {
        return pos_ < size_ ? std::string(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_)
                            : std::string();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Han characters in the main font, in a fallback font and on a second page,
// so texts use child meshes too; a few kerning pairs, one that cancels the
// character spacing.
SdfFontAsset* MakeFonts() {
    TestSupport::SyntheticFontOptions fallbackOptions;
    fallbackOptions.name = "Fallback";
    fallbackOptions.characters = {0x4E09, 0x56DB, 0x3002, 0xFF0C, 0xAC00};
    SdfFontAsset* fallback = TestSupport::MakeSyntheticSdfFont(fallbackOptions);

    TestSupport::SyntheticFontOptions options;
    for (uint32_t c : {0x4E00u, 0x4E8Cu, 0x4E2Du, 0x3000u, 0x200Bu, 0x2028u, 0x2029u, 0xA0u})
        options.characters.push_back(c);
    options.secondPageCharacters = {0x4E2D, 'Z'};
    SdfFontAsset* font = TestSupport::MakeSyntheticSdfFont(options);
    font->fallbackFontAssetTable.push_back(fallback);
    auto pair = [&](uint32_t first, uint32_t second, float advance, bool ignoreSpacing) {
        GlyphPairAdjustmentRecord record;
        for (const SdfCharacter& c : font->characterTable) {
            if (c.unicode == first) record.first.glyphIndex = c.glyphIndex;
            if (c.unicode == second) record.second.glyphIndex = c.glyphIndex;
        }
        record.first.glyphValueRecord.xAdvance = advance;
        record.second.glyphValueRecord.xPlacement = advance / 2;
        if (ignoreSpacing)
            record.featureLookupFlags = FontFeatureLookupFlags::IgnoreSpacingAdjustments;
        font->glyphPairAdjustmentRecords.push_back(record);
    };
    pair('A', 'V', -3, false);
    pair('T', 'o', -2, true);
    pair('a', 'a', 1e30f, false);
    font->ReadFontAssetDefinition();
    return font;
}

void CheckMesh(const Mesh* mesh) {
    if (!mesh) return;
    const int32_t count = mesh->vertexCount();
    if (count > 65535) Fail("more vertices than one mesh holds");
    const auto& triangles = mesh->GetTriangles(0);
    if (triangles.size() % 3 != 0) Fail("a partial triangle");
    for (int32_t index : triangles)
        if (index < 0 || index >= count) Fail("an index outside the vertices");
}

void CheckText(const MapUI::MapSdfText& text) {
    const auto& info = text.m_textInfo;
    for (size_t i = 0; i < info.meshInfo.size(); ++i) {
        const MapUI::SdfMeshInfo& buffer = info.meshInfo[i];
        if (buffer.vertexCount > static_cast<int32_t>(buffer.vertices.size()))
            Fail("a buffer counts more vertices than it has");
        for (int32_t index : buffer.triangles)
            if (index < 0 || index >= static_cast<int32_t>(buffer.vertices.size()))
                Fail("a buffer index outside its vertices");
        CheckMesh(buffer.mesh.Get());
    }
    if (info.characterCount > static_cast<int32_t>(info.characterInfo.size()))
        Fail("more characters laid than records");
    if (info.lineCount > static_cast<int32_t>(info.lineInfo.size()))
        Fail("more lines than records");
}

// A finite length within the widget's range, or the raw value (NaN, infinity)
// now and then.
float Length(Reader& in, float range) {
    const float v = in.Float();
    return std::isfinite(v) ? std::fmod(v, range) : v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Debug::SetOutputEnabled(false);
    Reader in(data, size);
    const uint8_t flags = in.Byte();
    const uint8_t overflow = in.Byte();
    const uint8_t horizontal = in.Byte();
    const uint8_t vertical = in.Byte();
    const uint16_t repeat = in.Short();

    SdfSettings* settings = SdfSettings::Create("settings");
    settings->leadingCharacters = {0x3002, 0xFF0C, ')'};
    settings->followingCharacters = {'(', 0x300C};
    settings->useModernHangulLineBreakingRules = flags & 0x40;
    settings->warningsDisabled = flags & 0x80;
    SdfSettings::SetInstance(settings);

    GameObject* obj = GameObject::Create("fuzz");
    obj->AddComponent<MeshFilter>();
    obj->AddComponent<MeshRenderer>();
    auto* text = obj->AddComponent<MapUI::MapSdfText>();
    text->m_fontAsset = MakeFonts();
    text->m_enableWordWrapping = flags & 1;
    text->m_enableAutoSizing = flags & 2;
    text->m_enableKerning = flags & 4;
    text->m_overflowMode = static_cast<MapUI::OverflowModes>(overflow);
    static constexpr int32_t kHorizontal[] = {1, 2, 4, 8, 16, 32, 0, 3};
    static constexpr int32_t kVertical[] = {256, 512, 1024, 2048, 4096, 8192, 0, 3};
    text->m_HorizontalAlignment =
        static_cast<MapUI::HorizontalAlignmentOptions>(kHorizontal[horizontal % 8]);
    text->m_VerticalAlignment =
        static_cast<MapUI::VerticalAlignmentOptions>(kVertical[vertical % 8]);
    text->m_marginWidth = Length(in, 2000);
    text->m_marginHeight = Length(in, 2000);
    text->m_fontSize = Length(in, 200);
    text->m_fontSizeBase = text->m_fontSize;
    text->m_fontSizeMin = Length(in, 100);
    text->m_fontSizeMax = Length(in, 200);
    text->m_characterSpacing = Length(in, 500);
    text->m_lineSpacing = Length(in, 500);
    text->m_pivot = {Length(in, 4), Length(in, 4)};
    text->Init();

    // At most that many bytes, so never more characters than that.
    const size_t limit = text->m_enableAutoSizing ? kMaxAutoSizeCharacters : kMaxCharacters;
    std::string unit = in.Rest();
    if (unit.size() > limit) unit.resize(limit);
    std::string value = unit;
    if (!unit.empty()) {
        const size_t copies = std::min<size_t>(repeat % 2048 + 1, limit / unit.size());
        value.reserve(unit.size() * copies);
        for (size_t i = 1; i < copies; ++i) value += unit;
    }
    text->SetText(value);
    text->SetHavePropertiesChanged(true);
    if (flags & 8) text->preferredWidth();
    text->updateContent();
    CheckText(*text);
    text->preferredWidth();
    CheckText(*text);
    Engine::Reset();
    return 0;
}
