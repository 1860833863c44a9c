#pragma once

#include <cstdint>
#include <vector>

#include "engine/Material.h"
#include "engine/Texture2D.h"
#include "engine/text/SdfFontAsset.h"
#include "engine/text/SdfMaterials.h"
#include "engine/text/SdfSettings.h"

// What the map text uses of the SDF text package, in the words of the
// text's own algorithms (every search is for the normal style, weight 400).
namespace MapUI::SdfPackage {

inline constexpr const char* kCullModeProperty = Orvel::SdfMaterials::kCullModeProperty;
inline constexpr const char* kZTestModeProperty = Orvel::SdfMaterials::kZTestModeProperty;
inline constexpr int32_t kRegularWeight = 400;

// The package's shader properties are named constants: nothing to prepare.
inline void PrepareShaderProperties() {}

inline Orvel::SdfSettings* Settings() {
    return Orvel::SdfSettings::instance();
}

inline Orvel::SdfFontAsset* SettingsDefaultFont(const Orvel::SdfSettings* settings) {
    return settings ? settings->defaultFontAsset : nullptr;
}

// The settings' default font, else the package's built-in one.
inline Orvel::SdfFontAsset* DefaultFont() {
    Orvel::SdfFontAsset* font = SettingsDefaultFont(Settings());
    return font ? font : Orvel::SdfSettings::builtInDefaultFontAsset();
}

inline const std::vector<Orvel::SdfFontAsset*>& GlobalFallbacks(
    const Orvel::SdfSettings* settings) {
    return settings->fallbackFontAssets;
}

inline uint32_t MissingGlyphCharacter(const Orvel::SdfSettings* settings) {
    return settings->missingGlyphCharacter;
}

inline bool WarningsDisabled(const Orvel::SdfSettings* settings) {
    return settings->warningsDisabled;
}

inline bool HasLookupTable(const Orvel::SdfFontAsset* font) {
    return font->characterLookupTable() != nullptr;
}

inline void BuildLookupTable(Orvel::SdfFontAsset* font) {
    font->ReadFontAssetDefinition();
}

inline Orvel::Material* FontMaterial(const Orvel::SdfFontAsset* font) {
    return font ? font->material : nullptr;
}

inline Orvel::Texture2D* AtlasTexture(const Orvel::SdfFontAsset* font) {
    return font ? font->atlasTexture() : nullptr;
}

inline float AtlasWidth(const Orvel::SdfFontAsset* font) {
    return font ? static_cast<float>(font->atlasWidth) : 0.0f;
}

inline float AtlasHeight(const Orvel::SdfFontAsset* font) {
    return font ? static_cast<float>(font->atlasHeight) : 0.0f;
}

inline const std::vector<Orvel::SdfFontAsset*>& Fallbacks(const Orvel::SdfFontAsset* font) {
    return font->fallbackFontAssetTable;
}

inline const Orvel::SdfCharacter* FindInFont(Orvel::SdfFontAsset* font, uint32_t unicode,
                                             bool includeFallbacks, bool& alternative) {
    if (!font) return nullptr;
    return Orvel::SdfFontAsset::GetCharacterFromFontAsset(
        unicode, font, includeFallbacks, Orvel::FontStyles::Normal, kRegularWeight, alternative);
}

inline const Orvel::SdfCharacter* FindInFonts(const std::vector<Orvel::SdfFontAsset*>& fonts,
                                              uint32_t unicode, bool includeFallbacks,
                                              bool& alternative) {
    return Orvel::SdfFontAsset::GetCharacterFromFontAssets(
        unicode, fonts, includeFallbacks, Orvel::FontStyles::Normal, kRegularWeight, alternative);
}

// The material for a fallback font's characters: matched to the current
// material when the settings ask for it, else the font's own.
inline Orvel::Material* FallbackMaterialFor(Orvel::SdfFontAsset* font, Orvel::Material* current) {
    const Orvel::SdfSettings* settings = Settings();
    Orvel::Material* own = font->material;
    if (settings && settings->matchMaterialPreset && current && own)
        return Orvel::SdfMaterials::GetFallbackMaterial(current, own);
    return own;
}

// The material for atlas page `page` of the font, derived from the current
// material; the current material when the font has no such page.
inline Orvel::Material* AtlasPageMaterial(Orvel::SdfFontAsset* font, Orvel::Material* current,
                                          int32_t page) {
    if (!font || !current) return current;
    Orvel::Material* material = Orvel::SdfMaterials::GetFallbackMaterial(font, current, page);
    return material ? material : current;
}

inline float Padding(const Orvel::Material* material, bool extraPadding, bool bold) {
    return Orvel::SdfMaterials::GetPadding(material, extraPadding, bold);
}

}  // namespace MapUI::SdfPackage
