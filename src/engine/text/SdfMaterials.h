#pragma once

#include <cstdint>

#include "engine/Material.h"

namespace Orvel {

class SdfFontAsset;

// The SDF text package's material functions: the padding a material needs
// around each glyph quad, and the cached, reference-counted materials made
// for characters of a fallback font or of a further atlas page. Main thread
// only.
class SdfMaterials {
public:
    SdfMaterials() = delete;

    // The shader of SDF font materials.
    static constexpr const char* kShaderName = "SDF/Distance Field";
    // Material properties the SDF shader reads.
    static constexpr const char* kMainTexProperty = Material::kMainTex;
    static constexpr const char* kCullModeProperty = "_CullMode";
    // The GUI depth-test mode (0: depth test off).
    static constexpr const char* kZTestModeProperty = "_ZTestMode";
    // The SDF spread of the atlas the material draws, in texels.
    static constexpr const char* kGradientScaleProperty = "_GradientScale";
    static constexpr const char* kScaleRatioAProperty = "_ScaleRatioA";
    static constexpr const char* kTextureWidthProperty = "_TextureWidth";
    static constexpr const char* kTextureHeightProperty = "_TextureHeight";

    // The padding around each glyph quad, in atlas texels: the spread the
    // material carries, a quarter more for bold (the face is dilated into its
    // field), one texel more with extra padding. 0 for a null material.
    static float GetPadding(const Material* material, bool enableExtraPadding, bool isBold);

    // The material for characters of a fallback font drawn in the style of
    // sourceMaterial (the text's preset): a copy of the source whose atlas
    // (main texture, size, spread) is the target material's. The same pair
    // answers the same material while it is referenced or not yet released.
    static Material* GetFallbackMaterial(Material* sourceMaterial, Material* targetMaterial);
    // The material for characters on atlas page atlasIndex of fontAsset: a
    // copy of sourceMaterial drawing that page. Null when the font has no such page.
    static Material* GetFallbackMaterial(SdfFontAsset* fontAsset, Material* sourceMaterial,
                                         int32_t atlasIndex);

    // A holder of a fallback material takes a reference and releases it when
    // done; at the last release the material is destroyed and leaves the
    // cache. Materials not made here are ignored.
    static void AddFallbackMaterialReference(Material* material);
    static void ReleaseFallbackMaterial(Material* material);
    // References held on a cached fallback material; -1 when not cached.
    static int32_t FallbackMaterialReferenceCount(const Material* material);
};

}  // namespace Orvel
